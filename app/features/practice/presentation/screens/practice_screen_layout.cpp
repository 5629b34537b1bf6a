// The controls the practice layout owns outright: collapsing, fullscreen, mirror, sound, the loop
// switch, the preparation time, and the saved zoom focus of the reference view.

#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "core/time/clock.h"
#include "features/practice/presentation/screens/practice_layout_view.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "features/practice/presentation/screens/practice_stage.h"

namespace vantelo {

namespace {
// A second tap 40,000 µs after an accepted one is dropped; one at exactly 50,000 µs passes, since
// the check is strictly less than.
constexpr qint64 kMirrorDebounceMicros = 50'000;
const char* const kPrimaryFocusKey = "primary";
}  // namespace

void PracticeScreen::_toggleChrome() {
  _chromeHidden = !_chromeHidden;
  rebuild();
}

// A collapse chosen by hand is not remembered: chrome hidden, then into fullscreen and out again,
// ends with the chrome shown.
void PracticeScreen::_toggleFullscreen() {
  _fullscreen = !_fullscreen;
  // Leaving fullscreen always brings the control area back.
  _chromeHidden = _fullscreen;
  rebuild();
}

void PracticeScreen::_toggleMirror() {
  const qint64 now = steadyMicros();
  if (_lastMirrorTapAt && now - *_lastMirrorTapAt < kMirrorDebounceMicros) return;
  // Only accepted taps move the reference time, so a burst of dropped taps cannot extend the wait.
  _lastMirrorTapAt = now;
  _vm.setMirror(!session().mirrored);
  // Read back from the session after the write, so the view follows what the view model holds.
  _mirrorView = session().mirrored;
  if (_layout) _layout->stage()->applyMirror();
  bumpUiTick();
  _schedulePersist();
}

QCoro::Task<void> PracticeScreen::_toggleSound() {
  QPointer<PracticeScreen> self(this);
  if (!_primary) co_return;
  const bool wasMuted = _primary->isMuted();
  co_await _primary->setMuted(!wasMuted);
  if (!self) co_return;  // closed while the volume changed
  // Unmuting selects "left" whatever was selected before the mute; an earlier "right" is not
  // restored.
  _compareListen = wasMuted ? QString::fromLatin1("left") : QString::fromLatin1("mute");
  bumpUiTick();
  co_await _persistProgress();
}

QCoro::Task<void> PracticeScreen::_setLoopSwitch(bool on) {
  QPointer<PracticeScreen> self(this);
  const PracticeSession& s = session();
  if (on) {
    // The loop needs both marks with A before B: A 4000 with B 4000 opens the range sheet instead.
    // The sheet's path stores its own result, and a cancel leaves the switch as it was.
    if (!s.startMs || !s.endMs || *s.startMs >= *s.endMs) {
      co_await _editLoopRange();
      co_return;
    }
    _vm.setLoop(PracticeLoopMode::ab, true);
  } else {
    // Switching off passes the current mode back, so only the enabled state changes.
    _vm.setLoop(s.loopMode, false);
  }
  rebuild();
  co_await _persistProgress();
}

QCoro::Task<void> PracticeScreen::_setPreparationSeconds(int seconds) {
  QPointer<PracticeScreen> self(this);
  _cancelPreparation();
  if (!_pack || !_services.upsertPack) co_return;
  // The edit starts from the pack as stored now, so changes written since _pack was loaded are not
  // overwritten; _pack serves only when the lookup gives nothing.
  DancePack base = _services.packById ? _services.packById(_pack->id).value_or(*_pack) : *_pack;
  DancePack next = base.copyWith({.preparationSeconds = seconds});
  try {
    co_await _services.upsertPack(next);
  } catch (...) {
    // Not reported: the pack keeps its old preparation time.
    logCaught(lcPractice, "storing the preparation time");
    co_return;
  }
  if (!self) co_return;  // closed while writing
  // Replaced only after the write succeeded, so the screen never counts down with a time that was
  // not stored.
  _pack = next;
  rebuild();
}

std::optional<VideoFocus> PracticeScreen::_referenceFocus() const {
  // A focus belongs to one video, so none is given while the player's path differs from the pack's
  // active one.
  if (!_pack || _referencePath != _pack->activeVideoPath()) return std::nullopt;
  const QString key = _pack->activeAngleId.value_or(QString::fromLatin1(kPrimaryFocusKey));
  return _pack->videoFocus.value(key);
}

QCoro::Task<void> PracticeScreen::_saveVideoFocus(std::optional<VideoFocus> focus) {
  QPointer<PracticeScreen> self(this);
  if (!_pack || !_services.upsertPack || _referencePath != _pack->activeVideoPath()) co_return;
  DancePack base = _services.packById ? _services.packById(_pack->id).value_or(*_pack) : *_pack;
  const QString key = base.activeAngleId.value_or(QString::fromLatin1(kPrimaryFocusKey));
  // No focus removes the entry for this angle; the entries of other angles stay in the map.
  const VideoFocusMap map = focus ? base.videoFocus.inserted(key, *focus) : base.videoFocus.removed(key);
  DancePack next = base.copyWith({.videoFocus = map});
  try {
    co_await _services.upsertPack(next);
  } catch (...) {
    logCaught(lcPractice, "storing the view");
    if (self) _flashAb(QString::fromUtf8("视野未保存，当前缩放仍可使用"));
    co_return;
  }
  if (self) _pack = next;
}

}  // namespace vantelo
