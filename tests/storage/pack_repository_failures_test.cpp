// An unreadable index blocks every write and stays byte-identical; a failed write reaches the
// caller, keeps the in-memory change, notifies nobody and is made good by the next write.
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

#include "pack_repository_fixture.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

struct UnreadableCase {
  const char* name;
  const char* content;
  const char* errorText;  // text form of the load error; "" = any error
};

class UnreadableIndex : public PackRepositoryTest, public ::testing::WithParamInterface<UnreadableCase> {};

QCoro::Task<void> noCheck(QString) { co_return; }

TEST_P(UnreadableIndex, FailsTheLoadBlocksEveryWriteAndNeverTouchesTheFile) {
  // A library that was readable once: the in-memory list must survive the failed reload.
  await(repo->load());
  const DancePack pack = imported("a.mp4", "keep me");
  writeFile(indexPath(), GetParam().content);
  const QByteArray bytes = indexBytes();
  spy->clear();

  try {
    await(repo->load());
    FAIL() << "the load did not fail";
  } catch (const std::exception& e) {
    if (*GetParam().errorText) {
      EXPECT_EQ(errorText(e), QString::fromUtf8(GetParam().errorText));
    }
  }
  EXPECT_TRUE(repo->indexUnreadable());
  EXPECT_EQ(repo->packs(), QList<DancePack>{pack});
  EXPECT_EQ(spy->count(), 0);

  // The exact message text (not the constant, so a changed constant is caught).
  const QString refused = QStringLiteral("练习库读取失败，禁止覆盖原索引");
  const QString src = source("b.mp4");
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"upsert", [&] { await(repo->upsert(pack)); }},
      {"importVideo", [&] { await(repo->importVideo(src, "b")); }},
      {"attachAngle", [&] { await(repo->attachAngle("side", pack.id, src)); }},
      {"attachCompareVideo", [&] { await(repo->attachCompareVideo(pack.id, src, noCheck)); }},
      {"clearCompareVideo", [&] { await(repo->clearCompareVideo(pack.id)); }},
      {"rename", [&] { await(repo->rename(pack.id, "new")); }},
      {"relocateMainVideo", [&] { await(repo->relocateMainVideo(pack.id, src)); }},
      {"deletePack", [&] { await(repo->deletePack(pack.id)); }},
  };
  for (const auto& [name, write] : writes) {
    EXPECT_EQ(stateMessage(write), refused) << name;
  }
  EXPECT_EQ(indexBytes(), bytes);
  EXPECT_TRUE(QFileInfo::exists(pack.videoPath));  // deletePack removed nothing
  // Only the main video: a refused write copies nothing, so it leaves no orphan behind.
  EXPECT_EQ(files("pack_videos"), QStringList{QFileInfo(pack.videoPath).fileName()});
  EXPECT_EQ(spy->count(), 0);

  // A later successful read lifts the protection.
  writeIndex({pack});
  await(repo->load());
  EXPECT_FALSE(repo->indexUnreadable());
  await(repo->rename(pack.id, "renamed"));
  EXPECT_EQ(stored()[0].title, "renamed");
}

INSTANTIATE_TEST_SUITE_P(
    Contents, UnreadableIndex,
    ::testing::Values(
        UnreadableCase{"AnObject", "{}", "FormatException: 练习库索引格式无效"},
        UnreadableCase{"AString", "\"packs\"", "FormatException: 练习库索引格式无效"},
        UnreadableCase{"TornJson", "[{\"id\":\"pack_1\",\"tit", ""}, UnreadableCase{"Empty", "", ""},
        UnreadableCase{"ElementNotAnObject", "[{\"id\":\"pack_1\"},3]", ""},
        UnreadableCase{"PackWithoutId", "[{\"id\":\"pack_1\"},{\"title\":\"x\"}]", ""},
        UnreadableCase{"FractionWhereAnIntegerBelongs", "[{\"id\":\"pack_1\",\"lastPositionMs\":1.5}]", ""},
        // Ids name files (covers, angle and comparison videos): one that could
        // leave a folder is an invalid field like any other.
        UnreadableCase{"PackIdClimbingOut", "[{\"id\":\"../evil\"}]", "FormatException: 记录ID无效（pack）"},
        UnreadableCase{"PackIdAbsolute", "[{\"id\":\"/tmp/x\"}]", "FormatException: 记录ID无效（pack）"},
        UnreadableCase{"PackIdWithSlash", "[{\"id\":\"a/b\"}]", "FormatException: 记录ID无效（pack）"},
        UnreadableCase{"PackIdDotDot", "[{\"id\":\"..\"}]", "FormatException: 记录ID无效（pack）"},
        UnreadableCase{"PackIdDot", "[{\"id\":\".\"}]", "FormatException: 记录ID无效（pack）"},
        UnreadableCase{"PackIdEmpty", "[{\"id\":\"\"}]", "FormatException: 记录ID无效（pack）"},
        UnreadableCase{"PackIdBackslash", "[{\"id\":\"a\\\\b\"}]", "FormatException: 记录ID无效（pack）"},
        UnreadableCase{"PackIdNul", "[{\"id\":\"a\\u0000b\"}]", "FormatException: 记录ID无效（pack）"},
        UnreadableCase{"AngleIdWithSlash",
                       "[{\"id\":\"pack_1\",\"angles\":[{\"id\":\"x/../../y\",\"videoPath\":\"v.mp4\"}]}]",
                       "FormatException: 记录ID无效（angle）"},
        UnreadableCase{"SlotIdClimbingOut", "[{\"id\":\"pack_1\",\"slots\":[{\"id\":\"../s\"}]}]",
                       "FormatException: 记录ID无效（slot）"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackRepositoryTest, AnIndexThatIsAFolderIsUnreadableToo) {
  QDir().mkpath(indexPath());
  EXPECT_ANY_THROW(await(repo->load()));
  EXPECT_TRUE(repo->indexUnreadable());
  EXPECT_EQ(stateMessage([&] { await(repo->upsert(DancePack{.id = "pack_1"})); }),
            QString::fromUtf8(LocalPackRepository::kUnreadableMessage));
}

TEST_F(PackRepositoryTest, AFailedWriteReachesTheCallerKeepsMemoryAndTheNextWriteCatchesUp) {
  await(repo->load());
  const DancePack a = imported("a.mp4", "a");
  const QByteArray before = indexBytes();
  spy->clear();
  ops->failOn(FaultStep::WriteSynced, ENOSPC);
  try {
    await(repo->upsert(a.copyWith({.lastPositionMs = 777})));
    FAIL() << "the write did not fail";
  } catch (const FileSystemError& e) {
    EXPECT_EQ(e.osError(), ENOSPC);
  }
  EXPECT_EQ(indexBytes(), before);
  EXPECT_EQ(repo->byId(a.id)->lastPositionMs, 777);  // memory keeps the change
  EXPECT_EQ(spy->count(), 0);
  await(repo->rename(a.id, "b"));
  EXPECT_EQ(stored()[0].lastPositionMs, 777);
  EXPECT_EQ(stored()[0].title, "b");
}

TEST_F(PackRepositoryTest, AFailedImportWriteKeepsTheCopiedVideoAndThePack) {
  await(repo->load());
  ops->failOn(FaultStep::RenamePending, EIO);
  EXPECT_THROW(await(repo->importVideo(source("a.mp4"), "a")), FileSystemError);
  ASSERT_EQ(repo->packs().size(), 1);
  EXPECT_TRUE(QFileInfo::exists(repo->packs()[0].videoPath));
  EXPECT_FALSE(QFileInfo::exists(indexPath()));
}

// Files go only after the index no longer lists them: a failed write leaves the stored pack
// with all of its media.
TEST_F(PackRepositoryTest, DeleteWhoseWriteFailsKeepsEveryFile) {
  await(repo->load());
  const DancePack a = imported("a.mp4");
  ops->failOn(FaultStep::RenamePending, EIO);
  EXPECT_THROW(await(repo->deletePack(a.id)), FileSystemError);
  EXPECT_TRUE(QFileInfo::exists(a.videoPath));
  EXPECT_TRUE(QFileInfo::exists(*a.coverPath));
  EXPECT_EQ(stored(), QList<DancePack>{a});
}

TEST_F(PackRepositoryTest, ClearCompareWhoseWriteFailsKeepsTheFile) {
  await(repo->load());
  const DancePack a = imported("a.mp4");
  const QString compare = writeFile(root + "/pack_videos/" + a.id + "_compare_1.mp4", "cmp");
  await(repo->upsert(a.copyWith({.compareVideoPath = compare})));
  ops->failOn(FaultStep::WriteSynced, ENOSPC);
  EXPECT_THROW(await(repo->clearCompareVideo(a.id)), FileSystemError);
  EXPECT_TRUE(QFileInfo::exists(compare));
  EXPECT_EQ(stored()[0].compareVideoPath, compare);
}

TEST_F(PackRepositoryTest, AFailedCompareWriteRestoresThePackAndRemovesTheCopy) {
  await(repo->load());
  const DancePack a = imported("a.mp4");
  ops->failOn(FaultStep::WriteSynced, ENOSPC);
  EXPECT_THROW(await(repo->attachCompareVideo(a.id, source("c.mp4"), noCheck)), FileSystemError);
  EXPECT_EQ(repo->byId(a.id), a);
  EXPECT_TRUE(files("pack_videos").filter("_compare_").isEmpty());
}

}  // namespace
