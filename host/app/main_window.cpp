#include "app/main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>

#include "app/bootstrap.h"
#include "app/host_registration.h"
#include "app/vantelo_app.h"
#include "core/channel/channel_registry.h"
#include "dialogs/qt_file_dialogs.h"
#include "media_module/lazy_media_components.h"

namespace vantelo {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), _channels(std::make_unique<ChannelRegistry>()) {
  setWindowTitle(QStringLiteral("Vantelo"));
  setMinimumSize(720, 540);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect frame = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  const QSize size = defaultSize(frame.size());
  setGeometry(
      QRect(frame.topLeft() + QPoint((frame.width() - size.width()) / 2, (frame.height() - size.height()) / 2), size));
  const QRect remembered = geometry();

  // First the application's root content (it shows its spinner and loads from the event loop).
  _dialogs = std::make_shared<platform::QtFileDialogs>(this);
  ApplicationServices services;
  services.channels = _channels.get();
  services.fileDialogs = _dialogs.get();
  _application = std::make_unique<VanteloApplication>(std::move(services));
  // Then the content keeps the window's frame instead of adopting its own size.
  setCentralWidget(_application->createRoot(this));
  setGeometry(remembered);
  // The media components before the host's channel handlers, which use them.
  _media = registerMediaComponents(*_channels);
  registerHostChannels(*_channels, this, _dialogs, *_media);
  // The desktop's quit key closes the window, which ends the program.
  auto* quit = new QShortcut(QKeySequence::Quit, this);
  quit->setContext(Qt::ApplicationShortcut);
  connect(quit, &QShortcut::activated, this, &QWidget::close);
}

MainWindow::~MainWindow() {
  // The content goes before the application object and the channels it uses. Deleted in place:
  // taking it out of the window first would re-resolve the style of every widget in it.
  delete centralWidget();
}

QSize MainWindow::defaultSize(const QSize& available) {
  if (available.width() >= 1280 && available.height() >= 800) return {1280, 800};
  return {std::max(720, available.width() * 9 / 10), std::max(540, available.height() * 9 / 10)};
}

}  // namespace vantelo
