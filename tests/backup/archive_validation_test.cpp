// Every way an archive can be refused, each with a small crafted archive: the message is exact,
// and neither the library nor anything next to it changes (inspection and restore alike).
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "backup_expect.h"
#include "backup_fixture.h"
#include "features/library_backup/archive_reader.h"
#include "features/library_backup/library_backup_service.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::backup;
using namespace vantelo::backup::test;

namespace {

// Fixed sizes and seeds make the bytes, and so the digests in the manifest, the same on every run.
// Different sizes and seeds keep the two files distinguishable.
const QByteArray kVideo = contentBytes(4000, 11);
const QByteArray kCover = contentBytes(300, 12);

// The row names both archived files by their library-relative paths, so the unedited archive has
// no reference to a file it lacks.
Json goodPacks() {
  Json pack = packRow("pack_9", "pack_videos/new.mp4");
  pack["coverPath"] = "pack_covers/new.jpg";
  return Json::array({pack});
}

// The baseline the edited manifests start from. It has to be acceptable itself, or a case could be
// refused for something other than its own edit; ShortAndOverlongPayloadsAreNamed reads it without
// error at its end.
Json goodManifest() {
  return manifestFor({{"pack_videos/new.mp4", kVideo}, {"pack_covers/new.jpg", kCover}}, goodPacks());
}

// The payload stays kVideo then kCover whatever the manifest says, in the order of goodManifest's
// file entries. A case that edits a length or digest therefore makes index and payload disagree,
// yet it expects a message about the index, so the index has to be judged before the payload.
QByteArray build(const Json& manifest) {
  return archiveBytes(QByteArray::fromStdString(dumpJson(manifest)), {kVideo, kCover});
}

// Renames only the cover's entry and leaves the pack's coverPath at pack_covers/new.jpg. The row
// then names an unlisted file, so the path checks must come before the reference check, or these
// cases would get the message about unlisted media. Passing the video's path collides with
// files[0].
QByteArray withFilePath(const char* path) {
  Json m = goodManifest();
  m["files"][1]["path"] = path;
  return build(m);
}

// One crafted archive and the refusal it must cause. The name becomes the test's name, so it has
// to be unique and made of letters, digits or underscores. The maker is a plain function pointer:
// a lambda fits only if it captures nothing and returns exactly QByteArray, and the archive is
// built when the test runs, not when the cases are listed.
struct ArchiveCase {
  const char* name;
  QByteArray (*make)();
  const char* code;
  const char* message;
};

class ArchiveRefusal : public BackupFixture, public ::testing::WithParamInterface<ArchiveCase> {};

// Both entry points get the same file and must give the same code and message. Inspection runs
// first on the same service, so its failure must not alter how the restore then fails.
TEST_P(ArchiveRefusal, InspectAndRestoreRefuseWithoutChangingAnything) {
  buildSampleLibrary();
  // The archive goes to the out folder, a sibling of home, so writing it does not show up in the
  // compared tree.
  const QString archive = writeBytes(out("crafted.vantelobackup"), GetParam().make());
  // The snapshot takes in home rather than just the library root, so a staging folder or other
  // leftover beside the library would also be a difference.
  const auto before = treeState(home());
  LibraryBackupService service(root());
  const QString code = QString::fromLatin1(GetParam().code);
  const QString message = QString::fromUtf8(GetParam().message);
  EXPECT_TRUE(failsWith([&] { vantelo::test::await(service.inspect(archive)); }, code, message));
  EXPECT_TRUE(failsWith([&] { vantelo::test::await(service.restore(archive)); }, code, message));
  EXPECT_EQ(treeState(home()), before);
}

// The header is 16 bytes: 12 of magic, then a 4-byte big-endian index length. ShortHeader stops at
// 14. OversizedManifest declares 0x01000001 = 16,777,217 bytes, one more than 16 MiB, but carries
// only two, so the limit must be tested before truncation. TruncatedManifest keeps 40 bytes, of
// which 24 are index. DeepNesting is only 200,000 bytes long, well under the limit, and must end
// as a damaged index rather than exhaust the stack.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveRefusal,
    ::testing::Values(
        ArchiveCase{"WrongMagic",
                    [] {
                      QByteArray a = build(goodManifest());
                      // Changes one letter inside the magic and keeps the length, so nothing but
                      // the comparison of the magic can refuse it.
                      a[3] = 'X';
                      return a;
                    },
                    "invalid_backup", "不是Vantelo备份文件"},
        ArchiveCase{"Empty", [] { return QByteArray(); }, "invalid_backup", "不是Vantelo备份文件"},
        ArchiveCase{"ShortHeader", [] { return QByteArray("VANTELOBK01\n\0\0", 14); }, "invalid_backup",
                    "备份头部不完整"},
        ArchiveCase{"ZeroManifest", [] { return archiveBytes(QByteArray()); }, "metadata_too_large",
                    "备份索引超过16MiB限制或为空"},
        ArchiveCase{"OversizedManifest", [] { return QByteArray("VANTELOBK01\n\x01\x00\x00\x01{}", 18); },
                    "metadata_too_large", "备份索引超过16MiB限制或为空"},
        ArchiveCase{"TruncatedManifest", [] { return build(goodManifest()).left(40); }, "invalid_backup",
                    "备份索引被截断"},
        ArchiveCase{"InvalidJson", [] { return archiveBytes("{\"schemaVersion\":1,"); }, "invalid_backup",
                    "备份索引损坏"},
        ArchiveCase{"InvalidUtf8", [] { return archiveBytes("{\"schemaVersion\":1,\"x\":\"\xff\xfe\"}"); },
                    "invalid_backup", "备份索引损坏"},
        ArchiveCase{"DeepNesting", [] { return archiveBytes(QByteArray(100000, '[') + QByteArray(100000, ']')); },
                    "invalid_backup", "备份索引损坏"},
        ArchiveCase{"NotAnObject", [] { return archiveBytes("[1,2]"); }, "invalid_backup", "不支持的备份格式或版本"},
        ArchiveCase{"WrongSchema",
                    [] {
                      Json m = goodManifest();
                      // One above the version that manifestFor writes; the rest of the manifest
                      // stays acceptable.
                      m["schemaVersion"] = 2;
                      return build(m);
                    },
                    "invalid_backup", "不支持的备份格式或版本"},
        ArchiveCase{"TakesMissing",
                    [] {
                      Json m = goodManifest();
                      // A missing takes list is refused, not read as an empty one, and with the
                      // same message as a wrong version.
                      m.erase("takes");
                      return build(m);
                    },
                    "invalid_backup", "不支持的备份格式或版本"},
        ArchiveCase{"FileEntryNotObject",
                    [] {
                      Json m = goodManifest();
                      m["files"][0] = "x";
                      return build(m);
                    },
                    "invalid_backup", "备份文件清单损坏"},
        ArchiveCase{"FileBytesAsText",
                    [] {
                      Json m = goodManifest();
                      // The number is the true length, so only its JSON type is wrong: text must
                      // not be converted.
                      m["files"][0]["bytes"] = "4000";
                      return build(m);
                    },
                    "invalid_backup", "备份文件清单损坏"},
        ArchiveCase{"FileBytesFraction",
                    [] {
                      Json m = goodManifest();
                      // A fraction must not be cut down to the true length of 4000.
                      m["files"][0]["bytes"] = 4000.5;
                      return build(m);
                    },
                    "invalid_backup", "备份文件清单损坏"},
        ArchiveCase{"FilePathMissing",
                    [] {
                      Json m = goodManifest();
                      m["files"][0].erase("path");
                      return build(m);
                    },
                    "invalid_backup", "备份文件清单损坏"},
        ArchiveCase{"FileDigestNotText",
                    [] {
                      Json m = goodManifest();
                      m["files"][0]["sha256"] = 5;
                      return build(m);
                    },
                    "invalid_backup", "备份文件清单损坏"},
        ArchiveCase{"PacksNotArray",
                    [] {
                      Json m = goodManifest();
                      // An empty object is a container without rows too, but only an array is
                      // accepted.
                      m["packs"] = Json::object();
                      return build(m);
                    },
                    "invalid_backup", "不支持的备份格式或版本"},
        ArchiveCase{"AbsolutePath", [] { return withFilePath("/etc/passwd"); }, "invalid_backup",
                    "备份包含无效或越界路径"},
        ArchiveCase{"DotDotPath", [] { return withFilePath("pack_covers/../../x.jpg"); }, "invalid_backup",
                    "备份包含无效或越界路径"},
        ArchiveCase{"BackslashPath", [] { return withFilePath("pack_covers\\x.jpg"); }, "invalid_backup",
                    "备份包含无效或越界路径"},
        ArchiveCase{"ColonPath", [] { return withFilePath("pack_covers/c:x.jpg"); }, "invalid_backup",
                    "备份包含无效或越界路径"},
        ArchiveCase{"ControlCharacter", [] { return withFilePath("pack_covers/x\x01.jpg"); }, "invalid_backup",
                    "备份包含无效或越界路径"},
        ArchiveCase{"DeleteCharacter", [] { return withFilePath("pack_covers/x\x7f.jpg"); }, "invalid_backup",
                    "备份包含无效或越界路径"},
        ArchiveCase{"OutsideMediaFolders", [] { return withFilePath("recording_recovery/x.json"); }, "invalid_backup",
                    "备份包含无效或越界路径"},
        ArchiveCase{"FolderOnly", [] { return withFilePath("pack_covers"); }, "invalid_backup",
                    "备份包含无效或越界路径"},
        ArchiveCase{"DoubledSlash", [] { return withFilePath("pack_covers//x.jpg"); }, "invalid_backup",
                    "备份包含无效或越界路径"},
        ArchiveCase{"DuplicatePath", [] { return withFilePath("pack_videos/new.mp4"); }, "invalid_backup",
                    "备份中存在重复路径"},
        ArchiveCase{"CaseCollidingPath", [] { return withFilePath("pack_videos/NEW.mp4"); }, "invalid_backup",
                    "备份中存在重复路径"},
        ArchiveCase{"NegativeBytes",
                    [] {
                      Json m = goodManifest();
                      m["files"][0]["bytes"] = -1;
                      return build(m);
                    },
                    "invalid_backup", "备份文件长度或校验值无效"},
        ArchiveCase{"HugeBytes",
                    [] {
                      Json m = goodManifest();
                      // Each length is valid as a qint64, but 9223372036854775807 + 2 does not
                      // fit. The total must be checked before it is added up, or the overflow
                      // could hide the problem.
                      m["files"][0]["bytes"] = std::numeric_limits<qint64>::max();
                      m["files"][1]["bytes"] = 2;
                      return build(m);
                    },
                    "invalid_backup", "备份文件长度或校验值无效"},
        ArchiveCase{"UppercaseDigest",
                    [] {
                      Json m = goodManifest();
                      // The same digest value in capitals: the form itself is refused, before any
                      // content is compared.
                      m["files"][0]["sha256"] = QString::fromStdString(m["files"][0]["sha256"]).toUpper().toStdString();
                      return build(m);
                    },
                    "invalid_backup", "备份文件长度或校验值无效"},
        ArchiveCase{"ShortDigest",
                    [] {
                      Json m = goodManifest();
                      m["files"][0]["sha256"] = "abc";
                      return build(m);
                    },
                    "invalid_backup", "备份文件长度或校验值无效"},
        ArchiveCase{"RowsNotObjects",
                    [] {
                      Json m = goodManifest();
                      // The list is an array, as required, but its element is a number, so this
                      // reaches the check of the rows.
                      m["takes"] = Json::array({1});
                      return build(m);
                    },
                    "invalid_backup", "索引必须为记录数组"},
        ArchiveCase{"RowWithoutId",
                    [] {
                      Json m = goodManifest();
                      m["packs"][0].erase("id");
                      return build(m);
                    },
                    "invalid_backup", "索引存在重复或无效ID"},
        ArchiveCase{"DuplicateIds",
                    [] {
                      Json m = goodManifest();
                      // An exact copy of the row: its paths are all listed, which leaves the
                      // repeated id as the only fault.
                      m["packs"].push_back(m["packs"][0]);
                      return build(m);
                    },
                    "invalid_backup", "索引存在重复或无效ID"},
        ArchiveCase{"UndecodableTake",
                    [] {
                      Json m = goodManifest();
                      // The row is an object with an id, its pack exists and both its paths are in
                      // the archive, so neither the row-shape nor the reference messages apply.
                      // Its id holds a space, unlike the sample library's take_1.
                      Json take = takeRow("take 1", "pack_9", "pack_videos/new.mp4", "pack_videos/new.mp4");
                      m["takes"] = Json::array({take});
                      return build(m);
                    },
                    "invalid_backup", "备份索引内容无效"},
        ArchiveCase{"RowPathNotLogical",
                    [] {
                      Json m = goodManifest();
                      // The absolute path ends in a listed logical path; it must be refused as it
                      // stands, not shortened to the part that matches.
                      m["packs"][0]["videoPath"] = "/home/x/vantelo/pack_videos/new.mp4";
                      return build(m);
                    },
                    "invalid_backup", "备份包含无效或越界路径"},
        ArchiveCase{"RowNamesFileNotInArchive",
                    [] {
                      Json m = goodManifest();
                      // The path is well formed and in a media folder, so it passes the path rules
                      // and fails only because no file entry has it.
                      m["packs"][0]["compareVideoPath"] = "pack_videos/other.mp4";
                      return build(m);
                    },
                    "invalid_backup", "索引引用未包含在备份中的素材"},
        ArchiveCase{"AngleNamesFileNotInArchive",
                    [] {
                      Json m = goodManifest();
                      // The same fault one level deeper: references inside a pack's angles must be
                      // followed as well as those of the row itself.
                      m["packs"][0]["angles"] = Json::array(
                          {Json::object({{"id", "angle_1"}, {"videoPath", "pack_videos/a.mp4"}})});
                      return build(m);
                    },
                    "invalid_backup", "索引引用未包含在备份中的素材"},
        ArchiveCase{"TruncatedByOneByte", [] { return build(goodManifest()).chopped(1); }, "invalid_backup",
                    "备份长度不符：文件被截断或有多余数据"},
        ArchiveCase{"OneExtraByte", [] { return build(goodManifest()) + "x"; }, "invalid_backup",
                    "备份长度不符：文件被截断或有多余数据"},
        ArchiveCase{"ChangedContentByte",
                    [] {
                      QByteArray a = build(goodManifest());
                      // The last byte belongs to the cover, the second content. Flipping one bit
                      // always changes the byte and keeps the length, so the length check passes
                      // and the digest check must name the cover.
                      a[a.size() - 1] = static_cast<char>(a[a.size() - 1] ^ 0x20);
                      return a;
                    },
                    "invalid_backup", "备份素材校验失败：pack_covers/new.jpg"}),
    [](const ::testing::TestParamInfo<ArchiveCase>& info) { return std::string(info.param.name); });

TEST(ArchivePayload, ShortAndOverlongPayloadsAreNamed) {
  // readArchive checks the length up front; the payload reader still refuses on its own when
  // the file changes underneath (shrinks or grows after that check).
  QTemporaryDir dir;
  // All three files below carry these same manifest bytes, so the archive parsed from them fits
  // each one's header and declared lengths; just the payload differs.
  const QByteArray manifest = QByteArray::fromStdString(dumpJson(goodManifest()));
  const BackupArchive archive = parseManifest(manifest);
  // The index declares 4000 + 300 bytes and the file holds 4000 + 10, so the payload runs out
  // within the second file.
  const QString shortFile = writeBytes(dir.filePath("short"), archiveBytes(manifest, {kVideo, kCover.left(10)}));
  EXPECT_TRUE(failsWith([&] { readPayload(shortFile, archive); }, "invalid_backup", "备份内容被截断"));
  // Here both declared files are complete and one byte follows them, 4301 instead of 4300, so the
  // end of the file has to be checked after the last entry.
  const QString longFile = writeBytes(dir.filePath("long"), archiveBytes(manifest, {kVideo, kCover, "z"}));
  EXPECT_TRUE(failsWith([&] { readPayload(longFile, archive); }, "invalid_backup", "备份尾部存在多余数据"));
  // The exact payload passes both readers, which shows that the refusals above come from the
  // payload's length alone.
  const QString good = writeBytes(dir.filePath("good"), archiveBytes(manifest, {kVideo, kCover}));
  EXPECT_NO_THROW(readArchive(good));
  EXPECT_NO_THROW(readPayload(good, archive));
}

// clockOrigin is optional to the parser: a version 1 manifest without it must still be accepted.
// No payload is needed, since just the index is parsed.
TEST(ArchivePayload, SchemaVersionCheckIgnoresClockOrigin) {
  Json m = goodManifest();
  m.erase("clockOrigin");
  EXPECT_NO_THROW(parseManifest(QByteArray::fromStdString(dumpJson(m))));
}

}  // namespace
