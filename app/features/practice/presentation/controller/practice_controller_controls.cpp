// The practice keys and the controls the practice layout owns outright: collapsing, fullscreen,
// mirror, sound, the loop switch, the preparation time, and the saved zoom focus of the
// reference view.

#include "core/errors.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_clock.h"
#include "features/practice/presentation/controller/practice_compare.h"
#include "features/practice/presentation/controller/practice_controller.h"
#include "core/async/run_detached.h"
#include "core/logging.h"

namespace vantelo {

namespace {
constexpr qint64 kMirrorDebounceMicros = 50'000;
const char* const kPrimaryFocusKey = "primary";
}  // namespace

bool PracticeController::dispatchPracticeKey(const QString& name) {
  // While recording, the keys are consumed and do nothing.
  if (recordingActive()) return true;
  if (name == QLatin1String("space")) {
    runDetached(togglePlay(), lcPractice, "play key");
    return true;
  }
  // The other keys belong to the parts; one nobody uses stays with the focused widget.
  for (const auto& part : parts())
    if (part->handleKey(name)) return true;
  return false;
}

void PracticeController::toggleChrome() {
  _chromeHidden = !_chromeHidden;
  rebuild();
}

void PracticeController::toggleFullscreen() {
  _fullscreen = !_fullscreen;
  // Leaving fullscreen always brings the control area back.
  _chromeHidden = _fullscreen;
  rebuild();
}

void PracticeController::toggleMirror() {
  const qint64 now = _clock.steadyMicros();
  if (_lastMirrorTapAt && now - *_lastMirrorTapAt < kMirrorDebounceMicros) return;
  _lastMirrorTapAt = now;
  _vm.setMirror(!session().mirrored);
  _mirrorView = session().mirrored;
  bumpUiTick();
  schedulePersist();
}

QCoro::Task<void> PracticeController::toggleSound() {
  QPointer<PracticeController> self(this);
  if (!_primary) co_return;
  // In comparison the button switches between hearing the reference and silence.
  if (mode() == PracticeMode::compare && _comparePart) {
    co_await _comparePart->toggleSound();
    co_return;
  }
  const bool wasMuted = _primary->isMuted();
  co_await _primary->setMuted(!wasMuted);
  if (!self) co_return;  // closed while the volume changed
  _compareListen = wasMuted ? QString::fromLatin1("left") : QString::fromLatin1("mute");
  bumpUiTick();
  co_await persistProgress();
}

QCoro::Task<void> PracticeController::setLoopSwitch(bool on) {
  QPointer<PracticeController> self(this);
  const PracticeSession& s = session();
  if (on) {
    if (!s.startMs || !s.endMs || *s.startMs >= *s.endMs) {
      co_await editLoopRange();
      co_return;
    }
    _vm.setLoop(PracticeLoopMode::ab, true);
  } else {
    _vm.setLoop(s.loopMode, false);
  }
  rebuild();
  co_await persistProgress();
}

QCoro::Task<void> PracticeController::setPreparationSeconds(int seconds) {
  QPointer<PracticeController> self(this);
  cancelPreparation();
  if (!_pack || !_services.upsertPack) co_return;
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
  _pack = next;
  rebuild();
}

std::optional<VideoFocus> PracticeController::referenceFocus() const {
  if (!_pack || _referencePath != _pack->activeVideoPath()) return std::nullopt;
  const QString key = _pack->activeAngleId.value_or(QString::fromLatin1(kPrimaryFocusKey));
  return _pack->videoFocus.value(key);
}

QCoro::Task<void> PracticeController::saveVideoFocus(std::optional<VideoFocus> focus) {
  QPointer<PracticeController> self(this);
  if (!_pack || !_services.upsertPack || _referencePath != _pack->activeVideoPath()) co_return;
  DancePack base = _services.packById ? _services.packById(_pack->id).value_or(*_pack) : *_pack;
  const QString key = base.activeAngleId.value_or(QString::fromLatin1(kPrimaryFocusKey));
  const VideoFocusMap map = focus ? base.videoFocus.inserted(key, *focus) : base.videoFocus.removed(key);
  DancePack next = base.copyWith({.videoFocus = map});
  try {
    co_await _services.upsertPack(next);
  } catch (...) {
    if (self) flash(QString::fromUtf8("视野未保存，当前缩放仍可使用"));
    co_return;
  }
  if (self) _pack = next;
}

}  // namespace vantelo
