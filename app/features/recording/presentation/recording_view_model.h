#pragma once

// One follow recording at a time: the reference is put at the section start, three seconds are
// counted down, the camera starts, then the reference; a stop (the user's, the end of the
// section, leaving, a camera failure) stops both and saves the take. A recording whose stop or
// save failed stays pending, and no new recording starts until it is saved.
//
// Concurrent stop() calls share one stop and concurrent retrySave() calls one save; every wait
// of start() is followed by a check of the start generation, so a cancellation or disposal
// takes effect at the next step without cutting a camera call in flight. UI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "core/async/shared_operation.h"
#include "core/ports/media_player_controller.h"
#include "core/ports/recording_clock.h"
#include "features/recording/domain/practice_take.h"
#include "features/recording/domain/take_repository.h"
#include "core/ports/follow_cam_handle.h"
#include "features/recording/presentation/reference_clock_sample.h"

namespace vantelo {

enum class RecordingStatus { idle, countdown, starting, recording, stopping, saving, saveFailed, failed };

// Messages of the recorder.
inline constexpr const char* kRecordingBusy = "请先完成或保存当前录像";
inline constexpr const char* kRecordingNotReady = "播放器或摄像头尚未就绪";
inline constexpr const char* kRecordingInvalidRange = "录制区间无效";
inline constexpr const char* kRecordingStartFailed = "无法开始录制，请检查摄像头权限后重试";
inline constexpr const char* kRecordingNoFile = "未得到录像文件";
inline constexpr const char* kRecordingStopFailed = "停止或保存失败，录像不会被新一次录制覆盖，请重试";
inline constexpr const char* kRecordingSaveFailed = "录像保存失败，文件仍保留；请重试保存";
inline constexpr const char* kRecordingNothingPending = "没有待保存的录像";
// The camera left no file (or an empty one): there is nothing to keep, so the take is dropped
// instead of waiting for a save that can never succeed.
inline constexpr const char* kRecordingNothingWritten = "摄像头没有写出录像文件，本次录像未保存，请重新录制";

struct RecordingStartRequest {
  std::shared_ptr<FollowCamHandle> handle;
  QString path;  // where the camera writes
  QString packId;
  QPointer<MediaPlayerController> player;
  bool referenceMirrored = false;
  QString referencePath;
  bool selfieMirrored = true;
  qint64 startMs = 0;
  qint64 endMs = 0;
};

class RecordingViewModel : public QObject {
  Q_OBJECT

 public:
  struct Options {
    RecordingClock* clock = &RecordingClock::system();
    // The camera's folder: a recording file inside it is deleted once its take is stored (the
    // take has its own durable copy). Empty: nothing is deleted.
    QString cameraFolder;
    // When the first correlation sample of the reference is taken after the start: the player
    // settles into its steady pace first.
    std::chrono::milliseconds alignmentSettleDelay{400};
    // The gap between correlation samples of the reference, taken for as long as the recording
    // runs. The pair the take keeps must agree within 2 ms: a player whose clock follows the
    // sound device runs a little faster or slower than the steady clock, so a short gap keeps
    // that drift inside it while a pause, seek or stall between them still shows. On a busy
    // machine the player also shifts its pictures by several milliseconds now and then (it
    // catches up with the sound), so samples come often (a 4 s take has six): two of them
    // within one steady stretch are then at hand.
    std::chrono::milliseconds alignmentSampleDelay{250};
    // How many frame changes each correlation sample looks at (it takes their median).
    int alignmentSampleChanges = 12;
  };

  explicit RecordingViewModel(std::shared_ptr<TakeRepository> takes, QObject* parent = nullptr);
  RecordingViewModel(std::shared_ptr<TakeRepository> takes, Options options, QObject* parent = nullptr);
  ~RecordingViewModel() override;

  // Completes when the recording runs, was cancelled or failed (failures are passed on after the
  // state was updated).
  QCoro::Task<void> start(RecordingStartRequest request);
  // The saved take, or none when nothing was recording.
  QCoro::Task<std::optional<PracticeTake>> stop();
  QCoro::Task<PracticeTake> retrySave();
  void cancelCountdown();
  void cancelStart();
  void dispose();

  RecordingStatus status() const { return _status; }
  int countdownSeconds() const { return _countdownSeconds; }
  const std::optional<QString>& error() const { return _error; }
  qint64 endOfSectionMs() const { return _endMs; }
  const std::optional<PracticeTake>& pendingTake() const { return _pendingTake; }
  const std::optional<PracticeTake>& lastSavedTake() const { return _lastSavedTake; }
  bool active() const;
  bool disposed() const { return _disposed; }

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<void> _start(RecordingStartRequest request, int gen);
  QCoro::Task<void> _failStart(std::exception_ptr failure);
  QCoro::Task<std::optional<PracticeTake>> _stop();
  QCoro::Task<PracticeTake> _save();
  QCoro::Task<void> _sampleAlignment(int gen);
  void _deleteCameraFile(const QString& path, const QString& kept);
  void _notify();
  bool _current(int gen) const { return gen == _startGeneration && !_disposed; }

  std::shared_ptr<TakeRepository> _takes;
  Options _options;
  RecordingStatus _status = RecordingStatus::idle;
  int _countdownSeconds = 0;
  std::optional<QString> _error;
  qint64 _endMs = 0;
  std::shared_ptr<FollowCamHandle> _handle;
  QPointer<MediaPlayerController> _player;
  std::optional<PracticeTake> _pendingTake;
  std::optional<PracticeTake> _lastSavedTake;
  int _startGeneration = 0;
  int _takeCounter = 0;
  bool _disposed = false;
  SharedOperation<std::optional<PracticeTake>> _pendingStop;
  SharedOperation<PracticeTake> _pendingSave;
  // The correlation samples of the running recording's reference.
  std::vector<ReferenceClockSample> _samples;
  std::optional<FollowCamRecording> _recorded;
};

}  // namespace vantelo
