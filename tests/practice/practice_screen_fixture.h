#pragma once

// The practice workspace with a fake primary player, an in-memory pack store standing in for the
// pack repository, a fake video picker, a channel registry and a hand-moved clock: by default the
// controller alone (no widget), with `withScreen` the practice screen on the offscreen platform.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "support/manual_practice_clock.h"
#include "support/fake_media_player.h"
#include "ui/widgets/navigator.h"

namespace vantelo::test {

// A primary player that can report a frame rate.
class FakePrimaryPlayer : public FakeMediaPlayer {
 public:
  using FakeMediaPlayer::FakeMediaPlayer;
  std::optional<double> fps;
  std::optional<double> frameRate() const override { return fps; }
  // Moves the position as a playing player would, with a tick.
  void playTo(qint64 ms) {
    positionValue = std::chrono::milliseconds(ms);
    tick();
  }
};

struct MemoryPackStore {
  QHash<QString, DancePack> packs;
  int upserts = 0;
  bool failWrites = false;
  std::optional<QString> relocateTo;  // a path relocateMainVideo sets as the new video

  std::optional<DancePack> byId(const QString& id) const {
    auto it = packs.constFind(id);
    if (it == packs.constEnd()) return std::nullopt;
    return *it;
  }
};

inline QCoro::Task<void> storeUpsert(MemoryPackStore* store, DancePack pack) {
  ++store->upserts;
  if (store->failWrites) throw FileSystemError(QStringLiteral("disk full"));
  store->packs.insert(pack.id, pack);
  co_return;
}

inline QCoro::Task<DancePack> storeRelocate(MemoryPackStore* store, QString id, QString path) {
  DancePack pack = store->packs.value(id);
  pack = pack.copyWith({.videoPath = path});
  store->packs.insert(id, pack);
  co_return pack;
}

inline QCoro::Task<std::optional<QString>> pickNothing(std::optional<QString> answer) { co_return answer; }

class PracticeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    videoPath = dir.filePath(QStringLiteral("dance.mp4"));
    QFile file(videoPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not really a video, the fake player never reads it");
    file.close();
    pack.id = QStringLiteral("pack_1");
    pack.title = QStringLiteral("基础舞步");
    pack.videoPath = videoPath;
    navigator.resize(1280, 900);
  }

  void TearDown() override {
    if (screen) {
      delete screen.data();
    } else {
      delete c.data();
    }
    QCoreApplication::processEvents();
  }

  PracticeServices services() {
    PracticeServices s;
    s.packById = [this](const QString& id) { return store.byId(id); };
    s.upsertPack = [this](DancePack p) { return storeUpsert(&store, std::move(p)); };
    s.relocateMainVideo = [this](QString id, QString path) {
      return storeRelocate(&store, std::move(id), std::move(path));
    };
    s.pickPracticeVideo = [this](QWidget*) { return pickNothing(pickAnswer); };
    s.channels = &channels;
    if (configureServices) configureServices(s);
    return s;
  }

  // Opens the workspace on `pack` (the screen with `withScreen`) and waits until it is ready (or
  // shows its error page).
  void open(bool resume = true, bool expectReady = true) {
    store.packs.insert(pack.id, pack);
    PracticeScreenConfig config;
    config.packId = pack.id;
    config.resume = resume;
    config.primaryPlayerFactory = [this]() -> std::unique_ptr<MediaPlayerController> {
      auto player = std::make_unique<FakePrimaryPlayer>(QStringLiteral("primary"), log);
      player->durationValue = std::chrono::milliseconds(durationMs);
      player->aspectRatio = 16.0 / 9.0;
      primary = player.get();
      if (configurePrimary) configurePrimary(*player);
      return player;
    };
    config.comparePlayerFactory = comparePlayerFactory;
    if (withScreen) {
      screen = new PracticeScreen(config, services(), nullptr, &clock);
      c = screen->controller();
      navigator.setRoot(new QWidget);
      navigator.push(screen);
      navigator.show();
    } else {
      c = new PracticeController(config, services(), clock);
      // As the screen does after its first frame: from the event loop.
      QTimer::singleShot(0, c, [controller = c] { controller->start(); });
    }
    if (expectReady) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return c->ready() || c->openError(); }, 3000));
      ASSERT_TRUE(c->ready()) << c->openError().value_or(QString()).toStdString();
      // The fake open resets the position; the duration the test gave stays.
      primary->durationValue = std::chrono::milliseconds(durationMs);
    }
  }

  void waitFor(const std::function<bool()>& condition, int ms = 3000) { ASSERT_TRUE(QTest::qWaitFor(condition, ms)); }
  // Lets the event loop run queued continuations.
  static void settle(int ms = 20) { QTest::qWait(ms); }
  // Moves the workspace's clock on, then lets queued continuations run.
  void advance(int ms) {
    clock.advance(std::chrono::milliseconds(ms));
    settle();
  }

  QTemporaryDir dir;
  QString videoPath;
  DancePack pack;
  qint64 durationMs = 20'000;
  MemoryPackStore store;
  std::optional<QString> pickAnswer;
  ChannelRegistry channels;
  std::shared_ptr<FakeCallLog> log = std::make_shared<FakeCallLog>();
  std::function<void(FakePrimaryPlayer&)> configurePrimary;
  // The second players of a comparison, and the services a test adds.
  MediaPlayerControllerFactory comparePlayerFactory;
  std::function<void(PracticeServices&)> configureServices;
  FakePrimaryPlayer* primary = nullptr;
  ManualPracticeClock clock;
  bool withScreen = false;
  Navigator navigator;
  QPointer<PracticeController> c;
  QPointer<PracticeScreen> screen;
};

}  // namespace vantelo::test
