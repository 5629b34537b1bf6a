// The "vantelo/local_files" channel: information, free space, and the export through the save
// dialog with its busy rule, its source check and its all-or-nothing replacement.

#include <sys/utsname.h>

#include <QDialog>
#include <QFileDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

#include "core/errors.h"
#include "core/fs/file_copy.h"
#include "support/fake_file_dialogs.h"
#include "core/fs/file_lock.h"
#include "media/local_files_bridge.h"
#include "support/test_support.h"

namespace vantelo {
namespace {

using media::LocalFilesBridge;

// Runs a real LocalFilesBridge against a temporary home folder, a scripted save dialog and a copy
// step that can be made to fail. Tests set the fields that the bridge's options read, queue the
// dialog's answers, then send a method through call() or, to act while it is still pending,
// through start(). They check the reply together with the files left in the save folder, because a
// failed export must change nothing there. The parameterised suites below derive from it.
class LocalFilesBridgeTest : public ::testing::Test {
 public:
  // These accessors are public because the argument functions in the refusal table are not members
  // and get the fixture only by reference.
  QString home() const { return _home; }
  QString outside() const { return _outside; }
  QString source() { return backup(); }

 protected:
  // The window and the dialogs must exist before makeBridge(), which hands both to the bridge. The
  // save folder lies inside the home folder, while the outside folder is its sibling.
  void SetUp() override {
    _home = _root.filePath(QStringLiteral("home"));
    _outside = _root.filePath(QStringLiteral("outside"));
    _saves = _root.filePath(QStringLiteral("home/Desktop"));
    QDir().mkpath(_home);
    QDir().mkpath(_outside);
    QDir().mkpath(_saves);
    _window = std::make_unique<QWidget>();
    _dialogs = std::make_shared<test::FakeFileDialogs>();
    makeBridge();
  }

  void makeBridge() {
    // Starts from the real defaults and replaces only the two folder lookups and the copy step.
    // The functions capture the fixture and read its fields when called, so a test may change
    // _documents or _copyFault after the bridge has been built.
    media::LocalFilesOptions options = media::LocalFilesOptions::defaults();
    options.documentsPath = [this] { return _documents; };
    options.homePath = [this] { return _home; };
    options.copy = [this](const QString& source, const QString& target) {
      if (_copyFault) {
        // Half of the file arrives, then the disk fails.
        test::writeFile(target, test::readFile(source).left(5));
        // Thrown only after the first five bytes have been written, so the bridge has a partial
        // file to clear away and not merely an error to report.
        throw FileSystemError(QStringLiteral("No space left on device"), target, ENOSPC);
      }
      fs::copyFile(source, target, true);
    };
    // The bridge gets a plain pointer to the window, which stays owned by the fixture, so a test
    // can destroy the window while the bridge lives on.
    _bridge = std::make_shared<LocalFilesBridge>(_window.get(), _dialogs, options);
  }

  // Returns the running task without awaiting it. An export proceeds up to the dialog before this
  // returns, which lets a test step in while the dialog is open.
  QCoro::Task<QVariant> start(const QString& method, const QVariant& arguments = {}) {
    return LocalFilesBridge::handle(_bridge, method, arguments);
  }
  QVariant call(const QString& method, const QVariant& arguments = {}) { return test::await(start(method, arguments)); }
  QVariant exportPath(const QString& path) { return call(QStringLiteral("exportFile"), QVariantMap{{"path", path}}); }

  // The counterpart of exportPath() for exports that must be refused. On an unexpected success it
  // records the failure and returns an empty exception, so the caller's checks still run.
  PlatformException exportFailure(const QVariant& arguments) {
    try {
      call(QStringLiteral("exportFile"), arguments);
    } catch (const PlatformException& error) {
      return error;
    }
    ADD_FAILURE() << "the export succeeded";
    return PlatformException({}, {});
  }

  // Writes to the same path each time, so a second call replaces the first file. The file lies
  // below the home folder, as the bridge's source check demands.
  QString backup(const QByteArray& content = QByteArray("VANTELOBK01\nfull archive content")) {
    return test::writeFile(_root.filePath(QStringLiteral("home/tmp/vantelo-backup.vantelobackup")), content);
  }
  QStringList savesFolder() const {
    // Hidden entries are included because the scratch folders begin with a dot and would otherwise
    // go unnoticed.
    return QDir(_saves).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QTemporaryDir _root;
  QString _home, _outside, _saves;
  // Empty by default, which stands for an unknown documents folder; the free-space tests set it.
  QString _documents;
  bool _copyFault = false;
  std::unique_ptr<QWidget> _window;
  std::shared_ptr<test::FakeFileDialogs> _dialogs;
  // Declared last and so destroyed first, while the window and the temporary folder still exist.
  std::shared_ptr<LocalFilesBridge> _bridge;
};

TEST_F(LocalFilesBridgeTest, AppInfoGivesVersionBuildPlatformAndSystem) {
  const QVariant reply = call(QStringLiteral("appInfo"));
  ASSERT_EQ(reply.typeId(), QMetaType::QVariantMap);
  const QVariantMap info = reply.toMap();
  // A QVariantMap keeps its keys sorted, so this compares the exact set: a missing or an
  // additional key would both fail.
  EXPECT_EQ(info.keys(), (QStringList{"build", "osVersion", "platform", "version"}));
  for (const QVariant& value : info) EXPECT_EQ(value.typeId(), QMetaType::QString);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(info["version"].toString()).hasMatch());
  EXPECT_FALSE(info["build"].toString().isEmpty());
  EXPECT_EQ(info["platform"].toString(), QStringLiteral("Linux"));
  struct utsname names {};
  ASSERT_EQ(::uname(&names), 0);
  // uname gives the release of the running kernel, which must appear somewhere in the system text.
  // The test asks the system itself, so it holds on any Linux machine.
  EXPECT_TRUE(info["osVersion"].toString().contains(QString::fromLocal8Bit(names.release)));
  // The distribution's own pretty name, as the release file gives it.
  QFile release(QStringLiteral("/etc/os-release"));
  // On a system without this file the check of the distribution name is skipped.
  if (release.open(QIODevice::ReadOnly)) {
    // The quotes around the value are optional and are kept out of the captured text. The
    // multiline option makes ^ and $ match at each line, as the entry may stand anywhere in the
    // file.
    const QRegularExpressionMatch pretty = QRegularExpression(QStringLiteral("^PRETTY_NAME=\"?([^\"\n]*)\"?$"),
                                                              QRegularExpression::MultilineOption)
                                               .match(QString::fromUtf8(release.readAll()));
    if (pretty.hasMatch()) {
      EXPECT_TRUE(info["osVersion"].toString().startsWith(pretty.captured(1)));
    }
  }
}

TEST_F(LocalFilesBridgeTest, AvailableSpaceIsThatOfTheDocumentsVolume) {
  _documents = _home;
  const QVariantMap reply = call(QStringLiteral("availableSpace")).toMap();
  ASSERT_TRUE(reply.contains("availableBytes"));
  const QVariant bytes = reply["availableBytes"];
  // The type is checked as well as the value: 32 bits would overflow from 2 GiB of free space on.
  EXPECT_EQ(bytes.typeId(), QMetaType::LongLong);
  const qint64 expected = QStorageInfo(_home).bytesAvailable();
  // Other programs may write to the same volume between the two measurements, so the values may
  // differ by up to 64 MiB.
  EXPECT_NEAR(double(bytes.toLongLong()), double(expected), 64.0 * 1024 * 1024);

  // A documents folder not made yet lies on the volume of its parent.
  _documents = _root.filePath(QStringLiteral("home/Documents/not/yet"));
  EXPECT_NEAR(double(call(QStringLiteral("availableSpace")).toMap()["availableBytes"].toLongLong()), double(expected),
              64.0 * 1024 * 1024);
}

TEST_F(LocalFilesBridgeTest, AvailableSpaceUnknownGivesEmptyMap) {
  // With no documents folder there is no volume to ask. The reply is then a map without the key,
  // neither an error nor a zero that would read as a full disk.
  _documents.clear();
  const QVariant reply = call(QStringLiteral("availableSpace"));
  EXPECT_EQ(reply.typeId(), QMetaType::QVariantMap);
  EXPECT_TRUE(reply.toMap().isEmpty());
}

TEST_F(LocalFilesBridgeTest, ExportToNewPlaceCopiesTheFileAndSuggestsItsName) {
  const QString source = backup();
  const QString target = _saves + QStringLiteral("/my backup.vantelobackup");
  // The answer is queued before the call, since the export asks the dialog while it is being
  // awaited.
  _dialogs->saveAnswers.push_back(target);
  EXPECT_EQ(exportPath(source), QVariant(true));
  EXPECT_EQ(test::readFile(target), test::readFile(source));
  // Asserted because the next line reads the first element.
  ASSERT_EQ(_dialogs->saveRequests.size(), 1u);
  EXPECT_EQ(_dialogs->saveRequests[0].suggestedName, QStringLiteral("vantelo-backup.vantelobackup"));
  EXPECT_EQ(savesFolder(), QStringList{"my backup.vantelobackup"}) << "no side file or folder left";
  EXPECT_TRUE(QFile::exists(source)) << "the source stays; the application removes it";
  EXPECT_FALSE(_bridge->busy());
}

TEST_F(LocalFilesBridgeTest, ExportOverExistingFileReplacesItCompletely) {
  const QString source = backup("new");
  const QString target = test::writeFile(_saves + QStringLiteral("/old.vantelobackup"),
                                         QByteArray(100000, 'o'));  // longer than the new content
  _dialogs->saveAnswers.push_back(target);
  EXPECT_EQ(exportPath(source), QVariant(true));
  // Had the 3 new bytes been written over the old file without shortening it, 99997 old ones would
  // follow them.
  EXPECT_EQ(test::readFile(target), QByteArray("new"));
  EXPECT_EQ(savesFolder(), QStringList{"old.vantelobackup"});
}

// The parameter tells whether the copy in the scratch folder is still locked by a writer.
class LocalFilesScratchTest : public LocalFilesBridgeTest, public ::testing::WithParamInterface<bool> {};

// A scratch folder that an export killed before its rename left beside the target: the next
// export to that folder removes it, unless its copy is still being written.
TEST_P(LocalFilesScratchTest, AnAbandonedScratchFolderGoesWithTheNextExportThere) {
  const bool stillWritten = GetParam();
  const QString scratch = _saves + QStringLiteral("/.vantelo-export-a1B2c3");
  // Builds what an interrupted export leaves behind: a folder with the export prefix holding a
  // partial copy.
  const QString copy = test::writeFile(scratch + QStringLiteral("/vantelo-export.partial"), QByteArray(5000, 'p'));
  // Declared outside the condition so that an opened file stays held until the end of the test,
  // and thus throughout the export.
  fs::LockedFile writer;
  if (stillWritten) writer = fs::openLockedForWriting(copy);
  // Shares the prefix of the scratch folders but holds a file of the user's. Cleaning up by prefix
  // alone would delete it.
  const QString unrelated = test::writeFile(_saves + QStringLiteral("/.vantelo-export-notes/keep.txt"), "mine");
  const QString target = _saves + QStringLiteral("/my backup.vantelobackup");
  _dialogs->saveAnswers.push_back(target);
  EXPECT_EQ(exportPath(backup()), QVariant(true));
  QStringList expected{".vantelo-export-notes", "my backup.vantelobackup"};
  // The folder listing is sorted by name and a1B2c3 comes before notes, so the kept scratch folder
  // goes to the front.
  if (stillWritten) expected.prepend(".vantelo-export-a1B2c3");
  EXPECT_EQ(savesFolder(), expected);
  EXPECT_TRUE(QFile::exists(unrelated));
}

INSTANTIATE_TEST_SUITE_P(Scratch, LocalFilesScratchTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "StillWritten" : "Abandoned");
                         });

TEST_F(LocalFilesBridgeTest, FailingCopyLeavesTheExistingFileUntouched) {
  const QString source = backup();
  const QByteArray old("previous backup, must survive");
  const QString target = test::writeFile(_saves + QStringLiteral("/keep.vantelobackup"), old);
  // From here on the copy breaks off after five bytes. The old file can survive that only if the
  // copy goes to another place first and replaces the target once it is complete.
  _copyFault = true;
  _dialogs->saveAnswers.push_back(target);
  const PlatformException error = exportFailure(QVariantMap{{"path", source}});
  EXPECT_EQ(error.code(), QStringLiteral("export_failed"));
  // The reply carries a general text for the user; the disk error thrown by the copy step is not
  // passed on in the message or the details.
  EXPECT_EQ(error.message(), QStringLiteral("保存备份失败，原资料保持不变"));
  EXPECT_FALSE(error.details().isValid());
  EXPECT_EQ(test::readFile(target), old);
  EXPECT_EQ(savesFolder(), QStringList{"keep.vantelobackup"}) << "the partial copy is cleaned away";
  EXPECT_FALSE(_bridge->busy());
}

TEST_F(LocalFilesBridgeTest, SourceVanishingWhileTheDialogIsOpenFailsWithoutHarm) {
  const QString source = backup();
  const QByteArray old("previous");
  const QString target = test::writeFile(_saves + QStringLiteral("/keep.vantelobackup"), old);
  // Keeps the dialog open until the gate is released, so the source can be removed after the
  // bridge has checked it but before it copies.
  _dialogs->holdOpen = true;
  _dialogs->saveAnswers.push_back(target);
  QCoro::Task<QVariant> pending = start(QStringLiteral("exportFile"), QVariantMap{{"path", source}});
  QFile::remove(source);
  Q_EMIT _dialogs->gate.released();
  // exportFailure() cannot serve here because it would start a new call; this one is already under
  // way and only its end is awaited.
  try {
    test::await(std::move(pending));
    ADD_FAILURE() << "the export succeeded";
  } catch (const PlatformException& error) {
    EXPECT_EQ(error.code(), QStringLiteral("export_failed"));
  }
  EXPECT_EQ(test::readFile(target), old);
  EXPECT_EQ(savesFolder(), QStringList{"keep.vantelobackup"});
}

TEST_F(LocalFilesBridgeTest, CancelledDialogAnswersFalseAndAllowsTheNextExport) {
  const QString source = backup();
  _dialogs->saveAnswers.push_back(std::nullopt);
  // Cancelling is an ordinary outcome, answered with false and not with an error.
  EXPECT_EQ(exportPath(source), QVariant(false));
  EXPECT_FALSE(_bridge->busy());
  _dialogs->saveAnswers.push_back(_saves + QStringLiteral("/second.vantelobackup"));
  EXPECT_EQ(exportPath(source), QVariant(true));
  // Two requests show that the second export opened a dialog of its own, so the cancelled one did
  // not leave the bridge busy.
  EXPECT_EQ(_dialogs->saveRequests.size(), 2u);
}

TEST_F(LocalFilesBridgeTest, SecondExportWhileTheDialogIsOpenIsBusy) {
  const QString source = backup();
  _dialogs->holdOpen = true;
  // No answer is queued, so the export counts as cancelled once the dialog is released.
  QCoro::Task<QVariant> first = start(QStringLiteral("exportFile"), QVariantMap{{"path", source}});
  // Holds as soon as start() returns, before any await. The busy state must be set that early, or
  // a second call could slip in ahead of it.
  EXPECT_TRUE(_bridge->busy());
  const PlatformException error = exportFailure(QVariantMap{{"path", source}});
  EXPECT_EQ(error.code(), QStringLiteral("busy"));
  EXPECT_EQ(error.message(), QStringLiteral("请关闭其他文件窗口后重试"));
  // The second call must be refused before it reaches the dialog and must not disturb the first
  // one, which still gets its own reply below.
  EXPECT_EQ(_dialogs->saveRequests.size(), 1u) << "no second dialog";
  Q_EMIT _dialogs->gate.released();  // the user cancels the first one
  EXPECT_EQ(test::await(std::move(first)), QVariant(false));
  EXPECT_FALSE(_bridge->busy());
}

TEST_F(LocalFilesBridgeTest, ExportIsBusyWhileTheWindowShowsAFileDialog) {
  auto* other = new QFileDialog(_window.get());
  // Makes Qt draw the dialog as a widget of its own, so the test does not open the desktop's file
  // dialog.
  other->setOption(QFileDialog::DontUseNativeDialog, true);
  other->setWindowModality(Qt::WindowModal);
  other->show();
  // The bridge did not open this dialog, so its own busy state cannot explain the refusal; it has
  // to look at what the window is showing.
  EXPECT_EQ(exportFailure(QVariantMap{{"path", backup()}}).code(), QStringLiteral("busy"));
  EXPECT_TRUE(_dialogs->saveRequests.empty());
  // Once the dialog is gone, the same bridge must accept an export again without being reset.
  delete other;
  _dialogs->saveAnswers.push_back(std::nullopt);
  EXPECT_EQ(exportPath(backup()), QVariant(false));
}

TEST_F(LocalFilesBridgeTest, ApplicationPanelOnTheWindowDoesNotBlockTheExport) {
  // The application's own panels are part of its page (the backup page may show one).
  QDialog panel(_window.get());
  // The same modality as the file dialog in the test before. Being modal is therefore not enough
  // to block an export; the kind of dialog decides.
  panel.setWindowModality(Qt::WindowModal);
  panel.show();
  _dialogs->saveAnswers.push_back(std::nullopt);
  EXPECT_EQ(exportPath(backup()), QVariant(false));
  EXPECT_EQ(_dialogs->saveRequests.size(), 1u);
}

TEST_F(LocalFilesBridgeTest, ExportIsBusyOnceTheWindowIsGone) {
  // Destroys the window behind the bridge's back. The bridge must notice that and reply busy,
  // without touching the deleted widget or opening a dialog that has no parent.
  _window.reset();
  EXPECT_EQ(exportFailure(QVariantMap{{"path", backup()}}).code(), QStringLiteral("busy"));
  EXPECT_TRUE(_dialogs->saveRequests.empty());
}

struct BadExport {
  const char* name;
  // Takes the fixture because the paths depend on a temporary folder that exists only while the
  // test runs. Some of the functions also create the file or link they name.
  std::function<QVariant(LocalFilesBridgeTest&)> arguments;
  const char* code;
  const char* message;
};

class LocalFilesExportRefusalTest : public LocalFilesBridgeTest, public ::testing::WithParamInterface<BadExport> {};

TEST_P(LocalFilesExportRefusalTest, RefusesBeforeAnyDialog) {
  const BadExport& c = GetParam();
  const PlatformException error = exportFailure(c.arguments(*this));
  EXPECT_EQ(error.code().toStdString(), c.code);
  EXPECT_EQ(error.message().toStdString(), c.message);
  EXPECT_FALSE(error.details().isValid());
  // The source is checked before the user is asked for a place, so nobody picks a target for an
  // export that cannot work.
  EXPECT_TRUE(_dialogs->saveRequests.empty());
  // A refusal must not leave the bridge busy, or every later export would be turned away.
  EXPECT_FALSE(_bridge->busy());
}

const char* const kArguments = "没有可导出的备份";
// One text for every unusable source, whether it lies outside the home folder, is a folder or does
// not exist.
const char* const kSource = "备份文件不可用，请重新生成";

QVariant pathArg(const QString& path) { return QVariantMap{{"path", path}}; }

// The first four cases have no usable path in the arguments. The others name a path that fails the
// source check.
INSTANTIATE_TEST_SUITE_P(
    Refusals, LocalFilesExportRefusalTest,
    ::testing::Values(
        BadExport{"no_arguments", [](LocalFilesBridgeTest&) { return QVariant(); }, "arguments", kArguments},
        BadExport{"empty_map", [](LocalFilesBridgeTest&) { return QVariant(QVariantMap{}); }, "arguments", kArguments},
        BadExport{"path_not_text",
                  [](LocalFilesBridgeTest&) {
                    // The number 12 could be converted to the text "12", so the bridge has to
                    // check the type of the value.
                    return QVariant(QVariantMap{{"path", 12}});
                  },
                  "arguments", kArguments},
        BadExport{"text_not_map", [](LocalFilesBridgeTest& t) { return QVariant(t.source()); }, "arguments",
                  kArguments},
        BadExport{
            "outside_home",
            [](LocalFilesBridgeTest& t) { return pathArg(test::writeFile(t.outside() + "/b.vantelobackup", "x")); },
            "source", kSource},
        BadExport{"dot_dot_out_of_home",
                  [](LocalFilesBridgeTest& t) {
                    // The file really exists, so the refusal can only be due to where it lies, not
                    // to its absence.
                    test::writeFile(t.outside() + "/b.vantelobackup", "x");
                    // As text this path begins with the home folder. Only after the .. is resolved
                    // does it turn out to lie outside.
                    return pathArg(t.home() + "/../outside/b.vantelobackup");
                  },
                  "source", kSource},
        BadExport{"link_in_home_to_outside",
                  [](LocalFilesBridgeTest& t) {
                    const QString real = test::writeFile(t.outside() + "/b.vantelobackup", "x");
                    // The link itself is inside the home folder and its target is not, so the
                    // check has to follow links before comparing folders.
                    QFile::link(real, t.home() + "/link.vantelobackup");
                    return pathArg(t.home() + "/link.vantelobackup");
                  },
                  "source", kSource},
        BadExport{"folder", [](LocalFilesBridgeTest& t) { return pathArg(t.home() + "/Desktop"); }, "source", kSource},
        BadExport{"home_itself", [](LocalFilesBridgeTest& t) { return pathArg(t.home()); }, "source", kSource},
        BadExport{"missing_file", [](LocalFilesBridgeTest& t) { return pathArg(t.home() + "/gone.vantelobackup"); },
                  "source", kSource},
        BadExport{"home_name_prefix",
                  [](LocalFilesBridgeTest& t) {
                    // "/…/home-other/x" starts with the text of "/…/home" but is not inside it.
                    return pathArg(test::writeFile(t.home() + "-other/b.vantelobackup", "x"));
                  },
                  "source", kSource}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalFilesBridgeTest, LinkInsideHomeToAFileInsideHomeIsAccepted) {
  const QString real = backup();
  const QString link = _home + QStringLiteral("/latest.vantelobackup");
  // Asserted because without the link the export would fail as a missing source and prove nothing
  // about links.
  ASSERT_TRUE(QFile::link(real, link));
  _dialogs->saveAnswers.push_back(_saves + QStringLiteral("/copy.vantelobackup"));
  EXPECT_EQ(exportPath(link), QVariant(true));
  // The dialog suggests the real file's name, as the links are resolved first.
  EXPECT_EQ(_dialogs->saveRequests.at(0).suggestedName, QStringLiteral("vantelo-backup.vantelobackup"));
}

TEST_F(LocalFilesBridgeTest, UnknownMethodIsNotImplemented) {
  EXPECT_THROW(call(QStringLiteral("revealFile")), MissingPluginException);
}

}  // namespace
}  // namespace vantelo
