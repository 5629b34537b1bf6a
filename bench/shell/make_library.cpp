// Writes a library of N packs into a home folder, as the application keeps it, for the start-up
// benchmark: HOME/Documents/vantelo/packs_index.json, one small video file and one 640 × 360
// JPEG cover per pack (the covers are hard links of one picture where the file system allows).
//   bench_shell_make_library HOME [N=500]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QGuiApplication>
#include <cstdio>
#include <unistd.h>

#include "core/fs/durable_file.h"
#include "features/media_library/data/repositories/local_pack_repository.h"

using namespace vantelo;

namespace {

DancePack pack(int i, const QString& root) {
  DancePack p;
  p.id = QStringLiteral("pack_%1").arg(1717171717171LL + i);
  p.title = QStringLiteral("练习舞段 %1").arg(i + 1);
  p.videoPath = root + QStringLiteral("/pack_videos/") + p.id + QStringLiteral(".mp4");
  p.coverPath = root + QStringLiteral("/pack_covers/") + p.id + QStringLiteral(".jpg");
  p.createdAt = DateTime::fromMicros(1717171717171000LL + i * 1000LL);
  p.updatedAt = DateTime::fromMicros(1717171717171000LL + i * 1000LL + 123456);
  p.tags = QStringList{QStringLiteral("本地")};
  // Every other pack was practised before: its card shows "上次 …".
  if (i % 2 == 1) {
    p.lastPositionMs = 12345 + i;
    p.lastSpeed = 0.75;
  }
  return p;
}

bool link(const QString& from, const QString& to) {
  QFile::remove(to);
  if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
  return QFile::copy(from, to);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_shell_make_library HOME [N=500]\n");
    return 2;
  }
  const QString home = QString::fromLocal8Bit(argv[1]);
  const int count = argc > 2 ? std::atoi(argv[2]) : 500;
  const QString root = home + QStringLiteral("/Documents/vantelo");
  QDir().mkpath(root + QStringLiteral("/pack_videos"));
  QDir().mkpath(root + QStringLiteral("/pack_covers"));

  QImage cover(640, 360, QImage::Format_RGB32);
  QPainter painter(&cover);
  QLinearGradient gradient(0, 0, 640, 360);
  gradient.setColorAt(0, QColor(0x24, 0x4D, 0x7A));
  gradient.setColorAt(1, QColor(0x74, 0x4F, 0x28));
  painter.fillRect(cover.rect(), gradient);
  painter.setPen(Qt::white);
  painter.drawEllipse(QPoint(320, 180), 120, 120);
  painter.end();
  const QString picture = root + QStringLiteral("/pack_covers/.source.jpg");
  if (!cover.save(picture, "JPEG", 85)) return 1;
  const QString video = root + QStringLiteral("/pack_videos/.source.mp4");
  fs::writeFileSynced(video, QByteArray(64 * 1024, '\0'));

  QList<DancePack> packs;
  for (int i = 0; i < count; ++i) {
    packs.append(pack(i, root));
    if (!link(video, packs.last().videoPath) || !link(picture, *packs.last().coverPath)) return 1;
  }
  QFile::remove(picture);
  QFile::remove(video);
  fs::writeFileSynced(root + QStringLiteral("/packs_index.json"), LocalPackRepository::encodeIndex(packs));
  std::printf("%d packs in %s\n", count, qPrintable(root));
  return 0;
}
