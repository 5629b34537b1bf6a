// The areas' logging of caught errors, and the fire-and-forget runner that logs what a task
// nobody awaits still fails with.

#include "core/logging.h"

#include <QFuture>
#include <QPromise>
#include <QStringList>
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>
#include <stdexcept>
#include <string>

#include "core/async/run_detached.h"
#include "core/errors.h"

using namespace vantelo;

namespace {

struct LogLine {
  QString category;
  QtMsgType type;
  QString text;
};
// Global because qInstallMessageHandler takes a plain function pointer, which leaves captureLog no
// object of its own to write to.
QList<LogLine> g_lines;

void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt may pass a null category, which is recorded as empty text.
  g_lines.append({QString::fromUtf8(context.category ? context.category : ""), type, text});
}

// Collects Qt's messages in g_lines for as long as it is in scope and then puts the previous
// handler back, even when an ASSERT ends the test early. The list is cleared at the start, not at
// the end, so each test begins empty; a nested capture would wipe the lines of the outer one.
class LogCapture {
 public:
  LogCapture() : _previous(qInstallMessageHandler(captureLog)) { g_lines.clear(); }
  ~LogCapture() { qInstallMessageHandler(_previous); }

 private:
  QtMessageHandler _previous;
};

struct CaughtCase {
  const char* name;
  // A function pointer is enough because the lambdas in the table capture nothing.
  void (*raise)();
  LogCategory category;
  const char* categoryName;
  QString expected;
};

void PrintTo(const CaughtCase& c, std::ostream* os) { *os << c.name; }

// One case for each kind of thrown value: one of the program's own errors, a standard exception
// that gives its what() text, and an int, which carries no message and becomes "unknown error".
const CaughtCase kCaught[] = {
    {"state_error", [] { throw StateError(QStringLiteral("queue closed")); }, lcStorage, "vantelo.storage",
     QStringLiteral("removing the side file failed: Bad state: queue closed")},
    {"standard_error", [] { throw std::runtime_error("disk gone"); }, lcBackup, "vantelo.backup",
     QStringLiteral("removing the side file failed: disk gone")},
    {"not_an_exception_class", [] { throw 42; }, lcPractice, "vantelo.practice",
     QStringLiteral("removing the side file failed: unknown error")},
};

class LogCaughtTest : public ::testing::TestWithParam<CaughtCase> {};

}  // namespace

TEST_P(LogCaughtTest, LogsTheHandledErrorUnderTheAreasCategory) {
  LogCapture capture;
  try {
    GetParam().raise();
  } catch (...) {
    // The exception is not passed along, so logCaught has to look up the one being handled and
    // must be called from inside the catch block.
    logCaught(GetParam().category, "removing the side file");
  }
  // Fatal on purpose: with no captured line, the index below would run past the end of the list.
  ASSERT_EQ(g_lines.size(), 1);
  EXPECT_EQ(g_lines[0].category, QString::fromLatin1(GetParam().categoryName));
  EXPECT_EQ(g_lines[0].type, QtWarningMsg);
  EXPECT_EQ(g_lines[0].text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Errors, LogCaughtTest, ::testing::ValuesIn(kCaught),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunDetached, LogsTheErrorATaskEndsWithOnceItResumes) {
  LogCapture capture;
  QPromise<void> gate;
  QFuture<void> future = gate.future();
  // Started but not finished, the promise keeps its future pending, so the task suspends at
  // co_await and its error can only come after runDetached has returned.
  gate.start();
  auto failing = [](QFuture<void> f) -> QCoro::Task<void> {
    co_await f;
    throw FileSystemError(QStringLiteral("write failed"), QStringLiteral("/lib/index.json"), 5);
  };
  runDetached(failing(future), lcShell, "renaming the pack");
  EXPECT_TRUE(g_lines.isEmpty()) << "nothing is logged while the task still waits";
  gate.finish();
  // The waiting task is resumed through the event loop, which the test has to turn by hand. The
  // limit of 20 passes makes a missing log line fail the check below instead of hanging.
  for (int i = 0; i < 20 && g_lines.isEmpty(); ++i) QCoreApplication::processEvents();
  ASSERT_EQ(g_lines.size(), 1);
  EXPECT_EQ(g_lines[0].category, QStringLiteral("vantelo.shell"));
  EXPECT_TRUE(g_lines[0].text.startsWith(QStringLiteral("renaming the pack failed: ")))
      << g_lines[0].text.toStdString();
  EXPECT_TRUE(g_lines[0].text.contains(QStringLiteral("write failed"))) << g_lines[0].text.toStdString();
}

TEST(RunDetached, ATaskThatSucceedsLogsNothing) {
  LogCapture capture;
  bool ran = false;
  auto fine = [](bool* flag) -> QCoro::Task<void> {
    *flag = true;
    co_return;
  };
  runDetached(fine(&ran), lcBeats, "planning the clicks");
  // This task has nothing to wait for, so it runs to its end inside runDetached and the flag is
  // set without processing any events.
  EXPECT_TRUE(ran);
  EXPECT_TRUE(g_lines.isEmpty());
}

TEST(LogCaught, ExpectedFailuresLoggedAsDebugStayOutUnlessTheCategoryEnablesThem) {
  LogCapture capture;
  auto raiseAndLog = [] {
    try {
      throw StateError(QStringLiteral("no monitor"));
    } catch (...) {
      logCaught(lcHost, "calling the key monitor", QtDebugMsg);
    }
  };
  raiseAndLog();
  EXPECT_TRUE(g_lines.isEmpty());
  QLoggingCategory::setFilterRules(QStringLiteral("vantelo.host.debug=true"));
  raiseAndLog();
  // Rules apply to the whole process, so they are reset before the assertions; a failing ASSERT
  // returns at once and would otherwise leave debug output enabled for later tests.
  QLoggingCategory::setFilterRules(QString());
  // Two calls but one line: the first was dropped because the category's debug level was still
  // off.
  ASSERT_EQ(g_lines.size(), 1);
  EXPECT_EQ(g_lines[0].type, QtDebugMsg);
  EXPECT_EQ(g_lines[0].text, QStringLiteral("calling the key monitor failed: Bad state: no monitor"));
}
