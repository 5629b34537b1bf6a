// Many pack writes in flight at once, as the practice screen makes them (periodic progress
// writes, a final write nobody waits for, then the owner's own write before it lets the
// repository go): index writes are queued in the order of the calls, so awaiting the last one
// means every earlier one has finished, and the repository can be destroyed right after it.

#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "pack_repository_fixture.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// A write nobody waits for, as a screen makes its final one; counts itself when it finishes.
QCoro::Task<void> writeDetached(LocalPackRepository* repository, DancePack pack, std::shared_ptr<int> finished) {
  co_await repository->upsert(std::move(pack));
  ++*finished;
}

class PackRepositoryOverlap : public PackRepositoryTest {
 protected:
  // Starts `count` upserts and renames of `pack` without waiting for any of them.
  void startWrites(const DancePack& pack, int count) {
    for (int i = 0; i < count; ++i) {
      if (i % 3 == 2) {
        renames.push_back(repo->rename(pack.id, QStringLiteral("标题 %1").arg(i)));
      } else {
        upserts.push_back(repo->upsert(pack.copyWith({.lastPositionMs = i})));
      }
    }
  }
  int unfinished() const {
    int count = 0;
    for (const auto& task : upserts) count += task.isReady() ? 0 : 1;
    for (const auto& task : renames) count += task.isReady() ? 0 : 1;
    return count;
  }

  std::vector<QCoro::Task<void>> upserts;
  std::vector<QCoro::Task<std::optional<DancePack>>> renames;
};

TEST_F(PackRepositoryOverlap, AwaitingTheLastWriteFinishesEveryEarlierOne) {
  await(repo->load());
  const DancePack pack = imported("a.mp4", "a");
  const DancePack other = imported("b.mp4", "b");
  for (int round = 0; round < 10; ++round) {
    startWrites(pack, 60);
    await(repo->upsert(other.copyWith({.lastPositionMs = 1000 + round})));
    ASSERT_EQ(unfinished(), 0) << "round " << round;
    // The file holds the list as the last write saw it: every change made before it.
    EXPECT_EQ(stored(), repo->packs());
    EXPECT_EQ(repo->byId(pack.id)->lastPositionMs, 58);
    EXPECT_EQ(repo->byId(pack.id)->title, QStringLiteral("标题 59"));
    upserts.clear();
    renames.clear();
  }
}

TEST_F(PackRepositoryOverlap, TheRepositoryCanGoRightAfterItsLastAwaitedWrite) {
  for (int round = 0; round < 10; ++round) {
    await(repo->load());
    const DancePack pack = round == 0 ? imported("a.mp4", "a") : repo->packs().first();
    auto finished = std::make_shared<int>(0);
    for (int i = 0; i < 30; ++i) writeDetached(repo.get(), pack.copyWith({.lastPositionMs = i}), finished);
    const DancePack last = pack.copyWith({.lastPositionMs = 5000 + round});
    await(repo->upsert(last));
    EXPECT_EQ(*finished, 30) << "round " << round;
    const QList<DancePack> expected = repo->packs();
    spy.reset();
    repo.reset();
    // Anything still running would now touch the destroyed repository (ASan reports it).
    QTest::qWait(50);
    EXPECT_EQ(*finished, 30) << "round " << round;
    recreate();
    await(repo->load());
    EXPECT_EQ(repo->packs(), expected) << "round " << round;
    EXPECT_EQ(repo->packs().first().lastPositionMs, 5000 + round);
  }
}

}  // namespace
