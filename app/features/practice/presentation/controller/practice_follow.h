#pragma once

// Follow mode's part of the practice workspace: one button starts a recording of the current
// section (the reference goes to its start, three seconds count down, camera and reference start
// together), the end of the section or the button stops it, and the take is saved for the pack
// whatever happens to the camera or the screen meanwhile. The loop is suspended from the start
// of a recording to its end and always restored. Leaving the screen or the foreground finishes a
// running take first.
//
// The mode itself is switched by the workspace's mode tabs: they call enterFollowMode() and
// leaveFollowMode(), and returnToSolo is how a camera failure asks them to go back to solo.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/ports/follow_cam_handle.h"
#include "features/practice/presentation/controller/practice_follow_state.h"
#include "features/practice/presentation/controller/practice_workspace.h"
#include "features/recording/domain/take_repository.h"
#include "features/recording/presentation/recording_view_model.h"
#include "features/recording/presentation/widgets/take_history_sheet.h"

namespace vantelo {

class PracticeFollow : public PracticePart {
  Q_OBJECT

 public:
  struct Sheets {
    // The review of a recording; true when the dancer chose to compare it.
    std::function<QCoro::Task<bool>(QWidget*, QString path, bool canCompare)> review;
    // The take history; the take chosen for comparison. `measure` reads the pack's take storage
    // again (after a delete).
    std::function<QCoro::Task<std::optional<PracticeTake>>(
        QWidget*, TakeDeleteAction, qint64 bytes, std::function<QCoro::Task<qint64>()> measure, QList<PracticeTake>)>
        history;
    // "删除这条录像？"
    std::function<QCoro::Task<bool>(QWidget*)> confirmDelete;
    // A snack bar with an action that stays until dismissed ("重试保存").
    std::function<void(QString message, QString action, std::function<void()> run)> snackWithAction;
  };

  PracticeFollow(PracticeWorkspace& workspace, std::shared_ptr<TakeRepository> takes, QString cameraFolder,
                 QObject* parent = nullptr);
  ~PracticeFollow() override;

  void setSheets(Sheets sheets) { _sheets = std::move(sheets); }
  // Opens the comparison of a take (the comparison part's); none: not offered.
  void setOpenComparison(std::function<void(PracticeTake)> open) { _openComparison = std::move(open); }
  // Told of every take the dancer deleted (the comparison and the ghost drop it).
  void setTakeDeleted(std::function<void(QString)> deleted) { _takeDeleted = std::move(deleted); }
  void setReturnToSolo(std::function<void()> back) { _returnToSolo = std::move(back); }
  // Whether the program is in the foreground (a recording is not started in the background).
  void setResumed(std::function<bool()> resumed) { _resumed = std::move(resumed); }

  // The mode tabs' side.
  void enterFollowMode();
  void leaveFollowMode();
  // A take in saveFailed blocks mode changes and leaving until it is saved.
  bool blocksLeaving() const;
  // While the take history opens, shows or deletes a take, leaving waits (the screen stays), so
  // that no sheet is left over another page and no delete is cut in half.
  bool historyBusy() const { return _historyFlows > 0; }

  // The intents of the follow controls and the selfie picture.
  QCoro::Task<void> toggleFollowRecord();
  QCoro::Task<void> finishFollow(bool showReview = true);
  QCoro::Task<void> loadTakes();
  QCoro::Task<void> reviewLastFollow();
  QCoro::Task<void> showTakeHistory();
  // The history's delete: asks, deletes the take and its video, reloads; true when deleted.
  QCoro::Task<bool> deleteTake(PracticeTake take);
  // The pack's owned take storage in bytes (0 without a pack).
  QCoro::Task<qint64> takeStorageBytes();
  void toggleSelfieMirror();
  void onFollowCamReady(std::shared_ptr<FollowCamHandle> handle);
  void onFollowCamWithdrawn() { _followCam.reset(); }
  QCoro::Task<void> onFollowCameraFatal(QString message);

  PracticeFollowState followState() const;
  RecordingViewModel& recorder() { return *_recording; }
  // The workspace's clock as the recorder sees it (the countdown overlay draws on it).
  RecordingClock& recordingClock() { return *_clock; }
  const QList<PracticeTake>& packTakes() const { return _packTakes; }
  // Where the camera writes the next recording: "recording_" + microseconds + ".mp4" in the
  // camera folder (created when missing).
  QString followOutPath() const;
  // The camera folder of the program: "vantelo_recordings" in the temporary folder.
  static QString defaultCameraFolder();
  // The state section for PracticeState.
  void describe(PracticeState& state) const override;

  // --- PracticePart ---
  void primaryTicked() override;
  void stopActivities() override;
  bool recordingActive() const override;

 Q_SIGNALS:
  void followChanged();

 private:
  void _restoreRecordingLoop();
  QCoro::Task<void> _rememberFollowTake(PracticeTake take);
  QCoro::Task<void> _reviewTake(PracticeTake take);
  void _onRecordingChanged();
  bool _followRecording() const { return _recording->status() == RecordingStatus::recording; }
  bool _followBusy() const;
  bool _inFollowMode() const;
  QString _mainButtonLabel() const;

  std::shared_ptr<TakeRepository> _takes;
  QString _cameraFolder;
  std::unique_ptr<RecordingClock> _clock;
  std::unique_ptr<RecordingViewModel> _recording;
  QList<PracticeTake> _packTakes;
  std::optional<PracticeSession> _sessionBeforeRecording;
  bool _followFinishing = false;
  int _followCamEpoch = 0;
  bool _followCamFailed = false;
  std::optional<QString> _followNotice;
  std::shared_ptr<FollowCamHandle> _followCam;
  bool _followStarting = false;
  std::optional<QString> _lastFollowPath;
  bool _selfieMirrored = true;
  int _historyFlows = 0;
  Sheets _sheets;
  std::function<void(PracticeTake)> _openComparison;
  std::function<void(QString)> _takeDeleted;
  std::function<void()> _returnToSolo;
  std::function<bool()> _resumed;
};

}  // namespace vantelo
