// The index text of a library with every kind of field: written byte for byte as the plain
// dump of the list of the packs' documents, and read back to the same bytes.
#include <gtest/gtest.h>

#include "core/json/json_io.h"
#include "features/media_library/data/repositories/local_pack_repository.h"

using namespace vantelo;

namespace {

DancePack richPack(int i) {
  DancePack p;
  p.id = QStringLiteral("pack_%1").arg(1717171717171LL + i);
  // Escapes, non-ASCII text and characters outside the basic plane.
  p.title = QStringLiteral("练习 \"舞段\" \\ %1\t🎵\u0001").arg(i);
  p.videoPath = QStringLiteral("/home/dancer/Documents/vantelo/pack_videos/") + p.id + ".mp4";
  p.createdAt = DateTime::fromMicros(1717171717171000LL + i * 1000LL);
  p.updatedAt = DateTime::fromMicros(1717171717171000LL + i * 1000LL + 123456);
  p.annotations = {PracticeAnnotation(QStringLiteral("mark_1"), AnnotationKind::center, 0, 4000, QStringLiteral("C"),
                                      QStringLiteral("primary"), {QStringLiteral("A"), QStringLiteral("乙")})};
  for (int s = 0; s < 3; ++s) {
    PracticeSlot slot;
    slot.id = QStringLiteral("slot_%1").arg(s);
    slot.name = QStringLiteral("第%1段").arg(s + 1);
    slot.aMs = s * 8000;
    if (s != 1) slot.bMs = s * 8000 + 7500;
    if (s % 2 == 0) slot.speed = 0.75 + s * 1e-6;
    p.slots.append(slot);
  }
  p.trainingPlan = TrainingPlan({QStringLiteral("slot_0"), QStringLiteral("slot_2")}, 3, 5, 0.05);
  p.videoFocus = VideoFocusMap().inserted("primary", VideoFocus(0.25, 0.75, 2.0)).inserted("angle_2", VideoFocus());
  p.preparationSeconds = 3;
  p.lastSpeed = 0.8;
  p.lastPositionMs = 12345 + i;
  p.lastLoopMode = QStringLiteral("ab");
  p.muted = i % 2 == 0;
  p.mirrorDefault = true;
  p.lastSlotId = QStringLiteral("slot_0");
  p.lastFollowRecordingPath = QStringLiteral("/rec.mp4");
  p.compareVideoPath = QStringLiteral("/cmp.mp4");
  p.compareTakeId = QStringLiteral("take_1");
  p.compareOffsetSec = -0.5;
  p.compareListen = QStringLiteral("mute");
  p.coverPath = QStringLiteral("/cover.jpg");
  p.tags = {QStringLiteral("本地"), QStringLiteral("tag")};
  p.beats = PackBeats{118.5, 480, QStringLiteral("local.energy_bpm"), {}};
  for (int b = 0; b < 4; ++b) p.beats.segments.append(BeatSegment{b, b * 12.5, b * 12.5 + 12.5, b == 3});
  p.angles = {PackAngle{"angle_2", "侧面", "/side.mp4"}};
  p.activeAngleId = QStringLiteral("angle_2");
  p.progressMarks = {ProgressCell{"slot_0", 0.8, 2}, ProgressCell{"slot_2", 1.0, 1}};
  p.motionDatasetPath = QStringLiteral("/m");
  p.motionSourceHash = QStringLiteral("h");
  return p;
}

// Libraries of several sizes: large ones are encoded in parts, joined in order.
class IndexEncoding : public ::testing::TestWithParam<int> {};

TEST_P(IndexEncoding, RichLibraryIsWrittenAsThePlainDumpAndReadsBackToTheSameBytes) {
  QList<DancePack> packs;
  for (int i = 0; i < GetParam(); ++i) packs.append(richPack(i));
  // A pack with only its defaults, between the rich ones.
  DancePack plain;
  plain.id = QStringLiteral("pack_plain");
  plain.createdAt = DateTime::fromMicros(1700000000000000);
  packs.insert(packs.size() / 2, plain);

  const QByteArray bytes = LocalPackRepository::encodeIndex(packs);
  // The reference: one document of every pack, written by the JSON library's own writer.
  Json list = Json::array();
  for (const DancePack& pack : packs) list.push_back(pack.toJson());
  const std::string reference = list.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
  EXPECT_EQ(bytes.toStdString(), reference);
  EXPECT_EQ(bytes.toStdString(), dumpJson(list));

  const QList<DancePack> back = LocalPackRepository::decodeIndex(bytes);
  ASSERT_EQ(back.size(), packs.size());
  EXPECT_EQ(back, packs);
  EXPECT_EQ(LocalPackRepository::encodeIndex(back), bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IndexEncoding, ::testing::Values(0, 12, 300, 777, 1100));

TEST(IndexEncodingEmpty, AnEmptyLibraryIsAnEmptyList) {
  EXPECT_EQ(LocalPackRepository::encodeIndex({}), QByteArray("[]"));
}

}  // namespace
