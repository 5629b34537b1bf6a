// "vantelo --version" and "vantelo --help" print and end without a window: they are run with no
// display at all and the X11 platform forced, where making the application object would fail.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace {

struct Answer {
  const char* option;
  const char* expectedStart;
};

class ProgramOption : public ::testing::TestWithParam<Answer> {};

// Runs the program with no display at all and the X11 platform forced.
void runWithoutDisplay(QProcess& program, const QStringList& args) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  program.setProcessEnvironment(env);
  program.start(qEnvironmentVariable("VANTELO_PROGRAM"), args);
  ASSERT_TRUE(program.waitForFinished(20000));
}

TEST_P(ProgramOption, PrintsAndExitsWithoutADisplay) {
  QProcess program;
  runWithoutDisplay(program, {QString::fromLatin1(GetParam().option)});
  if (HasFatalFailure()) return;
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  const QString out = QString::fromUtf8(program.readAllStandardOutput());
  EXPECT_TRUE(out.startsWith(QString::fromUtf8(GetParam().expectedStart))) << out.toStdString();
  EXPECT_TRUE(out.endsWith(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(Options, ProgramOption,
                         ::testing::Values(Answer{"--version", "Vantelo 0.1.0 (build "},
                                           Answer{"--help", "用法：vantelo [--help] [--version]\n"},
                                           Answer{"-h", "用法：vantelo [--help] [--version]\n"}),
                         [](const auto& info) {
                           return std::string(info.param.option[1] == '-' ? info.param.option + 2 : "h");
                         });

// Without an information option the program does try to open its window, so the display check
// above shows something: here it must fail for want of a display.
TEST(ProgramOption, OtherwiseTheProgramNeedsADisplay) {
  QProcess program;
  runWithoutDisplay(program, {});
  if (HasFatalFailure()) return;
  EXPECT_TRUE(program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0);
}

}  // namespace
