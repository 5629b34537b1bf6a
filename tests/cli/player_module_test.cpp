// The player's command runs in a module of its own: vantelo-cli itself does not bind libmpv or
// the OpenGL widgets (its other commands start without them), and without the module beside it
// the player's command fails with a message instead of the whole program failing to start.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace {

TEST(CliPlayerModule, TheProgramDoesNotBindThePlayersLibraries) {
  // What the dynamic loader would load for the program (as ldd lists it), without running it.
  QProcess loader;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
  loader.setProcessEnvironment(environment);
  loader.start(QStringLiteral(VANTELO_CLI), {});
  ASSERT_TRUE(loader.waitForFinished(30000));
  const QString libraries = QString::fromUtf8(loader.readAllStandardOutput());
  ASSERT_TRUE(libraries.contains(QStringLiteral("libQt6Core"))) << libraries.toStdString();
  EXPECT_FALSE(libraries.contains(QStringLiteral("libmpv"))) << libraries.toStdString();
  EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6OpenGLWidgets"))) << libraries.toStdString();
#ifndef __SANITIZE_ADDRESS__
  // The sanitizer build is unoptimised: the camera command's objects keep out-of-line references
  // into the widgets library that the optimised program (the one people run) does not have.
  EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Widgets"))) << libraries.toStdString();
#endif
}

TEST(CliPlayerModule, WithoutTheModuleTheProbeSaysSoAndOtherCommandsStillRun) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString copy = dir.filePath(QStringLiteral("vantelo-cli"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VANTELO_CLI), copy));
  QProcess probe;
  probe.start(copy, {QStringLiteral("player"), QStringLiteral("probe"), dir.filePath(QStringLiteral("clip.mp4"))});
  ASSERT_TRUE(probe.waitForFinished(30000));
  EXPECT_EQ(probe.exitCode(), 2);
  EXPECT_TRUE(QString::fromUtf8(probe.readAllStandardError()).contains(QStringLiteral("player_unavailable")));
  QProcess help;
  help.start(copy, {QStringLiteral("media"), QStringLiteral("--help")});
  ASSERT_TRUE(help.waitForFinished(30000));
  EXPECT_EQ(help.exitCode(), 0);
}

}  // namespace
