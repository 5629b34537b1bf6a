// The real `vantelo` program on an X server of its own, once per render path of the player
// (VANTELO_PLAYER_RENDER=software and =opengl; under Xvfb OpenGL is a software rasterizer), with a
// generated flat blue camera picture: a 4:3 take recorded in follow mode, opened for comparison
// from the review, its offset nudged, played 10 s at 0.7×, then solo with the ghost on. The
// ghost's colour is checked in the screenshot against the picture under it: inside the take's
// place the reference is shown at 42 % under the blue take washed orange; beside the take (the
// 4:3 take is fitted inside the 16:9 reference, not stretched) the reference is untouched.
// Screenshots are kept as test artifacts.
//
// Control positions are window coordinates of the 1280 × 860 window (no window manager).

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <gtest/gtest.h>

#include "support/host_library.h"
#include "support/host_program_session.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

constexpr QPoint kCard{230, 260};
constexpr QPoint kPointerAside{700, 6};
constexpr QPoint kTabSolo{1074, 27};
constexpr QPoint kTabFollow{1230, 27};
constexpr QPoint kRecord{125, 559};
// "与参考对照" in the review after the recording.
constexpr QPoint kReviewCompare{640, 537};
// The compare offset bar and the speed control's minus button in comparison mode.
constexpr QPoint kOffsetSlider{620, 636};
constexpr QPoint kSpeedMinus{232, 754};
// A point of the control area (for the wheel), and "节拍与进阶" once it is scrolled to its end.
constexpr QPoint kControls{640, 760};
constexpr QPoint kAdvanced{107, 828};
// "实验·叠影" in the beats strip once "节拍与进阶" is open and scrolled to its end.
constexpr QPoint kGhostSwitch{652, 518};
// The take in the comparison's right half (its middle) and the bar beside it at the right edge.
constexpr QPoint kCompareTake{954, 276};
constexpr QPoint kCompareBar{1256, 276};
// The solo reference picture spans x 248–1032, y 56–496 (16:9); the 4:3 ghost inside it
// x 347–933. An area well inside the ghost, and one between the picture's edge and the ghost.
constexpr QRect kGhostArea{400, 120, 480, 320};
constexpr QRect kBesideGhost{262, 120, 70, 320};

QColor mean(const QImage& image, QRect area) {
  double r = 0, g = 0, b = 0;
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      r += c.red();
      g += c.green();
      b += c.blue();
      ++n;
    }
  }
  return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

QJsonArray takesIn(const QString& libraryRoot) {
  QFile file(QDir(libraryRoot).filePath(QStringLiteral("takes_index.json")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
  if (doc.isArray()) return doc.array();
  return doc.object().value(QStringLiteral("takes")).toArray();
}

class GhostHostE2e : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (const QString why = test::HostProgramSession::missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(session.startServer()) << "no X server could be started";
    ASSERT_TRUE(home.isValid());
    artifacts = test::binDir() + QStringLiteral("/practice_ghost_artifacts");
    QDir().mkpath(artifacts);
    const auto withLoop = [](const DancePack& imported) {
      PracticeSlot slot;
      slot.id = QStringLiteral("slot_loop");
      slot.name = QStringLiteral("叠影段");
      slot.aMs = 2000;
      slot.bMs = 6000;
      return imported.copyWith(
          {.lastLoopMode = QStringLiteral("ab"), .lastSlotId = slot.id, .slots = QList<PracticeSlot>{slot}});
    };
    const test::HostLibrary library = test::libraryWithOneVideo(home.path(), QStringLiteral("叠影舞段"), withLoop);
    libraryRoot = library.root;
    packId = library.packId;
    qputenv("VANTELO_CAMERA_INPUT", "lavfi:color=c=blue:size=640x480:rate=30");
    qputenv("VANTELO_PLAYER_RENDER", GetParam());
  }
  void TearDown() override {
    qunsetenv("VANTELO_CAMERA_INPUT");
    qunsetenv("VANTELO_PLAYER_RENDER");
  }

  void click(QPoint at, int settleMs = 400) {
    session.x.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
    session.x.xdotool(
        {QStringLiteral("mousemove"), QString::number(kPointerAside.x()), QString::number(kPointerAside.y())});
    QTest::qWait(settleMs);
  }
  void key(const QString& name, int settleMs = 200) {
    session.x.xdotool({QStringLiteral("key"), name});
    QTest::qWait(settleMs);
  }
  // The control area scrolled to its end.
  void scrollControls() {
    for (int i = 0; i < 15; ++i)
      session.x.xdotool({QStringLiteral("mousemove"), QString::number(kControls.x()), QString::number(kControls.y()),
                         QStringLiteral("click"), QStringLiteral("5")});
    QTest::qWait(500);
  }
  QString name(const char* step) const {
    return artifacts + '/' + QString::fromLatin1(GetParam()) + '_' + QString::fromLatin1(step) + ".png";
  }
  QImage shot(const char* step) {
    session.saveScreenshot(name(step));
    return QImage(name(step));
  }

  QTemporaryDir home;
  QString artifacts;
  QString libraryRoot;
  QString packId;
  test::HostProgramSession session;
};

TEST_P(GhostHostE2e, ATakeComparedThenLaidOverTheReferenceAsAGhost) {
  ASSERT_TRUE(session.startProgram(home.path())) << "no window appeared";
  click(kCard, 2500);
  click(kTabFollow, 3500);
  click(kRecord, 1500);
  const bool stored = QTest::qWaitFor([&] { return !takesIn(libraryRoot).isEmpty(); }, 20000);
  QTest::qWait(1500);
  shot("01_review");
  ASSERT_TRUE(stored) << "no take in takes_index.json";
  click(kReviewCompare, 3000);
  const QImage compare = shot("02_compare");
  click(kOffsetSlider, 300);
  key(QStringLiteral("Right"));
  key(QStringLiteral("Right"));
  // The nudge is written into the take (0.1 s a step).
  const bool nudged = QTest::qWaitFor(
      [&] {
        const QJsonArray takes = takesIn(libraryRoot);
        return !takes.isEmpty() &&
               std::abs(takes.first().toObject().value(QStringLiteral("manualOffsetSec")).toDouble() - 0.2) < 1e-9;
      },
      5000);
  EXPECT_TRUE(nudged) << "the take's offset is not +0.2 s";
  for (int i = 0; i < 6; ++i) click(kSpeedMinus, 500);
  key(QStringLiteral("space"), 10000);
  shot("03_compare_playing");
  key(QStringLiteral("space"), 800);
  click(kTabSolo, 2000);
  scrollControls();
  shot("04_solo_scrolled");
  click(kAdvanced, 800);
  scrollControls();
  const QImage before = shot("05_solo_before_ghost");
  click(kGhostSwitch, 3000);
  const QImage after = shot("06_solo_ghost");
  ASSERT_FALSE(compare.isNull() || before.isNull() || after.isNull()) << "a screenshot failed";

  // The 4:3 take on the right of the comparison is fitted (bars beside it), not stretched.
  const QColor take = mean(compare, QRect(kCompareTake - QPoint(20, 20), QSize(40, 40)));
  EXPECT_GT(take.blue(), 180) << take.name().toStdString();
  EXPECT_LT(take.red(), 90) << take.name().toStdString();
  const QColor bar = mean(compare, QRect(kCompareBar - QPoint(3, 20), QSize(6, 40)));
  EXPECT_LT(bar.blue(), 60) << "the take reaches the right edge: " << bar.name().toStdString();

  // Over the reference: what lies over 42 % of the picture is 58 % of the take washed orange.
  const auto residual = [&](QRect area) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 3) {
      for (int x = area.left(); x <= area.right(); x += 3) {
        const QColor a = after.pixelColor(x, y), p = before.pixelColor(x, y);
        r += a.red() - 0.42 * p.red();
        g += a.green() - 0.42 * p.green();
        b += a.blue() - 0.42 * p.blue();
        ++n;
      }
    }
    return std::array<double, 3>{r / n, g / n, b / n};
  };
  const double tint = 0x22 / 255.0;
  const std::array<double, 3> expected{0.58 * ((1 - tint) * take.red() + tint * 0xFF),
                                       0.58 * ((1 - tint) * take.green() + tint * 0x6B),
                                       0.58 * ((1 - tint) * take.blue())};
  const std::array<double, 3> over = residual(kGhostArea);
  for (int channel = 0; channel < 3; ++channel)
    EXPECT_NEAR(over[channel], expected[channel], 12.0) << "channel " << channel << " of the ghost";
  // Without the wash the red would be 0.58 × the take's own red: the orange is there.
  EXPECT_GT(over[0] - 0.58 * (1 - tint) * take.red(), 10.0);
  // Beside the take, inside the reference picture, nothing is laid over it.
  int changed = 0, all = 0;
  for (int y = kBesideGhost.top(); y <= kBesideGhost.bottom(); y += 3) {
    for (int x = kBesideGhost.left(); x <= kBesideGhost.right(); x += 3) {
      const QColor a = after.pixelColor(x, y), p = before.pixelColor(x, y);
      ++all;
      if (std::abs(a.red() - p.red()) + std::abs(a.green() - p.green()) + std::abs(a.blue() - p.blue()) > 30) ++changed;
    }
  }
  EXPECT_LT(changed, all / 20) << "the ghost reaches beyond its 4:3 place";
}

INSTANTIATE_TEST_SUITE_P(RenderPaths, GhostHostE2e, ::testing::Values("software", "opengl"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
