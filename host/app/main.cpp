// The host program: the application object, the main window, and an orderly end once the last
// window closed (pending index writes and file work finish before the process exits).

#include <QApplication>
#include <QThreadPool>
#include <clocale>
#include <optional>

#include "app/command_line_info.h"
#include "app/exit_after_library_paint.h"
#include "app/main_window.h"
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

  int result = 0;
  {
    vantelo::MainWindow window;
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
