// The speed operation: every player of the mode takes the new rate at once.

#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/screens/practice_screen.h"

namespace vantelo {

QCoro::Task<void> PracticeScreen::_setSpeed(double speed, bool keepTraining) {
  QPointer<PracticeScreen> self(this);
  // A speed change ends the training run unless it comes from it; not while recording.
  if (!keepTraining) _cancelTraining();
  if (recordingActive() || !_primary) co_return;
  _suspendBeatCues();
  // The change overtakes every start in flight.
  const int token = ++_playToken;
  _transportBusy = true;
  bumpUiTick();
  // Followers play takes recorded at their own reference speed (none in the solo workspace).
  bool failed = false;
  try {
    co_await _coordinator.setSpeed(_ghost, _primary.get(), _secondary, followerRate(speed, std::nullopt),
                                   followerRate(speed, std::nullopt), speed);
  } catch (...) {
    logCaught(lcPractice, "changing the playback rates");
    failed = true;
  }
  if (!self) co_return;  // the screen closed while the rates changed
  if (failed && _playToken == token) {
    // A failed change leaves both players paused.
    std::exception_ptr pauseFailure;
    try {
      co_await _pausePlayers();
    } catch (...) {
      pauseFailure = std::current_exception();
    }
    if (!self) co_return;
    if (pauseFailure) {
      if (_playToken == token) _transportBusy = false;
      std::rethrow_exception(pauseFailure);
    }
    _flashAb(QString::fromUtf8("速度切换未能完成，请重试"));
  }
  // The change is over and stored.
  if (_playToken == token) _transportBusy = false;
  bumpUiTick();
  co_await _persistProgress();
}

}  // namespace vantelo
