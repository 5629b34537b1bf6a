// Saves a picture of the whole X screen (or of one window, given its id) as PNG:
//   vantelo_e2e_grab OUT.png [WINDOW_ID]
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: vantelo_e2e_grab OUT.png [WINDOW_ID]\n");
    return 2;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 2;
  const WId window = argc > 2 ? WId(QByteArray(argv[2]).toULongLong()) : 0;
  const QPixmap picture = screen->grabWindow(window);
  if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) return 2;
  return 0;
}
