#pragma once

// What the screen shows, for the drift benchmark. The media carry their frame number in their
// top-left corner (make_media.sh): every frame a player renders is read back there, and every
// paint of a view notes the frames it drew. The drift on screen at a moment is that of the
// frames the last paints drew, which the dancer sees; the positions the players report may run
// ahead of them. VANTELO_BENCH_TRACE=FILE also writes every render, reported position, paint
// and sample.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTextStream>
#include <optional>
#include <vector>

class QWidget;

namespace vantelo {
class MediaPlayerController;
class MpvVideoPlayer;
}  // namespace vantelo

namespace vantelo::bench {

class FrameTrace : public QObject {
 public:
  // `path` empty: nothing is written.
  explicit FrameTrace(const QString& path);
  ~FrameTrace() override;

  // Watches a player's frames and reported position; `drawnIn` is the player whose view draws
  // its frames (itself, or the reference for the ghost). Returns the player's index.
  int watch(MediaPlayerController* player, const char* name, MediaPlayerController* drawnIn);
  // The place (ms) of the frame of player `index` that its view last painted; none before.
  std::optional<double> onScreenMs(int index) const;
  // Whether the rendered frames carried their numbers (else the media were not marked).
  bool framesNumbered() const;
  // A sample of both live positions, asked at `askedUs` (nowUs()), answered now.
  void sample(qint64 askedUs, qint64 referenceUs, qint64 followerUs);
  qint64 nowUs() const { return _clock.nsecsElapsed() / 1000; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Watched {
    QPointer<MpvVideoPlayer> player;
    QByteArray name;
    QPointer<QWidget> drawnIn;
    double fps = 30.0;
    double lastTimePos = -1;
    qint64 rendered = -1;  // the frame number last rendered
    qint64 painted = -1;   // the frame number the view last painted
  };
  void rendered(Watched& w);

  QFile _file;
  QTextStream _out;
  QElapsedTimer _clock;
  std::vector<Watched> _players;
  int _renders = 0;
  int _numbered = 0;  // renders whose number agreed with the reported position within 2 frames
};

}  // namespace vantelo::bench
