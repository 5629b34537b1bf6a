// "--help" (or "-h") anywhere in a command prints that command's usage on standard output and
// exits 0 without doing anything else: no library is made, no file is opened (a video named
// "--help" is not looked for), nothing is written on standard error.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace {

struct HelpCase {
  const char* name;
  QStringList args;
  const char* usageStart;
};

class CliHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(CliHelp, PrintsTheUsageAndDoesNothingElse) {
  const HelpCase& c = GetParam();
  // The test process has a HOME of its own; the default library would be made under it.
  const QString library = QDir::homePath() + QStringLiteral("/Documents/vantelo");
  QDir(library).removeRecursively();
  QProcess tool;
  tool.start(QStringLiteral(VANTELO_CLI), c.args);
  ASSERT_TRUE(tool.waitForFinished(30000));
  EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tool.exitCode(), 0);
  const QString out = QString::fromUtf8(tool.readAllStandardOutput());
  const QString err = QString::fromUtf8(tool.readAllStandardError());
  EXPECT_TRUE(out.startsWith(QString::fromUtf8(c.usageStart))) << out.toStdString();
  EXPECT_TRUE(err.isEmpty()) << err.toStdString();
  EXPECT_FALSE(QDir(library).exists()) << "a help request made the library";
}

const QString kHelp = QStringLiteral("--help");
INSTANTIATE_TEST_SUITE_P(
    Commands, CliHelp,
    ::testing::Values(HelpCase{"tool", {kHelp}, "usage: vantelo-cli {"},
                      HelpCase{"tool_short", {"-h"}, "usage: vantelo-cli {"},
                      HelpCase{"library", {"library", kHelp}, "usage: vantelo-cli library "},
                      HelpCase{"library_list", {"library", "list", kHelp}, "usage: vantelo-cli library "},
                      HelpCase{"library_import", {"library", "import", kHelp}, "usage: vantelo-cli library "},
                      HelpCase{"library_rename", {"library", "rename", "-h"}, "usage: vantelo-cli library "},
                      HelpCase{"library_delete", {"library", "delete", kHelp}, "usage: vantelo-cli library "},
                      HelpCase{"takes_list", {"takes", "list", kHelp}, "usage: vantelo-cli takes "},
                      HelpCase{"backup", {"backup", kHelp}, "usage: vantelo-cli backup "},
                      HelpCase{"backup_export", {"backup", "export", kHelp}, "usage: vantelo-cli backup "},
                      HelpCase{"backup_restore", {"backup", "restore", kHelp}, "usage: vantelo-cli backup "},
                      HelpCase{"backup_recover", {"backup", "recover", kHelp}, "usage: vantelo-cli backup "},
                      HelpCase{"beats_analyze", {"beats", "analyze", kHelp}, "usage: vantelo-cli beats analyze "},
                      HelpCase{"media", {"media", kHelp}, "usage: vantelo-cli media "},
                      HelpCase{"media_thumbnail", {"media", "thumbnail", kHelp}, "usage: vantelo-cli media "},
                      HelpCase{"media_probe", {"media", "probe", kHelp}, "usage: vantelo-cli media "},
                      HelpCase{"player_probe", {"player", "probe", kHelp}, "usage: vantelo-cli player probe "}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a help request a usage error still goes to standard error with status 64.
TEST(CliHelp, AWrongCommandIsStillAUsageError) {
  QProcess tool;
  tool.start(QStringLiteral(VANTELO_CLI), {QStringLiteral("library"), QStringLiteral("dance")});
  ASSERT_TRUE(tool.waitForFinished(30000));
  EXPECT_EQ(tool.exitCode(), 64);
  EXPECT_TRUE(tool.readAllStandardOutput().isEmpty());
  EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardError()).startsWith(QStringLiteral("usage: vantelo-cli library ")));
}

}  // namespace
