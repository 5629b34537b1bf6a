// A library card draws its own cover, texts and frame: what it draws, where, and its tooltips.
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

#include "features/media_library/presentation/widgets/pack_cover.h"
#include "features/media_library/presentation/widgets/pack_tile.h"
#include "shell_fixture.h"
#include "ui/theme/vantelo_colors.h"

namespace vantelo {
namespace {

using test::waitUntil;

constexpr QRgb kPicture = 0xFFD03020;

QString writePicture(const QTemporaryDir& dir, const QSize& size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(kPicture);
  const QString path = dir.filePath(QStringLiteral("cover_%1x%2.png").arg(size.width()).arg(size.height()));
  EXPECT_TRUE(image.save(path));
  return path;
}

// The cover drawn into an image of the box's size, as the card draws it.
QImage drawn(const PackCover& cover, const QSize& box) {
  QImage image(box, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  PackCover::paintBox(p, QRectF(QPointF(0, 0), box));
  cover.paint(p, QRect(QPoint(0, 0), box));
  return image;
}

bool isPicture(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == (kPicture & 0xFFFFFF); }

struct CoverCase {
  const char* name;
  QSize picture;
  QSize box;
  QRect fitted;  // where the whole picture lands inside the box
};

class PackCoverDrawing : public ::testing::TestWithParam<CoverCase> {};

TEST_P(PackCoverDrawing, ThePictureIsWholeCentredAndUncroppedBeforeAndAfterAResize) {
  const CoverCase c = GetParam();
  QTemporaryDir dir;
  PackCover cover;
  cover.setCover(writePicture(dir, c.picture), QStringLiteral("本地"));
  // Nothing is decoded before the card told its size.
  QTest::qWait(20);
  EXPECT_FALSE(cover.showsPicture());
  cover.setBox(QSize(300, 200), 1.0);
  ASSERT_TRUE(waitUntil([&] { return cover.showsPicture(); }));
  EXPECT_TRUE(cover.placeholderText().isEmpty());

  QSignalSpy changed(&cover, &PackCover::pictureChanged);
  cover.setBox(c.box, 1.0);
  // Drawn at once for the new size (scaled while drawing), then again once scaled for it.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "right after the resize" : "scaled for the new size");
    const QImage image = drawn(cover, c.box);
    const QRect f = c.fitted;
    EXPECT_TRUE(isPicture(image, f.center().x(), f.center().y()));
    EXPECT_TRUE(isPicture(image, f.left() + 1, f.top() + 1));
    EXPECT_TRUE(isPicture(image, f.right() - 1, f.bottom() - 1));
    // Just outside the picture: the near-black box.
    if (f.left() > 2) {
      EXPECT_FALSE(isPicture(image, f.left() - 2, f.center().y()));
    }
    if (f.top() > 2) {
      EXPECT_FALSE(isPicture(image, f.center().x(), f.top() - 2));
    }
    if (pass == 0) {
      ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PackCoverDrawing,
    ::testing::Values(
        // A wide picture in a wide box: full height, bars left and right.
        CoverCase{"wide_in_wide", QSize(640, 360), QSize(378, 153),
                  QRect(  // area 376 × 151 at (1, 1)
                      1 + (376 - 268) / 2, 1, 268, 151)},
        // A square picture in a wide box.
        CoverCase{"square_in_wide", QSize(200, 200), QSize(202, 102), QRect(1 + (200 - 100) / 2, 1, 100, 100)},
        // A wide picture in a tall box: full width, bars above and below.
        CoverCase{"wide_in_tall", QSize(400, 200), QSize(102, 202), QRect(1, 1 + (200 - 50) / 2, 100, 50)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackCoverDrawing, WithoutAPictureThePlaceholderTextIsShownAndAMissingFileKeepsIt) {
  QTemporaryDir dir;
  PackCover cover;
  cover.setBox(QSize(200, 120), 1.0);
  cover.setCover(QString(), QStringLiteral("恰恰 · 基础"));
  EXPECT_FALSE(cover.showsPicture());
  EXPECT_EQ(cover.placeholderText(), QStringLiteral("恰恰 · 基础"));
  cover.setCover(dir.filePath(QStringLiteral("gone.jpg")), QStringLiteral("暂无封面"));
  QTest::qWait(20);
  EXPECT_FALSE(cover.showsPicture());
  EXPECT_EQ(cover.placeholderText(), QStringLiteral("暂无封面"));
  // The placeholder draws something light on the near-black box (the icon and the text).
  const QImage image = drawn(cover, QSize(200, 120));
  int light = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) light += qGray(image.pixel(x, y)) > 150;
  }
  EXPECT_GT(light, 50);
}

DancePack packTitled(const QString& title, const QString& video) {
  DancePack pack;
  pack.id = QStringLiteral("pack_1");
  pack.title = title;
  pack.videoPath = video;
  pack.tags = {QStringLiteral("本地")};
  return pack;
}

TEST(PackCard, TellsTheFullTitleAndStatusAsTooltipsAndPlacesItsMenuButtonInTheTitleRow) {
  QTemporaryDir dir;
  const QString video = dir.filePath(QStringLiteral("video.mp4"));
  QFile file(video);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QWidget window;
  window.resize(500, 400);
  const QString title = QStringLiteral("一个很长很长的名字，长到卡片上放不下，只好用省略号截断它");
  auto* tile = new PackTile(nullptr, packTitled(title, video), {}, &window);
  tile->placeAt(QRect(10, 10, 300, 250));
  window.show();
  ASSERT_TRUE(waitUntil([&] { return tile->isVisible(); }));

  const PackTile::Parts at = tile->parts();
  EXPECT_EQ(tile->menuButton()->geometry(), at.menuButton);
  EXPECT_EQ(at.title.top(), at.menuButton.top());
  EXPECT_LT(at.title.right(), at.menuButton.left());
  EXPECT_LT(at.cover.bottom(), at.title.top());
  EXPECT_LT(at.title.bottom(), at.status.top());
  EXPECT_LT(at.status.right(), at.action.left());
  EXPECT_LE(at.action.right(), tile->width() - 12);

  EXPECT_EQ(tile->toolTipAt(at.title.center()), title);
  EXPECT_EQ(tile->toolTipAt(at.status.center()), QStringLiteral("已添加 · 可以开始练习"));
  EXPECT_EQ(tile->toolTipAt(at.cover.center()), QString());
  // A hover over the title brings the tooltip up.
  QHelpEvent help(QEvent::ToolTip, at.title.center(), tile->mapToGlobal(at.title.center()));
  QCoreApplication::sendEvent(tile, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), title);
  QToolTip::hideText();
}

TEST(PackCard, DrawsItsFrameAndSaysAMissingVideoInTheWarningColour) {
  QTemporaryDir dir;
  QWidget window;
  window.resize(500, 400);
  auto* tile = new PackTile(nullptr, packTitled(QStringLiteral("不见了"), dir.filePath(QStringLiteral("moved.mp4"))),
                            {}, &window);
  tile->placeAt(QRect(10, 10, 300, 250));
  window.show();
  ASSERT_TRUE(waitUntil([&] { return tile->isVisible(); }));
  ASSERT_EQ(tile->state(), PackCardState::missingVideo);
  const QImage image = tile->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const PackTile::Parts at = tile->parts();
  // The card's surface beside the title row, the cover's near-black box above it.
  EXPECT_EQ(image.pixel(6, at.title.center().y()) & 0xFFFFFF, colors::surface & 0xFFFFFF);
  EXPECT_EQ(image.pixel(at.cover.left() + 3, at.cover.center().y()) & 0xFFFFFF, colors::coverBackground & 0xFFFFFF);
  auto countColour = [&](const QRect& area, QRgb colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    }
    return n;
  };
  EXPECT_GT(countColour(at.status, colors::error), 10);
  EXPECT_GT(countColour(at.action, colors::accent), 10);
  EXPECT_GT(countColour(at.title, colors::ink), 10);
}

}  // namespace
}  // namespace vantelo
