// The real application in a real window, on an X server of its own: import a generated video
// through the real file dialog, see its card with a real cover, rename it, export a backup
// through the real save dialog, and restore it into a second, fresh home folder. Screenshots of
// each screen are saved as test artifacts, and the theme's colours are checked on them.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/x_driver.h"

using namespace vantelo::e2e;

namespace {

// The theme's colours, as they must reach the screen.
constexpr QRgb kPage = 0xD4D8DF;     // page background
constexpr QRgb kInk = 0x202632;      // filled buttons
constexpr QRgb kSurface = 0xE3E7ED;  // cards, panels and dialogs
constexpr QRgb kHighest = 0xC8CED8;  // the dialog's action bar
constexpr QRgb kAccent = 0x244D7A;   // filled buttons inside a dialog's action bar
constexpr QRgb kCover = 0x14171C;    // behind a cover picture

QString artifacts() {
  const QString dir = qEnvironmentVariable("VANTELO_E2E_ARTIFACTS", QDir::tempPath() + "/vantelo-e2e-artifacts");
  QDir().mkpath(dir);
  return dir;
}

// The packs of a home folder's library, as stored.
nlohmann::json packsOf(const QString& home) {
  QFile f(home + "/Documents/vantelo/packs_index.json");
  if (!f.open(QIODevice::ReadOnly)) return nlohmann::json::array();
  const auto parsed = nlohmann::json::parse(f.readAll().toStdString(), nullptr, false);
  if (parsed.is_array()) return parsed;
  if (parsed.is_object() && parsed.contains("packs") && parsed["packs"].is_array()) return parsed["packs"];
  return nlohmann::json::array();
}

QString text(const nlohmann::json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// One screenshot of the application's window; positions are window coordinates.
struct Shot {
  QImage image;
  QRgb at(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }
  // Filled areas of `colour`: connected boxes whose inner left and right edges have that colour
  // too (a focus ring or a border line of the colour is not a fill).
  std::vector<QRect> boxes(QRgb colour, int minWidth, int minHeight = 12) const {
    auto found = solidBoxes(image, image.rect(), colour, minWidth, minHeight);
    std::erase_if(found, [&](const QRect& b) {
      return at(b.left() + 4, b.center().y()) != (colour & 0xFFFFFF) ||
             at(b.right() - 4, b.center().y()) != (colour & 0xFFFFFF);
    });
    std::sort(found.begin(), found.end(), [](const QRect& a, const QRect& b) {
      return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    return found;
  }
  std::optional<QRect> widest(QRgb colour, int minWidth, int minHeight = 12) const {
    auto found = boxes(colour, minWidth, minHeight);
    if (found.empty()) return std::nullopt;
    return *std::max_element(found.begin(), found.end(),
                             [](const QRect& a, const QRect& b) { return a.width() < b.width(); });
  }
};

std::string hex(QRgb c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')).toStdString(); }

class Session {
 public:
  Session(const XServer& x, const QString& program, const QString& home) : x(x), app(x, program, home) {}

  Shot shoot(const QString& name = {}) const {
    const QImage screen = x.grabScreen();
    Shot shot{screen.isNull() ? QImage() : screen.copy(app.geometry())};
    if (!name.isEmpty() && !shot.image.isNull()) shot.image.save(artifacts() + "/" + name + ".png");
    return shot;
  }

  // Screenshots until `done` accepts one; the accepted one is kept under `name`.
  std::optional<Shot> waitFor(const QString& name, const std::function<bool(const Shot&)>& done,
                              int timeoutMs = 30000) const {
    Shot shot;
    if (!poll(
            [&] {
              shot = shoot();
              return !shot.image.isNull() && done(shot);
            },
            timeoutMs)) {
      shoot(name + "_timeout");
      return std::nullopt;
    }
    shot.image.save(artifacts() + "/" + name + ".png");
    return shot;
  }

  // A click at a window position; the pointer then rests on the middle of the window's top edge,
  // where nothing reacts to hovering, so no control shows its hover colour in the next picture.
  void tap(QPoint at, int button = 1) const {
    x.click(app.geometry().topLeft() + at, button);
    park();
  }
  void park() const {
    x.xdotool({"mousemove", QString::number(app.geometry().center().x()), QString::number(app.geometry().top() + 4)});
    QThread::msleep(100);
  }

  // Taps `at`, which opens a file dialog, and answers the dialog with a path typed into its
  // name field.
  bool answerDialog(QPoint at, const QString& path) const {
    const QStringList before = app.windows();
    tap(at);
    const auto dialog = app.waitForDialog(before);
    if (!dialog) return false;
    x.key("ctrl+a");
    x.typeText(path);
    x.key("Return");
    auto open = [&] { return app.windows().contains(*dialog); };
    // A completion list may take the first Return; a second one then accepts the dialog.
    if (!poll([&] { return !open(); }, 3000)) x.key("Return");
    const bool closed = poll([&] { return !open(); }, 10000);
    if (!closed) shoot("dialog_still_open");
    x.focusWindow(app.windowId());
    park();
    return closed;
  }

  const XServer& x;
  AppProcess app;
};

bool makeVideo(const QString& path) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-y",
                          "-loglevel",
                          "error",
                          "-f",
                          "lavfi",
                          "-i",
                          "testsrc=size=640x360:rate=25",
                          "-f",
                          "lavfi",
                          "-i",
                          "sine=frequency=440:sample_rate=44100",
                          "-t",
                          "2",
                          "-c:v",
                          "libx264",
                          "-preset",
                          "ultrafast",
                          "-g",
                          "25",
                          "-pix_fmt",
                          "yuv420p",
                          "-c:a",
                          "aac",
                          "-shortest",
                          path});
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && QFileInfo(path).size() > 0;
}

// The settings page: its cards (surface boxes at least 600 wide), top to bottom. The playback
// cache card inside the storage card is one of them.
std::vector<QRect> settingsCards(const Shot& shot) { return shot.boxes(kSurface, 600, 40); }

// From the library: the settings button, then the backup row (the first row of the storage card,
// the second card). Answers the backup page's export button (its only dark button).
std::optional<QRect> openBackupPage(const Session& s, const QString& settingsShot, const QString& backupShot) {
  const QRect window = s.app.geometry();
  s.tap(QPoint(window.width() - 16 - 24, 32));
  const auto settings = s.waitFor(settingsShot, [](const Shot& shot) { return settingsCards(shot).size() >= 4; });
  if (!settings) return std::nullopt;
  const QRect storage = settingsCards(*settings)[1];
  s.tap(QPoint(storage.center().x(), storage.top() + 70));
  const auto backup = s.waitFor(backupShot, [](const Shot& shot) {
    return shot.boxes(kInk, 100, 30).size() == 1 && shot.boxes(kSurface, 600, 40).empty();
  });
  if (!backup) return std::nullopt;
  return backup->boxes(kInk, 100, 30).front();
}

}  // namespace

TEST(EndToEnd, ImportRenameExportAndRestoreInARealWindow) {
  const QString program = qEnvironmentVariable("VANTELO_E2E_APP");
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
  XServer x;
  ASSERT_TRUE(x.start()) << "no private X server (Xvfb) or no xdotool";

  QTemporaryDir homes;
  const QString home1 = homes.path() + "/home1";
  const QString home2 = homes.path() + "/home2";
  QDir().mkpath(home1 + "/videos");
  QDir().mkpath(home2);
  const QString video = home1 + "/videos/salsa_demo.mp4";
  ASSERT_TRUE(makeVideo(video));
  const QString backup = home1 + "/salsa.vantelobackup";

  {
    Session s(x, program, home1);
    ASSERT_TRUE(s.app.start()) << s.app.output().toStdString();
    const QRect window = s.app.geometry();
    EXPECT_GE(window.width(), 1280);
    EXPECT_GE(window.height(), 800);
    EXPECT_EQ(x.xdotool({"getwindowname", s.app.windowId()}).value_or(QString()), "Vantelo");

    // First use: the panel with its one dark button, "选择练习视频", on the page background.
    const auto firstUse = s.waitFor("first_use",
                                    [](const Shot& shot) { return shot.boxes(kInk, 120, 30).size() == 1; });
    ASSERT_TRUE(firstUse);
    EXPECT_EQ(hex(firstUse->at(6, 100)), hex(kPage));
    EXPECT_EQ(hex(firstUse->at(window.width() - 6, window.height() - 6)), hex(kPage));
    const QRect hero = firstUse->boxes(kInk, 120, 30).front();
    EXPECT_GE(hero.height(), 44 - 4) << "filled buttons are at least 44 high";
    EXPECT_EQ(hex(firstUse->at(hero.left() + 4, hero.center().y())), hex(kInk));
    // The top bar's bottom border (a fine line, darker than the page) sits near 64 px.
    bool border = false;
    for (int y = 56; y < 72; ++y)
      border = border || (firstUse->at(6, y) != kPage && qGray(firstUse->at(6, y)) < qGray(kPage));
    EXPECT_TRUE(border) << "the top bar has no bottom line";
    s.tap(hero.center());

    // The import screen: choose the video through the real file dialog.
    const auto import = s.waitFor("import", [&](const Shot& shot) {
      const auto dark = shot.boxes(kInk, 60, 30);
      return dark.size() == 1 && dark.front() != hero && !shot.boxes(kSurface, 600, 100).empty();
    });
    ASSERT_TRUE(import) << "no import screen";
    ASSERT_TRUE(s.answerDialog(import->boxes(kInk, 60, 30).front().center(), video))
        << "the open dialog did not take the path";
    const auto chosen = s.waitFor("import_chosen", [](const Shot& shot) { return !shot.boxes(kInk, 400, 30).empty(); });
    ASSERT_TRUE(chosen) << "the file dialog did not hand the video over";
    s.tap(chosen->boxes(kInk, 400, 30).front().center());

    // The pack is in the library with a real cover made by the host.
    ASSERT_TRUE(poll(
        [&] {
          const auto packs = packsOf(home1);
          return packs.size() == 1 && !text(packs[0]["coverPath"]).isEmpty();
        },
        60000))
        << "no pack with a cover in the index";
    const nlohmann::json pack = packsOf(home1)[0];
    EXPECT_EQ(text(pack["title"]), "salsa_demo") << "the name filled in from the file name";
    EXPECT_EQ(QImageReader(text(pack["coverPath"])).format(), QByteArray("jpeg"));

    // The practice screen opened for the new pack; Escape leads back to the library, where the
    // card shows the cover picture.
    QThread::msleep(1500);
    s.shoot("practice_after_import");
    const auto library = s.waitFor(
        "library",
        [&](const Shot& shot) {
          const bool shown = !shot.boxes(kCover, 20, 60).empty() && !shot.boxes(kInk, 100, 30).empty();
          if (!shown) x.key("Escape");
          return shown;
        },
        60000);
    ASSERT_TRUE(library) << "the library with its card did not come back";
    QRect coverBox;
    for (const QRect& b : library->boxes(kCover, 20, 60)) coverBox = coverBox.united(b);
    const QPoint coverCentre = coverBox.center();
    EXPECT_NE(hex(library->at(coverCentre.x(), coverCentre.y())), hex(kCover)) << "the cover shows no picture";
    EXPECT_EQ(hex(library->at(6, 100)), hex(kPage));
    const auto cards = library->boxes(kSurface, 300, 200);
    ASSERT_EQ(cards.size(), 1u) << "one card";
    EXPECT_TRUE(cards.front().contains(coverBox)) << "the cover lies inside its card";
    EXPECT_NEAR(cards.front().height(), 250, 6) << "card height";
    EXPECT_LE(cards.front().width(), 402) << "card width";
    EXPECT_NEAR(cards.front().left(), 40, 3) << "side margin of a wide window";
    const QRect addButton = library->boxes(kInk, 100, 30).front();
    EXPECT_NEAR(addButton.right(), window.width() - 40, 3) << "the header keeps the grid's margins";

    // Rename through the card menu (right click), with blanks around the new name.
    s.tap(coverCentre, 3);
    const auto menu = s.waitFor("card_menu", [](const Shot& shot) { return !shot.boxes(kSurface, 600, 150).empty(); });
    ASSERT_TRUE(menu) << "no card menu";
    const QRect panel = menu->boxes(kSurface, 600, 150).front();
    EXPECT_LE(panel.width(), 722) << "a panel is at most 720 wide";
    s.tap(QPoint(panel.left() + 120, panel.top() + 12 + 26));  // the first row, "重命名"
    const auto rename = s.waitFor("rename_dialog",
                                  [](const Shot& shot) { return !shot.boxes(kAccent, 40, 30).empty(); });
    ASSERT_TRUE(rename) << "no rename dialog";
    const QRect save = rename->boxes(kAccent, 40, 30).front();
    const auto bar = rename->widest(kHighest, 300, 40);
    ASSERT_TRUE(bar) << "the dialog's action bar";
    EXPECT_TRUE(bar->contains(save.center())) << "the accent button sits on the darker action bar";
    EXPECT_LE(bar->width(), 522) << "dialogs are 520 wide";
    x.key("ctrl+a");
    x.typeText("  Renamed Salsa  ");
    x.key("Return");
    ASSERT_TRUE(poll([&] {
      const auto packs = packsOf(home1);
      return packs.size() == 1 && text(packs[0]["title"]) == "Renamed Salsa";
    })) << "rename did not reach the index (trimmed)";
    ASSERT_TRUE(s.waitFor("library_renamed", [](const Shot& shot) { return shot.boxes(kAccent, 40, 30).empty(); }));

    // Settings, then the backup page; export and save through the real save dialog.
    const auto exportButton = openBackupPage(s, "settings", "backup");
    ASSERT_TRUE(exportButton) << "no backup page";
    {
      const Shot settings{QImage(artifacts() + "/settings.png").convertToFormat(QImage::Format_RGB32)};
      const auto cards = settingsCards(settings);
      ASSERT_GE(cards.size(), 4u);
      EXPECT_LE(cards.front().width(), 882) << "the settings list is at most 880 wide";
      EXPECT_NEAR(cards.front().center().x(), window.width() / 2, 8) << "and centred";
      EXPECT_EQ(hex(settings.at(cards.front().left() + 6, cards.front().center().y())), hex(kSurface));
    }
    ASSERT_TRUE(s.answerDialog(exportButton->center(), backup)) << "no save dialog for the backup";
    ASSERT_TRUE(poll([&] { return QFileInfo(backup).size() > 0; }, 60000)) << "no backup was saved";
    // The status line ("备份已保存…") appears under the buttons: text on the page background.
    ASSERT_TRUE(s.waitFor("backup_saved", [&](const Shot& shot) {
      const int y0 = exportButton->bottom() + 12 + 46 + 6;
      int dark = 0;
      for (int y = y0; y < y0 + 30 && y < shot.image.height(); ++y)
        for (int xx = exportButton->left(); xx < exportButton->left() + 300; ++xx) dark += qGray(shot.at(xx, y)) < 120;
      return dark > 40;
    })) << "no status line after the save";
    const int code = s.app.quit();
    EXPECT_EQ(code, 0) << s.app.output().toStdString();
  }

  {
    Session s(x, program, home2);
    ASSERT_TRUE(s.app.start()) << s.app.output().toStdString();
    ASSERT_TRUE(s.waitFor("second_home", [](const Shot& shot) { return shot.boxes(kInk, 120, 30).size() == 1; }));
    const auto exportButton = openBackupPage(s, "settings_second_home", "backup_second_home");
    ASSERT_TRUE(exportButton) << "no backup page";
    // "选择备份并预览" sits 12 below the export button.
    ASSERT_TRUE(s.answerDialog(QPoint(exportButton->left() + 60, exportButton->bottom() + 12 + 22), backup))
        << "no open dialog for the backup";
    // The preview: its restore button is the second dark button of the page, below the first.
    const auto preview = s.waitFor(
        "backup_preview", [](const Shot& shot) { return shot.boxes(kInk, 100, 30).size() == 2; }, 60000);
    ASSERT_TRUE(preview) << "no restore preview";
    const QRect restoreButton = preview->boxes(kInk, 100, 30).back();
    EXPECT_GT(restoreButton.top(), exportButton->bottom() + 60);
    s.tap(restoreButton.center());
    const auto confirm = s.waitFor("restore_confirm",
                                   [](const Shot& shot) { return !shot.boxes(kAccent, 40, 30).empty(); });
    ASSERT_TRUE(confirm) << "no restore confirmation";
    s.tap(confirm->boxes(kAccent, 40, 30).front().center());
    ASSERT_TRUE(poll(
        [&] {
          const auto packs = packsOf(home2);
          return packs.size() == 1 && text(packs[0]["title"]) == "Renamed Salsa";
        },
        60000))
        << "the restore did not reach the second library";
    // Done: the preview and its button are gone again.
    ASSERT_TRUE(s.waitFor(
        "restored",
        [](const Shot& shot) { return shot.boxes(kInk, 100, 30).size() == 1 && shot.boxes(kAccent, 40, 30).empty(); },
        60000));
    // Back in the library (Escape twice), the restored card with its cover, and the header with
    // the margins of the grid although the library filled while the backup page covered it.
    const auto restoredLibrary = s.waitFor("restored_library", [&](const Shot& shot) {
      const bool shown = !shot.boxes(kCover, 20, 60).empty();
      if (!shown) x.key("Escape");
      return shown;
    });
    ASSERT_TRUE(restoredLibrary);
    ASSERT_FALSE(restoredLibrary->boxes(kInk, 100, 30).empty());
    EXPECT_NEAR(restoredLibrary->boxes(kInk, 100, 30).front().right(), s.app.geometry().width() - 40, 3);
    EXPECT_NEAR(restoredLibrary->boxes(kSurface, 300, 200).front().left(), 40, 3);

    // A rename confirmed right before quitting still reaches the index: the program ends only
    // once its pending writes are done.
    QRect restoredCover;
    for (const QRect& b : restoredLibrary->boxes(kCover, 20, 60)) restoredCover = restoredCover.united(b);
    s.tap(restoredCover.center(), 3);
    const auto menu = s.waitFor("card_menu_second_home",
                                [](const Shot& shot) { return !shot.boxes(kSurface, 600, 150).empty(); });
    ASSERT_TRUE(menu) << "no card menu";
    const QRect panel = menu->boxes(kSurface, 600, 150).front();
    s.tap(QPoint(panel.left() + 120, panel.top() + 12 + 26));
    ASSERT_TRUE(s.waitFor("rename_second_home", [](const Shot& shot) { return !shot.boxes(kAccent, 40, 30).empty(); }));
    x.key("ctrl+a");
    x.typeText("Salsa at home");
    // Confirm and quit in one go: the two keys arrive 60 ms apart.
    x.key("Return ctrl+q");
    const int code = s.app.waitForExit();
    EXPECT_EQ(code, 0) << s.app.output().toStdString();
    const auto packs = packsOf(home2);
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(text(packs[0]["title"]), "Salsa at home") << "the last rename was lost at exit";
  }
  const nlohmann::json restored = packsOf(home2)[0];
  const QString restoredVideo = text(restored["videoPath"]);
  EXPECT_TRUE(QFileInfo::exists(restoredVideo)) << restoredVideo.toStdString();
  EXPECT_TRUE(restoredVideo.startsWith(home2)) << restoredVideo.toStdString();
  EXPECT_EQ(QFileInfo(restoredVideo).size(), QFileInfo(video).size());
}
