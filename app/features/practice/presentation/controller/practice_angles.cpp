#include "features/practice/presentation/controller/practice_angles.h"

#include <QFileInfo>
#include <chrono>

#include "core/errors.h"
#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_state.h"

namespace vantelo {

namespace {

// The players' state a switch keeps: taken once, before the first open of a run of switches.
struct HeldPlayback {
  std::chrono::microseconds position{0};
  double speed = 1.0;
  bool muted = true;
  bool playing = false;
};

// Opens `path` in the primary and gives it back the held state, in the order the dancer hears
// it: sound, speed, place, then the start.
QCoro::Task<void> openKeeping(MediaPlayerController* primary, QString path, HeldPlayback held) {
  // A missing angle file fails here, before the player leaves the video it shows.
  const QFileInfo file(path);
  if (path.isEmpty() || !file.isFile() || file.size() == 0) {
    throw StateError(QStringLiteral("源视频不存在：") + path);
  }
  co_await primary->open(path);
  co_await primary->setMuted(held.muted);
  co_await primary->setSpeed(held.speed);
  co_await primary->seek(held.position);
  if (held.playing) co_await primary->play();
}

DancePack withActiveAngle(const DancePack& pack, const std::optional<QString>& angleId) {
  return angleId ? pack.copyWith({.activeAngleId = *angleId}) : pack.copyWith({.clearActiveAngle = true});
}

bool hasAngle(const DancePack& pack, const QString& id) {
  for (const PackAngle& angle : pack.angles)
    if (angle.id == id) return true;
  return false;
}

}  // namespace

PracticeAngles::PracticeAngles(PracticeWorkspace& workspace, PracticeAngleServices services, QObject* parent)
    : PracticePart(workspace, parent), _services(std::move(services)) {}

void PracticeAngles::describe(PracticeState& state) const {
  const auto& pack = workspace().pack();
  state.angleStrip.shown = pack.has_value();
  state.angleStrip.angles = pack ? pack->angles : QList<PackAngle>{};
  state.angleStrip.activeAngleId = pack ? pack->activeAngleId : std::nullopt;
  state.angleStrip.busy = _switching;
  state.angleStrip.stripScroll = _stripScroll;
}

QCoro::Task<void> PracticeAngles::switchAngle(std::optional<QString> angleId) {
  QPointer<PracticeAngles> self(this);
  workspace().cancelPreparation();
  workspace().cancelTraining();
  if (workspace().recordingActive()) co_return;
  const std::optional<DancePack> pack = workspace().pack();
  MediaPlayerController* primary = workspace().primary();
  if (!pack || !workspace().canWritePack() || !primary) co_return;
  // A button drawn before the angle went away names nothing any more.
  if (angleId && !hasAngle(*pack, *angleId)) co_return;
  if (_switching) co_return;  // one switch at a time: the next tap comes after this one finished
  const DancePack previous = *pack;
  const QString previousPath = workspace().currentReferencePath();
  HeldPlayback held;
  held.position = primary->position();
  held.speed = primary->speed();
  held.muted = primary->isMuted();
  held.playing = primary->isPlaying();
  const QString path = withActiveAngle(previous, angleId).activeVideoPath();
  // No rebuild for the start: taps meanwhile are ignored above, and rebuilding the controls
  // twice would make the switch take longer than the open itself.
  _switching = true;
  std::exception_ptr failure;
  bool opened = false;
  try {
    QCoro::Task<void> open = openKeeping(primary, path, held);
    co_await std::move(open);
    if (!self) co_return;  // the workspace closed while the player opened
    opened = true;
    // The primary shows the other video now: whatever was tied to the old one (a take compared
    // against it) is dropped by the parts that hold it.
    workspace().referenceSwitched(path);
    // From the pack as it is now: progress writes went on while the player opened.
    const DancePack next = withActiveAngle(workspace().pack().value_or(previous), angleId);
    workspace().replacePack(next);
    QCoro::Task<void> write = workspace().writePack(next);
    co_await std::move(write);
    if (!self) co_return;  // closed while writing
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    qCWarning(lcPractice).noquote() << "Switching the angle failed:" << errorText(failure);
    // Everything goes back to what it was: the pack copy, and the picture when it had changed,
    // so that what is shown and what the pack says stay one video.
    workspace().replacePack(previous);
    if (opened || primary->lastError()) {
      try {
        QCoro::Task<void> back = openKeeping(primary, previousPath, held);
        co_await std::move(back);
      } catch (...) {
        logCaught(lcPractice, "reopening the video shown before the angle switch");
      }
      if (!self) co_return;  // closed while reopening
      workspace().referenceSwitched(previousPath);
    }
    workspace().snack(QStringLiteral("切换机位失败：") + errorText(failure));
  }
  _switching = false;
  workspace().requestRebuild();
}

QCoro::Task<void> PracticeAngles::pickAngle(QString label) {
  QPointer<PracticeAngles> self(this);
  const std::optional<DancePack> pack = workspace().pack();
  if (!pack || !workspace().canWritePack() || !_services.pickVideo || !_services.attachAngle) co_return;
  QCoro::Task<std::optional<QString>> pick = _services.pickVideo(workspace().dialogParent());
  std::optional<QString> path;
  try {
    path = co_await std::move(pick);
  } catch (...) {
    if (self) workspace().snack(QStringLiteral("添加机位失败：") + errorText(std::current_exception()));
    co_return;
  }
  if (!self || !path || path->isEmpty()) co_return;  // gone, or nothing chosen
  try {
    QCoro::Task<DancePack> attach = _services.attachAngle(label, pack->id, *path);
    const DancePack answered = co_await std::move(attach);
    if (!self) co_return;  // closed while the video was copied
    // The copy of the pack takes the new angle list; the active angle stays the one shown (an
    // angle switch may have run meanwhile).
    const DancePack current = workspace().pack().value_or(answered);
    workspace().replacePack(current.copyWith({.angles = answered.angles}));
  } catch (...) {
    if (!self) co_return;
    qCWarning(lcPractice).noquote() << "Adding an angle failed:" << errorText(std::current_exception());
    workspace().snack(QStringLiteral("添加机位失败：") + errorText(std::current_exception()));
    co_return;
  }
  workspace().requestRebuild();
}

}  // namespace vantelo
