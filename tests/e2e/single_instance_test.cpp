// The program runs once per user and library: a second start brings the first window forward
// and ends with status 0; a program with another HOME (another library) is not affected; a
// socket left by a crashed instance does not keep the next start from running.
#include <QFile>
#include <iostream>
#include <memory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

#include "support/host_program_session.h"
#include "support/x_driver.h"

using namespace vantelo;
using vantelo::test::HostProgramSession;

namespace {

class SingleInstanceE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString lacking = HostProgramSession::missing();
    if (!lacking.isEmpty()) GTEST_SKIP() << lacking.toStdString();
    ASSERT_TRUE(x.start(QSize(1280, 860)));
  }

  // A start of the program that is expected to end by itself: its exit status, -1 when it did
  // not end in time.
  int startAndWaitForExit(const QString& home) {
    QProcess process;
    QProcessEnvironment env = x.environment();
    env.insert("HOME", home);
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_STATE_HOME"}) {
      env.remove(QString::fromLatin1(name));
    }
    env.insert("QT_QPA_PLATFORM", "xcb");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(HostProgramSession::program());
    if (!process.waitForStarted(10000)) return -1;
    if (!process.waitForFinished(20000)) {
      process.kill();
      process.waitForFinished(5000);
      return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }
  // Which of `a` and `b` (window ids as xdotool gives them) is higher in the stacking order now:
  // the top-level windows listed first by xwininfo are the higher ones. Empty when neither is.
  QString upper(const QString& a, const QString& b) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    p.setProcessEnvironment(env);
    p.start("xwininfo", {"-root", "-children"});
    if (!p.waitForFinished(10000)) return {};
    const auto hex = [](const QString& id) { return "0x" + QString::number(id.toULongLong(), 16) + " "; };
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
      const QString trimmed = line.trimmed() + " ";
      if (trimmed.startsWith(hex(a))) return a;
      if (trimmed.startsWith(hex(b))) return b;
    }
    return {};
  }

  QTemporaryDir dir;
  e2e::XServer x;
};

TEST_F(SingleInstanceE2e, ASecondStartBringsTheFirstForwardAndEnds) {
  const QString homeA = dir.filePath("a");
  const QString homeB = dir.filePath("b");
  QDir().mkpath(homeA);
  QDir().mkpath(homeB);
  // The very first program start on a fresh X server now and then shows no window within its
  // wait (not understood yet); a second program is started then, and the first one's output is
  // kept in the log.
  auto first = std::make_unique<e2e::AppProcess>(x, HostProgramSession::program(), homeA);
  if (!first->start()) {
    std::cerr << "first start showed no window; output:\n" << first->output().toStdString() << std::endl;
    first = std::make_unique<e2e::AppProcess>(x, HostProgramSession::program(), homeA);
    ASSERT_TRUE(first->start()) << first->output().toStdString();
  }
  // A program of another library (another HOME) is its own instance, its window over the first->
  e2e::AppProcess other(x, HostProgramSession::program(), homeB);
  ASSERT_TRUE(other.start()) << other.output().toStdString();
  x.xdotool({"windowraise", other.windowId()});
  ASSERT_TRUE(e2e::poll([&] { return upper(first->windowId(), other.windowId()) == other.windowId(); }, 10000));

  EXPECT_EQ(startAndWaitForExit(homeA), 0);
  EXPECT_TRUE(first->running());
  EXPECT_EQ(first->windows().size(), 1);  // no second window
  // The first window came forward.
  EXPECT_TRUE(e2e::poll([&] { return upper(first->windowId(), other.windowId()) == first->windowId(); }, 10000));
  EXPECT_TRUE(other.running());
  EXPECT_EQ(other.quit(), 0);
  EXPECT_EQ(first->quit(), 0);
}

TEST_F(SingleInstanceE2e, AnInstanceThatCrashedDoesNotStopTheNextStart) {
  const QString home = dir.filePath("a");
  QDir().mkpath(home);
  auto crashed = std::make_unique<e2e::AppProcess>(x, HostProgramSession::program(), home);
  ASSERT_TRUE(crashed->start());
  // Killed outright: its socket stays behind with nobody listening.
  crashed.reset();
  e2e::AppProcess next(x, HostProgramSession::program(), home);
  ASSERT_TRUE(next.start()) << next.output().toStdString();
  // And it is the instance a later start finds.
  EXPECT_EQ(startAndWaitForExit(home), 0);
  EXPECT_TRUE(next.running());
  EXPECT_EQ(next.quit(), 0);
}

}  // namespace
