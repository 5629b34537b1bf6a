/*
 * Checks the fake player that other playback tests rely on: a shared call log, failures on request
 * and simulated state.
 */
#include "support/fake_media_player.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vantelo::test {
namespace {

TEST(FakeMediaPlayer, RecordsCallsInOrderAcrossPlayersAndFailsOnRequest) {
  auto log = std::make_shared<FakeCallLog>();
  FakeMediaPlayer a(QStringLiteral("a"), log);
  FakeMediaPlayer b(QStringLiteral("b"), log);
  b.failing << QStringLiteral("play");
  await(a.seek(std::chrono::milliseconds(1500)));
  await(a.play());
  EXPECT_THROW(await(b.play()), StateError);
  // The seek to 1500 ms is logged in microseconds, and the failing play is logged too.
  EXPECT_EQ(log->calls, (QStringList{"a.seek:1500000", "a.play", "b.play"}));
  EXPECT_TRUE(a.isPlaying());
  EXPECT_FALSE(b.isPlaying());
  EXPECT_EQ(a.position(), std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace vantelo::test
