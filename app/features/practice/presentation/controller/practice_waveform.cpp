#include "features/practice/presentation/controller/practice_waveform.h"

#include <QPointer>

#include "core/errors.h"
#include "core/logging.h"
#include "features/practice/domain/entities/eight_count_marks.h"
#include "features/practice/presentation/controller/practice_state.h"

namespace vantelo {

PracticeWaveform::PracticeWaveform(PracticeWorkspace& workspace, WaveformLoader loader, QObject* parent)
    : PracticePart(workspace, parent), _loader(std::move(loader)) {}

// The first tick of a video is where the workspace knows its path: a string comparison per tick
// and no work at all after that.
void PracticeWaveform::primaryTicked() {
  if (workspace().currentReferencePath() != _requestedPath) loadForCurrentVideo();
}

void PracticeWaveform::referenceChanged() { loadForCurrentVideo(); }

void PracticeWaveform::loadForCurrentVideo() {
  const QString path = workspace().currentReferencePath();
  if (path == _requestedPath) return;
  _requestedPath = path;
  ++_generation;
  const bool hadEnvelope = bool(_envelope);
  _envelope.reset();
  if (hadEnvelope) workspace().requestRepaint();
  _loading = false;
  if (path.isEmpty() || !_loader) return;
  load(path, _generation);
}

QCoro::Task<void> PracticeWaveform::load(QString path, int generation) {
  QPointer<PracticeWaveform> self(this);
  _loading = true;
  std::shared_ptr<const AudioEnvelope> made;
  try {
    QCoro::Task<AudioEnvelope> task = _loader(path);
    AudioEnvelope envelope = co_await std::move(task);
    if (!envelope.isEmpty()) made = std::make_shared<const AudioEnvelope>(std::move(envelope));
  } catch (const std::exception& error) {
    // The timeline simply stays without a waveform; the dancer loses nothing else.
    qCWarning(lcPractice) << "waveform not made for" << path << ":" << errorText(error);
  }
  // The workspace closed while the video was decoded.
  if (!self) co_return;
  // Another video is shown by now: this envelope is not its.
  if (generation != _generation) co_return;
  _loading = false;
  _envelope = std::move(made);
  if (_envelope) workspace().requestRepaint();
}

void PracticeWaveform::describe(PracticeState& state) const {
  state.waveform.envelope = _envelope;
  const std::optional<DancePack>& pack = workspace().pack();
  const PackBeats beats = pack ? pack->beats : PackBeats{};
  qint64 duration = workspace().primaryDurationMs();
  if (duration <= 0 && _envelope) duration = _envelope->durationMs;
  std::tuple<PackBeats, qint64> key{beats, duration};
  if (_marksKey != key) {
    _marks = countOneMarks(beats, duration);
    _marksKey = std::move(key);
  }
  state.waveform.countOneMs = _marks;
}

}  // namespace vantelo
