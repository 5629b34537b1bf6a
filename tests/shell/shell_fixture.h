#pragma once

// What the screen tests share: a window with a navigator, a library in a temporary folder with
// its repositories, named channels the test answers, and scripted file dialogs.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <ostream>
#include <memory>

#include "app/app_scope.h"
#include "core/channel/channel_registry.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "infrastructure/media/thumbnails/video_thumbnail_service.h"
#include "support/fake_file_dialogs.h"
#include "support/test_support.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_accessibility.h"
#include "ui/widgets/navigator.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace vantelo::test {

// Pumps the event loop until `done` holds (or the time is up); answers `done()`.
inline bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 5) {
    if (done()) return true;
    QTest::qWait(5);
  }
  return done();
}

inline void settle(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) QTest::qWait(1);
}

// Every label text below `root`, in creation order.
inline QStringList labelTexts(const QWidget* root) {
  QStringList texts;
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (label->isVisibleTo(root->window()) || !root->isVisible()) texts << label->text();
  }
  return texts;
}

inline QPushButton* buttonWithText(const QWidget* root, const QString& text) {
  for (QPushButton* button : root->findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

struct ShellFixture {
  QTemporaryDir dir;
  ChannelRegistry channels;
  FakeFileDialogs dialogs;
  VideoThumbnailService thumbnails{&channels};
  std::unique_ptr<LocalPackRepository> packs;
  Navigator* nav = nullptr;
  QWidget* home = nullptr;

  ShellFixture() {
    // As the program's main does, before any widget exists: an interface made for a widget
    // earlier would be kept in the accessibility cache without the shell's roles.
    installVanteloAccessibility();
    LocalPackRepository::Options options;
    options.root = root();
    options.thumbnails = &thumbnails;
    packs = std::make_unique<LocalPackRepository>(std::move(options));
    nav = new Navigator;
    nav->resize(1280, 800);
    home = new QWidget;
    nav->setRoot(home);
    nav->show();
  }
  ~ShellFixture() { delete nav; }

  QString root() const { return dir.path() + QStringLiteral("/vantelo"); }

  AppScope scope() {
    AppScope s;
    s.packs = packs.get();
    s.channels = &channels;
    s.fileDialogs = &dialogs;
    s.feedbackEmail = QStringLiteral("feedback@vantelo.app");
    s.temporaryDirectory = dir.path() + QStringLiteral("/tmp");
    return s;
  }

  // The content of the topmost open dialog or panel, if any.
  QWidget* topRouteContent() const {
    ModalRoute* route = nav->topRoute();
    return route ? route->content() : nullptr;
  }

  // A source video for imports (the repository copies any file; covers need the host).
  QString sourceVideo(const QString& name = QStringLiteral("salsa basics.mp4"), const QByteArray& bytes = "video") {
    return writeFile(dir.path() + QStringLiteral("/sources/") + name, bytes);
  }
};

}  // namespace vantelo::test
