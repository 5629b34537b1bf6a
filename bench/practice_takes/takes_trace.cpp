/*
 * Follows players frame by frame through the number drawn into each rendered picture. A render
 * signal has the picture read and its mark, known only modulo 50, widened to a full frame number
 * with the help of the reported position. A later paint event on the drawing view takes over that
 * number as the one on screen, from which a time in milliseconds is worked out. Rows are written
 * only while the trace file is open; the tracking itself runs without it.
 */
#include "takes_trace.h"

#include <QEvent>
#include <QImage>
#include <QWidget>
#include <cmath>

#include "infrastructure/media/playback/video_player_adapter.h"
#include "mpv_software_frame_source.h"
#include "mpv_video_player.h"

namespace vantelo::bench {

namespace {

MpvVideoPlayer* mpvPlayerOf(MediaPlayerController* controller) {
  auto* adapter = qobject_cast<VideoPlayerAdapter*>(controller);
  return adapter ? qobject_cast<MpvVideoPlayer*>(adapter->component()) : nullptr;
}

// The frame number modulo 50 a rendered picture carries: the marked square covers the top-left
// corner, 7.5 % of the width and 10 % of the height, its grey 20 + 4 × (frame number mod 50).
int markedFrame(const QImage& image) {
  if (image.isNull()) return -1;
  const QRgb pixel = image.pixel(int(image.width() * 0.03), int(image.height() * 0.04));
  const int level = (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
  // Rounding absorbs small grey shifts: a level of 101 gives 81 / 4 = 20.25, so mark 20. Levels
  // that land outside 0 to 49 count as no mark.
  const int mark = int(std::lround((level - 20) / 4.0));
  return mark >= 0 && mark < 50 ? mark : -1;
}

}  // namespace

FrameTrace::FrameTrace(const QString& path) {
  // Started ahead of the early returns, since nowUs() reads this clock even when no file is
  // written.
  _clock.start();
  if (path.isEmpty()) return;
  _file.setFileName(path);
  if (!_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  _out.setDevice(&_file);
  // render: frame count, frame number, reported position (us); position: us; paint: the
  // frame numbers drawn; sample: answered (us), reference (us), follower (us).
  _out << "kind,t_us,player,a,b,c\n";
}

FrameTrace::~FrameTrace() {
  if (_file.isOpen()) _out.flush();
}

int FrameTrace::watch(MediaPlayerController* controller, const char* name, MediaPlayerController* drawnIn) {
  MpvVideoPlayer* player = mpvPlayerOf(controller);
  MpvVideoPlayer* host = mpvPlayerOf(drawnIn);
  if (!player || !player->frameSource() || !player->engine() || !host) return -1;
  Watched w;
  w.player = player;
  w.name = name;
  w.drawnIn = host->view();
  w.fps = player->value().frameRate.value_or(30.0);
  _players.push_back(w);
  // The handlers below capture this index, not a reference to the entry, because a later push_back
  // may move the vector's elements.
  const size_t index = _players.size() - 1;
  if (w.drawnIn) w.drawnIn->installEventFilter(this);
  QObject::connect(player->frameSource(), &MpvFrameSource::newFrameRendered, this,
                   [this, index] { rendered(_players[index]); });
  QObject::connect(player->engine(), &MpvPlayerEngine::stateChanged, this, [this, index] {
    Watched& watched = _players[index];
    if (!watched.player || !_file.isOpen()) return;
    const std::optional<double> pos = watched.player->engine()->timePos();
    // A state change that leaves the position as it was adds no row.
    if (!pos || *pos == watched.lastTimePos) return;
    watched.lastTimePos = *pos;
    _out << "position," << nowUs() << ',' << watched.name << ',' << qint64(std::llround(*pos * 1e6)) << ",0,0\n";
  });
  return int(index);
}

void FrameTrace::rendered(Watched& w) {
  if (!w.player) return;
  const std::optional<double> pos = w.player->engine()->timePos();
  auto* software = qobject_cast<MpvSoftwareFrameSource*>(w.player->frameSource());
  const int mark = software ? markedFrame(software->image()) : -1;
  if (pos && mark >= 0) {
    // The number nearest the reported position that has this mark.
    const qint64 near = std::llround(*pos * w.fps);
    // With near = 123 and mark = 20, the double modulo turns -103 into 47, giving 170; that is
    // more than 25 ahead, so the next line steps back to 120.
    qint64 number = near + ((mark - near) % 50 + 50) % 50;
    if (number - near > 25) number -= 50;
    w.rendered = number;
    ++_renders;
    if (std::llabs(number - near) <= 2) ++_numbered;
  }
  // A render without a readable mark or position still gets a row: it repeats the previous frame
  // number, and a missing position shows as -1000000.
  if (_file.isOpen())
    _out << "render," << nowUs() << ',' << w.name << ',' << w.player->frameSource()->frameCount() << ',' << w.rendered
         << ',' << qint64(std::llround(pos.value_or(-1) * 1e6)) << '\n';
}

bool FrameTrace::eventFilter(QObject* watched, QEvent* event) {
  // A paint draws the frames rendered last.
  if (event->type() == QEvent::Paint) {
    // Several players may share one view, so the loop goes on after a match and one paint updates
    // them all.
    for (Watched& w : _players)
      if (w.drawnIn == watched) {
        w.painted = w.rendered;
        if (_file.isOpen()) _out << "paint," << nowUs() << ',' << w.name << ',' << w.painted << ",0,0\n";
      }
  }
  return QObject::eventFilter(watched, event);
}

std::optional<double> FrameTrace::onScreenMs(int index) const {
  if (index < 0 || size_t(index) >= _players.size() || _players[size_t(index)].painted < 0) return std::nullopt;
  const Watched& w = _players[size_t(index)];
  // Frame 120 at 30 fps gives 4000 ms.
  return double(w.painted) * 1000.0 / w.fps;
}

// Only renders with both a position and a mark are counted. The division rounds down: of 15
// renders, 13 must agree.
bool FrameTrace::framesNumbered() const { return _renders > 0 && _numbered >= _renders * 9 / 10; }

void FrameTrace::sample(qint64 askedUs, qint64 referenceUs, qint64 followerUs) {
  if (_file.isOpen())
    _out << "sample," << askedUs << ",both," << nowUs() << ',' << referenceUs << ',' << followerUs << '\n';
}

}  // namespace vantelo::bench
