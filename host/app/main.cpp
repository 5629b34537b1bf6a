// The host program: the application object, the main window, and an orderly end once the last
// window closed (pending index writes and file work finish before the process exits).

#include <QApplication>
#include <QDebug>
#include <QThreadPool>
#include <QDir>
#include <clocale>
#include <optional>

#include "app/command_line_info.h"
#include "app/exit_after_library_paint.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "infrastructure/storage/storage_root.h"
#include "player_application_setup.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/va_accessibility.h"

int main(int argc, char** argv) {
  // Answered before anything opens a display, so they work on a terminal without one.
  if (const std::optional<int> answered = vantelo::answerInformationOptions(argc, argv)) return *answered;
  // Shared OpenGL contexts for the players' pictures must be asked for before the application.
  vantelo::prepareVideoPlayerApplication();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantelo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Vantelo"));
  QApplication::setOrganizationName(QStringLiteral("Vantelo"));
  // The desktop entry the package installs: desktops take the window's icon and name from it.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.vantelo.Vantelo"));
  // The player parses numbers in the C locale.
  std::setlocale(LC_NUMERIC, "C");
  vantelo::applyVanteloTheme(app);
  vantelo::installVanteloAccessibility();
  QApplication::setQuitOnLastWindowClosed(true);
  // The start-up benchmark's end point (only when its environment variable is set).
  vantelo::installExitAfterLibraryPaintIfAsked();

  // One instance per user and library: a second start brings the first window forward and ends.
  QString libraryRoot;
  try {
    libraryRoot = vantelo::defaultStorageRoot();
  } catch (const std::exception& error) {
    // The window reports the missing documents folder itself; the instances meet by HOME then.
    qWarning() << "vantelo: no library folder:" << error.what();
    libraryRoot = QDir::homePath();
  }
  vantelo::SingleInstance instance(libraryRoot);
  if (instance.handOverToRunning()) return 0;

  int result = 0;
  {
    vantelo::MainWindow window;
    QObject::connect(&instance, &vantelo::SingleInstance::activationRequested, &window, [&window]() {
      if (window.isMinimized()) window.showNormal();
      window.show();
      window.raise();
      window.activateWindow();
    });
    window.show();
    window.raise();
    window.activateWindow();
    result = QApplication::exec();
    // Let the writes that were started finish: workers first, then their continuations on
    // this thread, until nothing is left running.
    for (int round = 0; round < 200; ++round) {
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      if (QThreadPool::globalInstance()->activeThreadCount() == 0 && round > 2) break;
    }
  }
  return result;
}
