/*
 * Links the beats controls to the beats part in both directions. Presses in the strip or the
 * count-in menu become signals on the intents object, and the wiring function turns those signals
 * into calls on the part, with the longer operations started as detached tasks. The way back goes
 * through the published state: the strip and the menu are built from it, and the loop view is
 * refreshed from it, so the widgets here never call the part themselves.
 */
#include "features/practice/presentation/screens/practice_beats_wiring.h"

#include <QMenu>

#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/controller/practice_beats.h"
#include "features/practice/presentation/controller/practice_controller.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/widgets/beats_strip.h"

namespace vantelo {

// Without a beats part nothing is connected and the beats intents have no effect from here. Call
// it once per pair of intents and controller, because connecting the lambdas again would run the
// operations twice.
void wirePracticeBeatsIntents(PracticeIntents& intents, PracticeController& controller) {
  PracticeIntents* in = &intents;
  PracticeBeats* beats = controller.beatsPart();
  if (!beats) return;
  auto run = [](QCoro::Task<void> task, const char* what) { runDetached(std::move(task), lcPractice, what); };
  QObject::connect(in, &PracticeIntents::beatsAnalyzePressed, beats, [beats] {
    // The wrapper turns a task with a result into one without, dropping the tempo found. The part
    // is passed as a parameter and not captured: a parameter is kept in the coroutine's own frame,
    // while captures would die with this local lambda as soon as the handler returns.
    auto analyze = [](QPointer<PracticeBeats> part) -> QCoro::Task<void> {
      QCoro::Task<std::optional<double>> analysis = part->analyzeBeatsFromVideo(false);
      co_await std::move(analysis);
    };
    runDetached(analyze(beats), lcBeats, "the tempo analysis");
  });
  QObject::connect(in, &PracticeIntents::bpmEditPressed, beats, [beats, run] { run(beats->editBpm(), "tempo edit"); });
  QObject::connect(in, &PracticeIntents::beatsImportPressed, beats,
                   [beats, run] { run(beats->importBeatsJson(), "beat file import"); });
  QObject::connect(in, &PracticeIntents::count1HerePressed, beats,
                   [beats, run] { run(beats->setCount1Here(), "count 1 here"); });
  QObject::connect(in, &PracticeIntents::eightCountLoopPressed, beats,
                   [beats, run] { run(beats->onEightCountTap(), "eight-count loop"); });
  QObject::connect(in, &PracticeIntents::countCellPressed, beats,
                   [beats, run](int count, bool half) { run(beats->seekToCount(count, half), "jump to a count"); });
  QObject::connect(in, &PracticeIntents::eightWindowNudged, beats,
                   [beats, run](int step) { run(beats->nudgeEightWindow(step), "eight-count window"); });
  QObject::connect(in, &PracticeIntents::andToggled, beats, [beats] { beats->toggleAnd(); });
  QObject::connect(in, &PracticeIntents::countInChosen, beats,
                   [beats, run](QString mode) { run(beats->setCountIn(mode), "count-in choice"); });
  // The signal carries no value, so the new setting is the opposite of what the part holds at the
  // moment of the press.
  QObject::connect(in, &PracticeIntents::beatCuesToggled, beats,
                   [beats] { beats->toggleBeatCues(!beats->beatCuesOn()); });
}

// The two entries are checkable but belong to no exclusive group. Their check marks come from the
// single countIn value when the menu is built, so the state has to be read afresh for a new menu.
void addCountInChoice(QMenu* menu, PracticeIntents* intents, const PracticeBeatsState& beats) {
  menu->addSeparator();
  // Counting in needs a tempo; a choice already made can always be undone.
  const bool canCount = beats.beats.bpm.has_value();
  const auto choice = [&](const QString& label, const char* mode, const char* name) {
    QAction* action = menu->addAction(label);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    const bool chosen = beats.countIn == QLatin1String(mode);
    action->setChecked(chosen);
    // For example, with kCountInStart chosen and no tempo, the first entry stays enabled so that
    // it can be unchecked, while the second is greyed out.
    action->setEnabled(canCount || chosen);
    const QString value = QString::fromLatin1(mode);
    // The handler copies its values because it runs after this function has returned. Unchecking
    // the chosen entry sends an empty string, which stands for no count-in. Setting the check mark
    // above does not emit triggered, so building the menu changes nothing.
    QObject::connect(action, &QAction::triggered, intents,
                     [intents, value](bool on) { Q_EMIT intents->countInChosen(on ? value : QString()); });
  };
  choice(QStringLiteral("开始前数拍：5、6、7、8"), kCountInStart, "practice_count_in_start");
  choice(QStringLiteral("每遍循环前也数拍"), kCountInEveryPass, "practice_count_in_every_pass");
}

// The actions hold the bare intents pointer, so the intents object must outlive the strip. The
// scrub and ghost signals sent here are not connected by wirePracticeBeatsIntents; ghostToggled is
// handled by the comparison wiring.
BeatsStrip* buildPracticeBeatsStrip(PracticeIntents* intents, const PracticeState& state, QWidget* parent) {
  if (!state.hasPack) return nullptr;
  BeatsStripActions actions;
  actions.analyze = [intents] { Q_EMIT intents->beatsAnalyzePressed(); };
  actions.editBpm = [intents] { Q_EMIT intents->bpmEditPressed(); };
  actions.importBeats = [intents] { Q_EMIT intents->beatsImportPressed(); };
  actions.count1Here = [intents] { Q_EMIT intents->count1HerePressed(); };
  actions.eightCountLoop = [intents] { Q_EMIT intents->eightCountLoopPressed(); };
  actions.toggleCues = [intents] { Q_EMIT intents->beatCuesToggled(); };
  actions.countCell = [intents](int count, bool half) { Q_EMIT intents->countCellPressed(count, half); };
  actions.nudge = [intents](int step) { Q_EMIT intents->eightWindowNudged(step); };
  actions.toggleAnd = [intents] { Q_EMIT intents->andToggled(); };
  actions.scrubStarted = [intents] { Q_EMIT intents->scrubStarted(); };
  actions.scrubMoved = [intents](qint64 ms) { Q_EMIT intents->scrubMoved(ms); };
  actions.scrubEnded = [intents](qint64 ms) { Q_EMIT intents->scrubEnded(ms); };
  actions.toggleGhost = [intents] { Q_EMIT intents->ghostToggled(); };
  auto* strip = new BeatsStrip(state.beats, std::move(actions), parent);
  // The loop and the ghost switch are not taken from the constructor's beats state, so both are
  // set once before the strip is handed out.
  refreshPracticeBeatsLoop(strip, state);
  strip->refreshGhost(state.ghost.on);
  return strip;
}

void refreshPracticeBeatsLoop(BeatsStrip* strip, const PracticeState& state) {
  if (!strip) return;
  // A new view is filled on every call, so without an active loop its range stays unset and no
  // earlier range is carried over.
  BeatsLoopView view;
  if (state.activeLoopRange) view.range = std::make_pair(state.activeLoopRange->startMs, state.activeLoopRange->endMs);
  view.eightCount = state.session.loopMode == PracticeLoopMode::eightCount;
  view.positionMs = state.positionMs;
  strip->refreshLoop(view);
}

}  // namespace vantelo
