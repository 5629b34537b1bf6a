#pragma once

// The waveform part of the practice workspace: the sound envelope of the video the primary
// shows, made (or read from the library's cache) once per video when the workspace first shows
// it or switches to it, never on the tick's path; and the "1" of each eight-count from the
// pack's beat grid. A failure is logged and leaves the timeline without a waveform.

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

#include "features/practice/presentation/controller/practice_waveform_state.h"
#include "features/practice/presentation/controller/practice_workspace.h"

namespace vantelo {

// The envelope of a video (throws when it cannot be made).
using WaveformLoader = std::function<QCoro::Task<AudioEnvelope>(QString videoPath)>;

class PracticeWaveform : public PracticePart {
  Q_OBJECT

 public:
  // Without a loader the part shows no waveform.
  PracticeWaveform(PracticeWorkspace& workspace, WaveformLoader loader, QObject* parent = nullptr);

  void primaryTicked() override;
  void referenceChanged() override;
  void describe(PracticeState& state) const override;

  const std::shared_ptr<const AudioEnvelope>& envelope() const { return _envelope; }
  // The video the envelope (or the load in flight) belongs to.
  const QString& requestedPath() const { return _requestedPath; }
  bool loading() const { return _loading; }

 private:
  void loadForCurrentVideo();
  QCoro::Task<void> load(QString path, int generation);

  WaveformLoader _loader;
  QString _requestedPath;
  int _generation = 0;
  bool _loading = false;
  std::shared_ptr<const AudioEnvelope> _envelope;
  // The marks of the last grid and duration asked for (describe runs on every publication).
  mutable std::optional<std::tuple<PackBeats, qint64>> _marksKey;
  mutable QList<qint64> _marks;
};

}  // namespace vantelo
