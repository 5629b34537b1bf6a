#include "app/exit_after_library_paint.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "features/media_library/presentation/screens/media_library_screen.h"

namespace vantelo {

namespace {

// Watches paint events: the first one of a card or of the first-use panel of a library screen
// that finished loading ends the event loop right after that frame went to the screen.
class ExitAfterLibraryPaint : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (_done || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    // A widget painted inside a card or inside the first-use panel of a loaded library screen.
    bool content = false;
    for (QObject* up = watched; up; up = up->parent()) {
      const QString name = up->objectName();
      content = content || name == QLatin1String("packTile") || name == QLatin1String("emptyHero");
      if (auto* screen = qobject_cast<MediaLibraryScreen*>(up)) {
        if (!content || screen->body() == MediaLibraryScreen::Body::loading) return false;
        _done = true;
        // The frame is flushed in the same paint pass; the loop ends at its next turn.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        return false;
      }
    }
    return false;
  }

 private:
  bool _done = false;
};

}  // namespace

bool installExitAfterLibraryPaintIfAsked() {
  if (qEnvironmentVariable("VANTELO_EXIT_AFTER_LIBRARY_PAINT") != QLatin1String("1")) return false;
  qApp->installEventFilter(new ExitAfterLibraryPaint(qApp));
  return true;
}

}  // namespace vantelo
