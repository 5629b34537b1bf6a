// How well a follow take lines up with the reference it was recorded against, measured on the
// real program: the reference video burns its own frame number into its picture (a bar code of
// 12 bits), the program plays it under an X server of its own, and the camera is the screen
// region that shows it (x11grab), so the take literally films the reference. For sample
// reference positions P of the recorded section, the take's frame at the position the take's
// clock alignment maps P to should show the reference's frame at P; with the unaligned mapping
// (the file's start taken as the section's start) it shows an earlier frame, by the start-up
// latency between the camera's first frame and the reference starting.
//
// Usage: follow_alignment_bench [samples] [keep folder]   (under taskset; needs Xvfb, xdotool,
// ffmpeg). Exits 2 when an aligned sample is more than 3 frames off, 77 when a tool is missing.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "features/recording/data/practice_take_dto.h"
#include "features/recording/domain/practice_take.h"
#include "core/json/json_io.h"
#include "support/host_library.h"
#include "support/host_program_session.h"

using namespace vantelo;

namespace {

constexpr int kBits = 12;
constexpr int kFps = 30;
// The reference: 640 × 360, a green frame around a row of 12 bars, bit 11 on the left; frame N
// shows N. The frame's green locates the picture on the screen.
constexpr int kRefWidth = 640;
constexpr int kRefHeight = 360;
// The real program's window (as the end-to-end tests place it) and its controls.
constexpr QPoint kCard{230, 260};
constexpr QPoint kPointerAside{700, 6};
constexpr QPoint kTabFollow{1230, 27};
constexpr QPoint kRecord{125, 559};

QString run(const QString& program, const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    return program + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAllStandardError());
  }
  if (out) *out = p.readAllStandardOutput();
  if (err) *err = p.readAllStandardError();
  return {};
}

// The reference video with its bar code (and a tone, so that it plays as a dance video does).
QString makeReference(const QString& path) {
  // geq evaluates each plane at its own size, so the geometry is written in fractions of it.
  const QString inner = QStringLiteral("between(X,W*0.025,W*0.975)*between(Y,H*0.05,H*0.95)");
  const QString bit =
      QStringLiteral("mod(floor(N/pow(2,%1-floor((X-W*0.025)*%2/(W*0.95)))),2)").arg(kBits - 1).arg(kBits);
  const QString geq =
      QStringLiteral("geq=lum='if(%1,if(%2,235,16),145)':cb='if(%1,128,54)':cr='if(%1,128,34)'").arg(inner, bit);
  return run(QStringLiteral("ffmpeg"),
             {"-v",
              "error",
              "-y",
              "-f",
              "lavfi",
              "-i",
              QStringLiteral("color=c=black:s=%1x%2:r=%3:d=12,format=yuv420p").arg(kRefWidth).arg(kRefHeight).arg(kFps),
              "-f",
              "lavfi",
              "-i",
              "sine=frequency=440:sample_rate=48000:duration=12",
              "-vf",
              geq,
              "-c:v",
              "libx264",
              "-preset",
              "ultrafast",
              "-g",
              "30",
              "-pix_fmt",
              "yuv420p",
              "-c:a",
              "aac",
              "-shortest",
              path});
}

void click(test::HostProgramSession& s, QPoint at, int settleMs) {
  s.x.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
               QStringLiteral("1")});
  s.x.xdotool({QStringLiteral("mousemove"), QString::number(kPointerAside.x()), QString::number(kPointerAside.y())});
  QTest::qWait(settleMs);
}

bool isFrameGreen(QRgb c) { return qGreen(c) > 150 && qRed(c) < 90 && qBlue(c) < 90; }

// The reference picture's rectangle on the screen: the box of its green frame, made even. The
// leftmost run of columns with green in them: the selfie picture further right may show green too.
std::optional<QRect> findReference(const QImage& screen) {
  const auto greenIn = [&](int x, int* top, int* bottom) {
    int count = 0;
    for (int y = 0; y < screen.height(); ++y) {
      if (!isFrameGreen(screen.pixel(x, y))) continue;
      ++count;
      *top = std::min(*top, y);
      *bottom = std::max(*bottom, y);
    }
    return count;
  };
  int left = -1, right = -1, top = screen.height(), bottom = -1;
  for (int x = 0; x < screen.width(); ++x) {
    int columnTop = screen.height(), columnBottom = -1;
    const bool green = greenIn(x, &columnTop, &columnBottom) >= 16;
    if (green) {
      top = std::min(top, columnTop);
      bottom = std::max(bottom, columnBottom);
    }
    if (green && left < 0) left = x;
    if (!green && left >= 0) break;
    if (green) right = x;
  }
  if (left < 0 || right - left < 100 || bottom - top < 60) return std::nullopt;
  QRect box(left, top, right - left + 1, bottom - top + 1);
  box.setWidth(box.width() & ~1);
  box.setHeight(box.height() & ~1);
  return box;
}

// The frame number a picture of the reference shows (gray, `w` × `h`), or none when its bars
// cannot be read (a bar neither dark nor light).
std::optional<int> readCode(const uchar* gray, int w, int h) {
  int code = 0;
  for (int b = 0; b < kBits; ++b) {
    const int x = int(w * (0.025 + (b + 0.5) * 0.95 / kBits));
    int sum = 0;
    for (int dy = -4; dy <= 4; ++dy) sum += gray[(h / 2 + dy) * w + x];
    const int level = sum / 9;
    if (level > 90 && level < 160) return std::nullopt;
    code = code * 2 + (level >= 160 ? 1 : 0);
  }
  return code;
}

struct TakeFrames {
  int width = 0;
  int height = 0;
  QList<qint64> ptsUs;
  QList<std::optional<int>> codes;
  // The code shown at file time `us`: the last frame that began at or before it.
  std::optional<int> shownAt(qint64 us) const {
    const auto it = std::upper_bound(ptsUs.begin(), ptsUs.end(), us);
    if (it == ptsUs.begin()) return std::nullopt;
    return codes[int(it - ptsUs.begin()) - 1];
  }
};

// Decodes every frame of the take as it is stored (no frame added or dropped), each with its
// timestamp as the decoder's frame report gives it.
QString readTake(const QString& path, TakeFrames& frames) {
  QByteArray probe;
  if (QString e = run(
          QStringLiteral("ffprobe"),
          {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of", "csv=p=0", path},
          &probe);
      !e.isEmpty())
    return e;
  const QList<QByteArray> size = probe.trimmed().split(',');
  if (size.size() >= 2) {
    frames.width = size[0].toInt();
    frames.height = size[1].toInt();
  }
  if (frames.width <= 0 || frames.height <= 0) return QStringLiteral("the take has no video stream");
  QByteArray raw;
  QByteArray report;
  if (QString e = run(QStringLiteral("ffmpeg"),
                      {"-hide_banner", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-vf", "showinfo", "-f",
                       "rawvideo", "-pix_fmt", "gray", "-"},
                      &raw, &report);
      !e.isEmpty())
    return e;
  for (const QByteArray& line : report.split('\n')) {
    const qsizetype at = line.indexOf("pts_time:");
    if (!line.contains("Parsed_showinfo") || at < 0) continue;
    const QByteArray value = line.mid(at + 9).trimmed().split(' ').value(0);
    frames.ptsUs << qint64(std::llround(value.toDouble() * 1e6));
  }
  const qsizetype bytes = qsizetype(frames.width) * frames.height;
  for (qsizetype at = 0; at + bytes <= raw.size(); at += bytes) {
    frames.codes << readCode(reinterpret_cast<const uchar*>(raw.constData() + at), frames.width, frames.height);
  }
  if (frames.codes.isEmpty() || frames.codes.size() != frames.ptsUs.size()) {
    return QStringLiteral("%1 frames decoded, %2 timestamps").arg(frames.codes.size()).arg(frames.ptsUs.size());
  }
  return {};
}

std::optional<PracticeTake> takeOf(const QString& root, const QString& packId) {
  QFile file(QDir(root).filePath(QStringLiteral("takes_index.json")));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  try {
    const Json doc = parseJson(file.readAll().toStdString());
    const Json& list = doc.is_array() ? doc : doc.at("takes");
    for (const Json& item : list) {
      PracticeTake take = PracticeTakeDto::decode(item);
      if (take.packId() == packId) return take;
    }
  } catch (const std::exception&) {
    // Not readable right now (no index yet): asked again.
  }
  return std::nullopt;
}

int fail(const QString& why) {
  std::fprintf(stderr, "follow_alignment_bench: %s\n", qPrintable(why));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qputenv("VANTELO_TEST_BIN_DIR", VANTELO_BUILD_DIR);
  const int samples = argc > 1 ? std::max(2, std::atoi(argv[1])) : 13;
  // Where the stage's screenshot and the take are kept for a look afterwards (optional).
  const QString keep = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  // 77: what the end-to-end run of this measurement counts as skipped.
  if (const QString why = test::HostProgramSession::missing(); !why.isEmpty()) {
    fail(why);
    return 77;
  }
  QTemporaryDir home;
  // Nothing of this run reaches the user's own home, this process's or the program's.
  qputenv("HOME", home.path().toLocal8Bit());
  const QString reference = QDir(home.path()).filePath(QStringLiteral("clock_reference.mp4"));
  if (const QString e = makeReference(reference); !e.isEmpty()) return fail(e);
  const auto withSection = [](const DancePack& imported) {
    PracticeSlot slot;
    slot.id = QStringLiteral("slot_measure");
    slot.name = QStringLiteral("对齐测量");
    slot.aMs = 2000;
    slot.bMs = 7000;
    return imported.copyWith(
        {.lastLoopMode = QStringLiteral("ab"), .lastSlotId = slot.id, .slots = QList<PracticeSlot>{slot}});
  };
  const test::HostLibrary library = test::libraryWithVideo(home.path(), reference, QStringLiteral("时钟参考"),
                                                           withSection);

  test::HostProgramSession session;
  if (!session.startServer()) return fail(QStringLiteral("no X server"));
  // First run: where the follow stage shows the reference (the layout is the same every run).
  qputenv("VANTELO_CAMERA_INPUT", "lavfi:testsrc2=size=640x480:rate=30");
  if (!session.startProgram(home.path())) return fail(QStringLiteral("no window appeared"));
  click(session, kCard, 2500);
  click(session, kTabFollow, 3500);
  const QString screenPath = QDir(home.path()).filePath(QStringLiteral("stage.png"));
  session.saveScreenshot(screenPath);
  const std::optional<QRect> box = findReference(QImage(screenPath));
  if (!keep.isEmpty()) QFile::remove(QDir(keep).filePath(QStringLiteral("stage.png")));
  if (!keep.isEmpty()) QFile::copy(screenPath, QDir(keep).filePath(QStringLiteral("stage.png")));
  session.app->quit();
  session.app.reset();
  if (!box) return fail(QStringLiteral("the reference picture was not found on the screen"));

  // Second run: the camera films that region of the screen.
  qputenv("VANTELO_CAMERA_INPUT",
          QStringLiteral("x11grab:%1+%2,%3").arg(session.x.display()).arg(box->x()).arg(box->y()).toUtf8());
  qputenv("VANTELO_CAMERA_OPTIONS", QStringLiteral("video_size=%1x%2,framerate=%3,draw_mouse=0")
                                        .arg(box->width())
                                        .arg(box->height())
                                        .arg(kFps)
                                        .toUtf8());
  if (!session.startProgram(home.path())) return fail(QStringLiteral("no window appeared on the second run"));
  click(session, kCard, 2500);
  click(session, kTabFollow, 3500);
  click(session, kRecord, 500);
  std::optional<PracticeTake> take;
  // Whether it came in time is told by `take` itself just below.
  (void)QTest::qWaitFor([&] { return (take = takeOf(library.root, library.packId)).has_value(); }, 30000);
  QTest::qWait(1000);
  const QString output = session.app->output();
  session.app->quit();
  if (!take) return fail(QStringLiteral("no take was stored:\n") + output);
  if (!take->alignment()) return fail(QStringLiteral("the take carries no clock alignment:\n") + output);

  if (!keep.isEmpty()) QFile::remove(QDir(keep).filePath(QStringLiteral("take.mp4")));
  if (!keep.isEmpty()) QFile::copy(take->videoPath(), QDir(keep).filePath(QStringLiteral("take.mp4")));
  TakeFrames frames;
  if (const QString e = readTake(take->videoPath(), frames); !e.isEmpty()) return fail(e);
  const qint64 startMs = take->referenceStartMs();
  const qint64 endMs = take->referenceEndMs();
  const double speed = take->referenceSpeed();
  std::printf("reference region %dx%d at %d,%d; take %dx%d, %lld frames, section %lld-%lld ms\n", box->width(),
              box->height(), box->x(), box->y(), frames.width, frames.height,
              static_cast<long long>(frames.ptsUs.size()), static_cast<long long>(startMs),
              static_cast<long long>(endMs));
  std::printf("%10s %12s %12s %14s %12s %14s\n", "P (ms)", "true frame", "aligned", "aligned err", "unaligned",
              "behind (ms)");
  double alignedAbsSum = 0, alignedMax = 0, unalignedSum = 0;
  int measured = 0;
  const qint64 firstMs = startMs + 500;
  const qint64 lastMs = endMs - 300;
  for (int i = 0; i < samples; ++i) {
    // In the middle of a reference frame, so that the true frame at P is not a matter of a
    // millisecond either way.
    const qint64 grid = firstMs + (lastMs - firstMs) * i / (samples - 1);
    const int truth = int(grid * kFps / 1000);
    const qint64 p = std::llround((truth + 0.5) * 1000.0 / kFps);
    const std::optional<int> aligned = frames.shownAt(take->mappedPositionUs(p));
    const std::optional<int> unaligned = frames.shownAt(qint64(std::llround(double(p - startMs) * 1000.0 / speed)));
    if (!aligned || !unaligned) {
      std::printf("%10lld %12d %12s\n", static_cast<long long>(p), truth, "unreadable");
      continue;
    }
    const int alignedError = *aligned - truth;
    // Against the middle of the frame shown: how far behind P the picture is.
    const double unalignedMs = double(p) - (double(*unaligned) + 0.5) * 1000.0 / kFps;
    std::printf("%10lld %12d %12d %+14d %12d %14.0f\n", static_cast<long long>(p), truth, *aligned, alignedError,
                *unaligned, unalignedMs);
    alignedAbsSum += std::abs(alignedError);
    alignedMax = std::max(alignedMax, double(std::abs(alignedError)));
    unalignedSum += unalignedMs;
    ++measured;
  }
  if (measured == 0) return fail(QStringLiteral("no sample could be read"));
  std::printf("aligned mapping: mean |error| %.2f frames, max %.0f frames (%d samples)\n", alignedAbsSum / measured,
              alignedMax, measured);
  // Every frame of the section against where the alignment puts it: the reference time the
  // frame shows (the middle of the shown frame's span) minus the reference time the alignment
  // gives the frame's place in the file. Free of the camera's own frame sampling, this is what
  // the screen's display path (the player reports a frame before the screen shows it) adds.
  double lagSum = 0;
  int lagCount = 0;
  const RecordingAlignment& alignment = *take->alignment();
  for (int i = 0; i < frames.ptsUs.size(); ++i) {
    if (!frames.codes[i]) continue;
    const double referenceUs = double(alignment.referenceAtCaptureUs()) +
                               double(frames.ptsUs[i] - alignment.fileFirstFrameUs()) * speed;
    if (referenceUs < double(firstMs) * 1000 || referenceUs > double(lastMs) * 1000) continue;
    lagSum += (double(*frames.codes[i]) + 0.5) * 1e6 / kFps - referenceUs;
    ++lagCount;
  }
  if (lagCount > 0) {
    std::printf("every frame against the alignment: the picture shows %.0f ms of the reference %s it (%d frames)\n",
                std::abs(lagSum / lagCount) / 1000.0, lagSum < 0 ? "behind" : "ahead of", lagCount);
  }
  // Where the alignment puts the section's start in the file: how long the camera ran before
  // the reference started.
  std::printf("start-up latency by the alignment: %.0f ms (the camera's first frame to the reference's start)\n",
              double(take->mappedPositionUs(startMs)) / 1000.0);
  std::printf(
      "unaligned mapping (offset 0): %.0f ms %s the truth on average; it differs from the aligned one by "
      "the start-up latency\n",
      std::abs(unalignedSum / measured), unalignedSum >= 0 ? "behind" : "ahead of");
  // A loose bound for scripted runs: more than 3 frames off means the alignment is broken.
  return alignedMax > 3 ? 2 : 0;
}
