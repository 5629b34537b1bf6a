#pragma once

// The practice modes and the comparison with a second video: the mode tabs' switch with its
// resume rule, the second player (made when comparison mode is entered, released when it is
// left, when the program goes to the background and when the workspace closes), the second
// track (picked, checked by opening the copy, stored in the pack, or cleared back to the same
// clip), which side is heard, the offset of the second video and the soft synchronisation that
// keeps it in step while both play.
//
// The second player follows every coordinated start, stop, return to A, speed change and drag
// of the transport through the workspace's followers (addFollowers); between those, the primary
// tick keeps it in step (softSyncCompare).

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/practice/presentation/controller/compare_rules.h"
#include "features/practice/presentation/controller/follower_rate_nudge.h"
#include "features/practice/presentation/controller/practice_workspace.h"
#include "features/recording/domain/practice_take.h"

class QWidget;

namespace vantelo {

// What the comparison needs of the pack repository and the file dialog.
struct PracticeCompareServices {
  // The file-open dialog for one practice video; none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> pickVideo;
  // A check of the copied file that fails when it cannot be used.
  using Validate = std::function<QCoro::Task<void>(QString path)>;
  // Copies the file into the library, validates the copy, stores it as the pack's second video
  // (offset 0, no take) and answers the stored pack; on any failure nothing is stored.
  std::function<QCoro::Task<DancePack>(QString packId, QString path, Validate validate)> attachCompareVideo;
  // Removes a copied second video and clears the pack's comparison; answers the stored pack.
  std::function<QCoro::Task<DancePack>(QString packId)> clearCompareVideo;
};

class PracticeCompare : public PracticePart {
  Q_OBJECT

 public:
  PracticeCompare(PracticeWorkspace& workspace, PracticeCompareServices services, QObject* parent = nullptr);
  ~PracticeCompare() override;

  // --- Modes ---
  // The mode tabs: switches and shows a notice when the second video cannot be opened.
  QCoro::Task<void> chooseMode(PracticeMode next);
  // The mode change itself; a failure to open the second video is passed on (mode unchanged).
  QCoro::Task<void> setMode(PracticeMode next);

  // --- The second player ---
  // Opens the comparison source in a new second player (or takes `prepared`, already open on
  // it) unless it is open already; without any comparison source there is none.
  QCoro::Task<void> ensureSecondary(bool force = false, std::unique_ptr<MediaPlayerController> prepared = {});
  void disposeSecondary();
  // The pack's second video when it is set and its file exists, else the pack's main video.
  static QString compareSourcePath(const DancePack& pack);

  // --- The second track ---
  QCoro::Task<void> pickCompareVideo();
  QCoro::Task<void> clearCompareVideo();

  // --- Listening, offset, synchronisation ---
  QCoro::Task<void> setCompareListen(CompareListen choice);
  // The sound button in comparison mode: the reference or silence, never the right side.
  QCoro::Task<void> toggleSound();
  QCoro::Task<void> applyCompareAudio();
  QCoro::Task<void> applyComparisonOffset(double seconds);
  void softSyncCompare();
  // The second video's position (ms) for a reference position, and its rate.
  qint64 comparisonPosition(qint64 referenceMs) const;
  double comparisonSpeed() const;

  // --- One of the dancer's takes on the right (practice_compare_takes.cpp) ---
  // The review and history sheets' "与参考对照": the take (looked up by id in the take
  // repository) becomes the right side, mapped onto the reference's time; its own section
  // becomes the session's loop (the active slot keeps its own) and the pack remembers it.
  QCoro::Task<void> openTakeComparison(QString takeId);
  // "录像镜面 ON/OFF": the take's picture mirrored or not, written into the take.
  void toggleTakeMirror();
  // The take was deleted: when it is the compared one the right side is emptied.
  QCoro::Task<void> takeDeleted(QString takeId);
  // The offset and mirrors written into the compared take 400 ms after the last change.
  void schedulePersistTakeCalibration();
  QCoro::Task<void> persistTakeCalibration();
  const std::optional<PracticeTake>& compareTake() const { return _compareTake; }
  bool compareSelfieMirrored() const { return _compareSelfieMirrored; }

  // --- Reading (tests and the view) ---
  MediaPlayerController* secondary() const { return _secondary.get(); }
  const QString& secondaryPath() const { return _secondaryPath; }
  MediaPlayerController* pendingCompare() const { return _pending.get(); }
  bool compareCleared() const { return _compareCleared; }
  bool compareSyncing() const { return _compareSyncing; }
  int compareTick() const { return _compareTick; }
  CompareListen listen() const;

  // --- PracticePart ---
  void primaryTicked() override { softSyncCompare(); }
  void stopActivities() override;
  void addFollowers(PracticeFollowers& followers) const override;
  void describe(PracticeState& state) const override;
  void referenceChanged() override;

 private:
  static QCoro::Task<void> validateCopy(QPointer<PracticeCompare> self, QString path);
  QCoro::Task<void> correctDrift(qint64 targetMs, int epoch);
  void observeSecondaryFrame();
  void bumpCompareTick();
  void onApplicationStateChanged(Qt::ApplicationState state);
  // The pack's second video file exists (the check is kept until the path changes).
  bool compareFileExists() const;

  // At the first second player of the session, the take the pack remembers comparing is read
  // back from the take repository.
  QCoro::Task<void> restoreCompareTake();
  // The compared take is let go of: the right side empties and the pack forgets it.
  QCoro::Task<void> dropCompareTake();
  QCoro::Task<void> calibrateLater(int token);

  PracticeCompareServices _services;
  std::optional<PracticeTake> _compareTake;
  bool _compareSelfieMirrored = false;
  bool _takeRestoreTried = false;
  // Opening a take comparison puts its reference into the primary itself.
  bool _openingTake = false;
  int _calibrationToken = 0;
  bool _calibrationPending = false;
  std::unique_ptr<MediaPlayerController> _secondary;
  QString _secondaryPath;
  // A second video being prepared (opened on its copy before the pack stores it).
  std::unique_ptr<MediaPlayerController> _pending;
  bool _compareCleared = false;
  bool _compareSyncing = false;
  std::optional<qint64> _compareSyncAtMs;  // steady clock
  // The fine half of the soft sync: the second player's rate nudged while both play in step.
  FollowerRateNudge _nudge;
  int _compareTick = 0;
  // Moves on with every new or released second player: an open or a correction that ends
  // after it changed is dropped.
  int _secondaryEpoch = 0;
  // The second player was released when the program went to the background: it is made again
  // when the program is active again (in comparison mode).
  bool _restoreWhenActive = false;
  mutable std::optional<std::pair<QString, bool>> _fileCheck;
};

}  // namespace vantelo
