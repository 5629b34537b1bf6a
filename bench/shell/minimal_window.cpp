// The reference of the start-up benchmark: a minimal Qt Widgets program that shows one window
// (1280 × 800, one line of text) and ends once that window has painted its first frame.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace {

class ExitAfterPaint : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!_done && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("text")) {
      _done = true;
      QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    }
    return false;
  }

 private:
  bool _done = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.installEventFilter(new ExitAfterPaint);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Minimal"));
  auto* label = new QLabel(QStringLiteral("Hello"), &window);
  label->setObjectName(QStringLiteral("text"));
  window.setCentralWidget(label);
  window.resize(1280, 800);
  window.show();
  return QApplication::exec();
}
