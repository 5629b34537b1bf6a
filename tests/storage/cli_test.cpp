// vantelo-cli's library and takes groups, run as a user would run them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

#include "core/json/json_io.h"
#include "features/recording/data/take_recovery_note.h"
#include "media_fixtures.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

// A real, playable video at `path` (imports refuse what is not one), padded with trailing bytes
// the player ignores up to `size` bytes when that is larger than the video.
QString realVideo(const QString& path, qint64 size = 0) {
  // QFile::copy does not create missing folders.
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QFile::copy refuses to replace an existing file, so an earlier copy has to go first.
  QFile::remove(path);
  EXPECT_TRUE(QFile::copy(test::mediaFixtures().landscape, path));
  QFile file(path);
  // ReadWrite keeps the copied bytes; opening with WriteOnly alone would truncate the video.
  EXPECT_TRUE(file.open(QIODevice::ReadWrite));
  // The file can only grow here: 1 << 20 pads it to 1 MiB, while the default 0 leaves the copy at
  // its own length.
  if (file.size() < size) {
    EXPECT_TRUE(file.resize(size));
  }
  return path;
}

struct CliRun {
  int status = -1;
  QString out;
  QString err;
};

// Gives each test a temporary folder of its own and runs the built tool as a separate process, so
// results are seen only through the exit status, the two output streams and the files on disk.
class Cli : public ::testing::Test {
 protected:
  CliRun cli(QStringList args) {
    // root is read at each call, so a test can switch to another library by assigning to it
    // between calls.
    args << "--root" << root;
    QProcess process;
    process.start(QStringLiteral(VANTELO_CLI), args);
    process.waitForFinished(60000);
    return CliRun{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                  QString::fromUtf8(process.readAllStandardError()).trimmed()};
  }
  Json json(const QString& text) { return parseJson(text.toStdString()); }

  // dir has to stay declared before root, whose initializer uses it.
  QTemporaryDir dir;
  QString root = dir.filePath("lib/vantelo");
};

TEST_F(Cli, ListsImportsRenamesAndDeletesPacks) {
  // The library folder does not exist yet; listing it is no error and gives an empty array.
  CliRun r = cli({"library", "list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "[]");

  const QString video = dir.filePath("in/Solo.MOV");
  QDir().mkpath(dir.filePath("in"));
  ASSERT_TRUE(QFile::copy(test::mediaFixtures().landscape, video));
  // The spaces around the title are expected to be trimmed before it is stored.
  r = cli({"library", "import", "--title", "  独舞  ", video});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const Json pack = json(r.out);
  const QString id = qstr(pack["id"].get<std::string>());
  EXPECT_EQ(pack["title"], "独舞");
  // The stored file is named after the pack's id and keeps the extension as the source spells it:
  // Solo.MOV becomes the id followed by .MOV, not .mov.
  EXPECT_EQ(qstr(pack["videoPath"].get<std::string>()), root + "/pack_videos/" + id + ".MOV");
  EXPECT_EQ(test::readFile(root + "/pack_videos/" + id + ".MOV"), test::readFile(video));

  r = cli({"library", "list"});
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(json(r.out).size(), 1u);
  // Comparing the whole object shows that import prints exactly the pack that a later process
  // reads back from the index.
  EXPECT_EQ(json(r.out)[0], pack);

  r = cli({"library", "rename", id, "群舞"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(json(r.out)["title"], "群舞");

  r = cli({"library", "delete", id});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(cli({"library", "list"}).out, "[]");
  EXPECT_FALSE(QFileInfo::exists(root + "/pack_videos/" + id + ".MOV"));
  // Deleting a pack also writes the takes index, even though this library never had a take.
  EXPECT_EQ(test::readFile(root + "/takes_index.json"), QByteArray("[]"));
}

TEST_F(Cli, ErrorsGoToStderrWithStatusTwoAndChangeNothing) {
  const QString missing = dir.filePath("none.mp4");
  CliRun r = cli({"library", "import", missing});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "not_found: 源视频不存在：" + missing);
  EXPECT_TRUE(r.out.isEmpty());

  // This is valid JSON, but an object where the index must be an array.
  test::writeFile(root + "/packs_index.json", "{}");
  r = cli({"library", "list"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "unreadable_index: 练习库索引格式无效");
  // The input is no video and the index is invalid as well; what matters is that the index is
  // still {} after the refusal.
  r = cli({"library", "import", test::writeFile(dir.filePath("in/a.mp4"), "x")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(test::readFile(root + "/packs_index.json"), QByteArray("{}"));

  // The new title is left out, which is a usage error and so has its own status instead of 2.
  r = cli({"library", "rename", "pack_1"});
  EXPECT_EQ(r.status, 64);  // usage
}

TEST_F(Cli, TakesListRunsRecoveryFirstAndPrintsNewestFirst) {
  // The recording still lies outside the library, under a temporary name.
  const QString camera = test::writeFile(dir.filePath("tmp/rec.mp4"), "frames");
  const PracticeTake take(PracticeTakeFields{.id = "take_1",
                                             .packId = "pack_1",
                                             .videoPath = root + "/follow_recordings/take_1.mp4",
                                             .referencePath = root + "/pack_videos/pack_1.mp4",
                                             .createdAt = DateTime::fromMicros(1717171717000000),
                                             .referenceStartMs = 0,
                                             .referenceEndMs = 4000});
  // The note holds the take together with the path of its recording. There is no takes index yet,
  // so the take listed below can only come from this note.
  test::writeFile(root + "/recording_recovery/take_1.json", TakeRecoveryNote::encode(take, camera));
  CliRun r = cli({"takes", "list", "pack_1"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const Json list = json(r.out);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], "take_1");
  EXPECT_EQ(test::readFile(root + "/follow_recordings/take_1.mp4"), QByteArray("frames"));
  // The note is gone once its take is in the library, so the next run has nothing left to recover.
  EXPECT_FALSE(QFileInfo::exists(root + "/recording_recovery/take_1.json"));
  // The recovered take belongs to pack_1 and must not show up for another pack.
  EXPECT_EQ(cli({"takes", "list", "pack_2"}).out, "[]");

  test::writeFile(root + "/takes_index.json", "{}");
  r = cli({"takes", "list", "pack_1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "unreadable_index: Invalid takes index");
}

TEST_F(Cli, LibraryDeleteRemovesOnlyTheLibrarysOwnMedia) {
  // The index names files elsewhere for every media field of the pack, besides its own files.
  const QString other = dir.filePath("other");
  // The order matters: entries 0 to 3 are used below as video, cover, compare video and angle.
  QStringList foreign;
  for (const char* name : {"video.mp4", "cover.jpg", "compare.mp4", "angle.mp4"}) {
    foreign.append(test::writeFile(other + "/" + name, QByteArray("user's ") + name));
  }
  // These three lie in the library's own folders and are named after the pack, as in pack_2.mp4
  // and pack_2_angle_1.mp4.
  const QString ownVideo = test::writeFile(root + "/pack_videos/pack_2.mp4", "own");
  const QString ownCover = test::writeFile(root + "/pack_covers/pack_2.jpg", "own");
  const QString ownAngle = test::writeFile(root + "/pack_videos/pack_2_angle_1.mp4", "own");
  Json packs = Json::array();
  packs.push_back(Json{{"id", "pack_1"},
                       {"videoPath", foreign[0].toStdString()},
                       {"coverPath", foreign[1].toStdString()},
                       {"compareVideoPath", foreign[2].toStdString()},
                       {"angles", Json::array({Json{{"id", "angle_1"}, {"videoPath", foreign[3].toStdString()}}})}});
  packs.push_back(Json{{"id", "pack_2"},
                       {"videoPath", ownVideo.toStdString()},
                       {"coverPath", ownCover.toStdString()},
                       {"angles", Json::array({Json{{"id", "angle_1"}, {"videoPath", ownAngle.toStdString()}}})}});
  // The index is written by hand because an import stores paths inside the library, never foreign
  // ones like those of pack_1.
  test::writeFile(root + "/packs_index.json", QByteArray::fromStdString(dumpJson(packs)));

  // The pack itself is deleted with success; only the files it names outside the library are left
  // alone.
  CliRun r = cli({"library", "delete", "pack_1"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  for (const QString& file : foreign) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
  r = cli({"library", "delete", "pack_2"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  for (const QString& file : {ownVideo, ownCover, ownAngle})
    EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
  // Checked a second time, since deleting pack_2 must not touch them either.
  for (const QString& file : foreign) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
  EXPECT_EQ(cli({"library", "list"}).out, "[]");
}

TEST_F(Cli, AnIndexWithAnIdLeavingTheLibraryIsRefusedAndNothingIsDeleted) {
  const QString sentinel = test::writeFile(dir.filePath("other/x.jpg"), "keep");
  // Joined to the library's cover folder, this id leads out of it:
  // lib/vantelo/pack_covers/../../../other/x.jpg is other/x.jpg in the test's folder, which is the
  // sentinel.
  const Json packs = Json::array({Json{{"id", "../../../other/x"}, {"coverPath", sentinel.toStdString()}}});
  test::writeFile(root + "/packs_index.json", QByteArray::fromStdString(dumpJson(packs)));
  const QByteArray index = test::readFile(root + "/packs_index.json");
  const CliRun r = cli({"library", "delete", "../../../other/x"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(test::readFile(sentinel), QByteArray("keep"));
  // A refusal must leave the index byte for byte as it was, without dropping or repairing the bad
  // entry.
  EXPECT_EQ(test::readFile(root + "/packs_index.json"), index);
}
// A library reached through a symbolic link: the tool resolves it once, so the stored paths,
// the backup's check of them and the restore all name the real folder.
TEST_F(Cli, ALibraryReachedThroughALinkIsListedImportedBackedUpAndRestored) {
  const QString real = dir.filePath("disk/vantelo");
  QDir().mkpath(real);
  // This is the same path as the fixture's root, so cli() goes through the link without further
  // changes.
  const QString link = dir.filePath("lib/vantelo");
  QDir().mkpath(dir.filePath("lib"));
  ASSERT_TRUE(QFile::link(real, link));

  const QString video = realVideo(dir.filePath("in/solo.mp4"));
  CliRun r = cli({"library", "import", video});  // --root is the link
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QString id = qstr(json(r.out)["id"].get<std::string>());
  // The printed path starts with the real folder although the tool was given the link.
  EXPECT_EQ(qstr(json(r.out)["videoPath"].get<std::string>()), real + "/pack_videos/" + id + ".mp4");

  const QString archive = dir.filePath("out/lib.vantelobackup");
  r = cli({"backup", "export", archive});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // Through the real path: the same library, the same archive size.
  const QString estimate = cli({"backup", "estimate"}).out;
  // From here on cli() names the real folder instead of the link.
  root = real;
  r = cli({"backup", "estimate"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, estimate);

  // Restored into another library that is reached through a link as well.
  const QString otherReal = dir.filePath("disk2/vantelo");
  QDir().mkpath(otherReal);
  // The restore goes into a second, empty library, again named only by its link.
  root = dir.filePath("other");
  ASSERT_TRUE(QFile::link(otherReal, root));
  r = cli({"backup", "restore", archive});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(test::readFile(otherReal + "/pack_videos/" + id + ".mp4"), test::readFile(video));
  r = cli({"library", "list"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const Json listed = json(r.out);
  ASSERT_EQ(listed.size(), 1u);
  // The archive was made from disk/vantelo, so the restore has to rewrite the stored paths to the
  // new library's real folder.
  EXPECT_EQ(qstr(listed[0]["videoPath"].get<std::string>()), otherReal + "/pack_videos/" + id + ".mp4");
}

// ---- Every failure of the tool: "code: message" on stderr, status 2 (usage errors 64) ----

class CliFailures;

// What a case runs: the tool's arguments, the environment changes, and whether it runs on a
// tiny private disk (a tmpfs mounted in a mount namespace of its own, gone with the process).
struct FailureCall {
  // Passed on unchanged: unlike Cli::cli, nothing adds --root here, so a case can leave it out.
  QStringList args;
  // An empty string is not the same as nullopt: it keeps the variable set, with an empty value.
  QList<std::pair<QString, std::optional<QString>>> env;  // nullopt: removed
  QString privateDisk;                                    // the folder to mount the small disk on
};

// One row of the table below. CliFailures is declared ahead of this struct because prepare takes
// the fixture, while the fixture in turn is parameterized by this struct.
struct FailureCase {
  const char* name;
  // Runs before the tool: it puts the needed files in place and returns the call. As a plain
  // function pointer it accepts only lambdas without captures, so everything a case needs comes
  // through t.
  FailureCall (*prepare)(CliFailures& t);
  int status;
  // The expected standard error, with {dir} for the test's folder; a trailing '*' matches any
  // rest of the line.
  const char* err;
  // Text that must not appear in the message ({dir} as above), or nullptr.
  const char* absent = nullptr;
};

// GoogleTest finds this overload by its name and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The members are public because the lambdas in the table are not part of the class and reach them
// through t.
class CliFailures : public ::testing::TestWithParam<FailureCase> {
 public:
  QTemporaryDir dir;
  QString root = dir.filePath("lib/vantelo");

  QString at(const QString& relative) { return dir.filePath(relative); }
  QString expand(const char* text) { return QString::fromUtf8(text).replace("{dir}", dir.path()); }

  // A library with one imported pack, made through the tool itself.
  void importOnePack(const QString& into) {
    const QString video = realVideo(at("in/solo.mp4"));
    CliRun r = run({{"library", "import", video, "--root", into}, {}, {}});
    // A fatal failure only leaves this method, so the test body has to ask HasFatalFailure after
    // prepare.
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
  }

  CliRun run(const FailureCall& call) {
    QProcess process;
    // Starting from the test's own environment keeps PATH and the rest, so a case changes only the
    // variables it names.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : call.env) {
      if (value) {
        env.insert(name, *value);
      } else {
        env.remove(name);
      }
    }
    process.setProcessEnvironment(env);
    if (call.privateDisk.isEmpty()) {
      process.start(QStringLiteral(VANTELO_CLI), call.args);
    } else {
      // Exit status 97: no private disk could be had here (the case is skipped).
      const QString script = QStringLiteral(
          "mount -t tmpfs -o size=256k tmpfs \"$0\" 2>/dev/null || exit 97; exec \"$@\"");
      // The first argument after the script becomes $0, the folder to mount on; the others become
      // "$@", the tool and its arguments. exec replaces the shell, so the exit status is the
      // tool's own. The user mapping makes the process root inside its namespace, which the mount
      // needs.
      process.start(QStringLiteral("unshare"), QStringList{"--mount", "--map-root-user", "sh", "-c", script,
                                                           call.privateDisk, QStringLiteral(VANTELO_CLI)} +
                                                   call.args);
    }
    process.waitForFinished(60000);
    // An exit code means something only after a normal exit; a crashed or killed process is
    // reported as -1.
    return CliRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                  QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                  QString::fromUtf8(process.readAllStandardError()).trimmed()};
  }
};

TEST_P(CliFailures, ReportCodeAndMessage) {
  const FailureCase c = GetParam();
  const FailureCall call = c.prepare(*this);
  // prepare may have failed in importOnePack; without its library the tool would report some other
  // error.
  if (HasFatalFailure()) return;
  const CliRun r = run(call);
  // Only cases that asked for a private disk may be skipped; for the others 97 or -1 is a plain
  // mismatch.
  if (!call.privateDisk.isEmpty() && (r.status == 97 || r.status == -1)) {
    GTEST_SKIP() << "no private tmpfs here: " << r.err.toStdString();
  }
  EXPECT_EQ(r.status, c.status) << r.err.toStdString();
  QString expected = expand(c.err);
  // The star is cut off and the remainder must be a prefix: "analysis_failed: *" accepts any text
  // after the code.
  if (expected.endsWith(u'*')) {
    expected.chop(1);
    EXPECT_TRUE(r.err.startsWith(expected)) << r.err.toStdString() << "\nexpected start: " << expected.toStdString();
  } else {
    EXPECT_EQ(r.err, expected);
  }
  if (c.absent) {
    EXPECT_FALSE(r.err.contains(expand(c.absent))) << r.err.toStdString();
  }
  // run has already trimmed the final line break, so one found here would separate two lines.
  EXPECT_EQ(r.err.count(u'\n'), 0) << "one line";
  if (c.status != 0) {
    // A failed command must print nothing on standard output, where a script would look for its
    // JSON.
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  }
}


INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailures,
    ::testing::Values(
        FailureCase{"import_missing_source",
                    [](CliFailures& t) {
                      return FailureCall{{"library", "import", t.at("none.mp4"), "--root", t.root}};
                    },
                    2, "not_found: 源视频不存在：{dir}/none.mp4"},
        FailureCase{"list_unreadable_index",
                    [](CliFailures& t) {
                      // Broken off in the middle, so this fails while parsing, unlike the {} used
                      // elsewhere, which parses but has the wrong type.
                      test::writeFile(t.root + "/packs_index.json", "[{");
                      return FailureCall{{"library", "list", "--root", t.root}};
                    },
                    2, "unreadable_index: *"},
        FailureCase{"rename_unknown_pack",
                    [](CliFailures& t) {
                      return FailureCall{{"library", "rename", "pack_404", "新", "--root", t.root}};
                    },
                    2, "not_found: 找不到舞段：pack_404"},
        FailureCase{"delete_unknown_pack",
                    [](CliFailures& t) {
                      return FailureCall{{"library", "delete", "pack_404", "--root", t.root}};
                    },
                    2, "not_found: 找不到舞段：pack_404"},
        FailureCase{"takes_unreadable_index",
                    [](CliFailures& t) {
                      test::writeFile(t.root + "/takes_index.json", "{}");
                      return FailureCall{{"takes", "list", "pack_1", "--root", t.root}};
                    },
                    2, "unreadable_index: Invalid takes index"},
        FailureCase{"beats_missing_file",
                    [](CliFailures& t) {
                      return FailureCall{{"beats", "analyze", t.at("none.wav")}};
                    },
                    2, "not_found: 找不到视频文件"},
        FailureCase{"beats_broken_wav",
                    [](CliFailures& t) {
                      // The length is given because the text contains zero bytes; without it the
                      // array would end after RIFF and one more byte. The size field announces
                      // 0x24 = 36 bytes, but only 8 follow.
                      test::writeFile(t.at("short.wav"), QByteArray("RIFF\x24\0\0\0WAVEjunk", 16));
                      return FailureCall{{"beats", "analyze", t.at("short.wav")}};
                    },
                    2, "analysis_failed: *"},
        FailureCase{"backup_missing_library",
                    [](CliFailures& t) {
                      // Unlike library list, which shows an empty library for a missing folder,
                      // the backup refuses it.
                      return FailureCall{{"backup", "estimate", "--root", t.at("nothing")}};
                    },
                    2, "missing_library: 练习库目录不存在"},
        FailureCase{"backup_file_system_error",
                    [](CliFailures& t) {
                      t.importOnePack(t.root);
                      // A regular file stands where the archive's parent folder should be, so
                      // creating that folder fails.
                      test::writeFile(t.at("afile"), "a file where a folder should be");
                      return FailureCall{{"backup", "export", t.at("afile/x.vantelobackup"), "--root", t.root}};
                    },
                    2, "io_error: Creation failed：{dir}/afile"},
        FailureCase{"library_without_home",
                    [](CliFailures&) {
                      // No --root is given, so the tool has to work out the library's place from
                      // HOME.
                      return FailureCall{{"library", "list"}, {{"HOME", std::nullopt}}};
                    },
                    2, "no_home: 找不到用户的主文件夹（HOME 未设置或不是绝对路径），*"},
        FailureCase{"backup_with_empty_home",
                    [](CliFailures&) {
                      // HOME is set but empty here, and the tool must treat that like a missing
                      // one.
                      return FailureCall{{"backup", "estimate"}, {{"HOME", QString()}}};
                    },
                    2, "no_home: 找不到用户的主文件夹（HOME 未设置或不是绝对路径），*"},
        FailureCase{"takes_with_relative_home",
                    [](CliFailures&) {
                      return FailureCall{{"takes", "list", "pack_1"}, {{"HOME", "relative/home"}}};
                    },
                    2, "no_home: 找不到用户的主文件夹（HOME 未设置或不是绝对路径），*"},
        FailureCase{
            "linked_video_folder",
            [](CliFailures& t) {
              QDir().mkpath(t.at("elsewhere"));
              // The library folder has to exist before the link can be made inside it.
              QDir().mkpath(t.root);
              QFile::link(t.at("elsewhere"), t.root + "/pack_videos");
              // Even a command that only lists packs refuses the linked folder, before any media
              // is touched.
              return FailureCall{{"library", "list", "--root", t.root}};
            },
            2, "linked_media_folder: 练习库的媒体文件夹是符号链接，无法安全使用：{dir}/lib/vantelo/pack_videos。*"},
        FailureCase{
            "linked_recordings_folder_backup",
            [](CliFailures& t) {
              // The import gives the library a pack, so the linked recordings folder is the one
              // thing wrong with it.
              t.importOnePack(t.root);
              QDir().mkpath(t.at("elsewhere"));
              QFile::link(t.at("elsewhere"), t.root + "/follow_recordings");
              return FailureCall{{"backup", "export", t.at("out.vantelobackup"), "--root", t.root}};
            },
            2,
            "linked_media_folder: 练习库的媒体文件夹是符号链接，无法安全使用：{dir}/lib/vantelo/follow_recordings。*"},
        FailureCase{"import_onto_a_full_disk",
                    [](CliFailures& t) {
                      // 1 MiB of video onto a 256 KiB disk: the library's copy is what does not fit.
                      realVideo(t.at("in/big.mp4"), 1 << 20);
                      // The mount point must exist before the script runs; the source video stays
                      // outside it, on the normal disk.
                      QDir().mkpath(t.at("disk"));
                      // The library lies below the mount point, so the copy lands on the 256 KiB
                      // disk. The message must name that copy and not the source video, which can
                      // be read without trouble.
                      return FailureCall{
                          {"library", "import", t.at("in/big.mp4"), "--root", t.at("disk/vantelo")}, {}, t.at("disk")};
                    },
                    2, "io_error: Cannot write file：{dir}/disk/vantelo/pack_videos/*", "{dir}/in/big.mp4"},
        FailureCase{"usage_keeps_its_status",
                    [](CliFailures& t) {
                      // The new title is missing. The message is the usage text, without a code in
                      // front, and the status stays 64.
                      return FailureCall{{"library", "rename", "pack_1", "--root", t.root}};
                    },
                    64, "usage: vantelo-cli library *"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
