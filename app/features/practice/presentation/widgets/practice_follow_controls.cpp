/*
 * Offers the buttons of follow mode and reports their clicks, without acting on them itself. Each
 * click is wired straight to a PracticeIntents signal, and refresh() redraws the texts, colours
 * and enabled states from PracticeFollowState. A separate function adds a history button to an app
 * bar; it raises the same intent as the history button in the controls.
 */
#include "features/practice/presentation/widgets/practice_follow_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "features/practice/presentation/controller/practice_follow_state.h"
#include "features/practice/presentation/screens/practice_intents.h"

namespace vantelo {

// Does nothing for a null bar, for a bar whose layout is not a QHBoxLayout, or when follow mode is
// not available. The enabled state is taken once from the given state; refresh() of the controls
// does not reach this button.
void addPracticeTakeHistoryAction(QWidget* appBar, PracticeIntents* intents, const PracticeFollowState& state) {
  auto* row = appBar ? qobject_cast<QHBoxLayout*>(appBar->layout()) : nullptr;
  if (!row || !state.available) return;
  auto* history = new QPushButton(QStringLiteral("录像历史"), appBar);
  history->setObjectName(QStringLiteral("practice_take_history"));
  history->setFlat(true);
  history->setEnabled(!state.recording && !state.busy);
  QObject::connect(history, &QPushButton::clicked, intents, &PracticeIntents::takeHistoryPressed);
  // The index counts layout items, spacers included: in a row of four the button goes to index 3,
  // before the last. The max matters for an empty row, where the index is 0 instead of -1.
  row->insertWidget(std::max(0, row->count() - 1), history);
}

PracticeFollowControls::PracticeFollowControls(PracticeIntents* intents, const PracticeFollowState& state,
                                               QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("practice_follow_controls"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  _notice = new QLabel(this);
  _notice->setObjectName(QStringLiteral("practice_follow_notice"));
  _notice->setWordWrap(true);
  QFont font = _notice->font();
  font.setPointSize(12);
  _notice->setFont(font);
  column->addWidget(_notice);
  auto* row = new QHBoxLayout;
  _mirror = new QPushButton(this);
  _mirror->setObjectName(QStringLiteral("practice_follow_mirror"));
  _record = new QPushButton(this);
  _record->setObjectName(QStringLiteral("practice_follow_record"));
  _record->setMinimumSize(120, 44);
  _history = new QPushButton(this);
  _history->setObjectName(QStringLiteral("practice_follow_history"));
  _review = new QPushButton(QStringLiteral("回看"), this);
  _review->setObjectName(QStringLiteral("practice_follow_review"));
  for (QPushButton* button : {_mirror, _record, _history, _review}) row->addWidget(button);
  row->addStretch(1);
  column->addLayout(row);
  connect(_mirror, &QPushButton::clicked, intents, &PracticeIntents::selfieMirrorToggled);
  connect(_record, &QPushButton::clicked, intents, &PracticeIntents::followRecordToggled);
  connect(_history, &QPushButton::clicked, intents, &PracticeIntents::takeHistoryPressed);
  connect(_review, &QPushButton::clicked, intents, &PracticeIntents::followReviewPressed);
  // The mirror, record and history buttons have no text until this call, and it needs all the
  // widgets above to exist.
  refresh(state);
}

void PracticeFollowControls::refresh(const PracticeFollowState& state) {
  // Mirroring and the history are locked both while recording and while the recorder is busy, so
  // neither can change under a running take.
  const bool active = state.recording || state.busy;
  _notice->setText(state.notice.value_or(QStringLiteral("示范与自拍分开显示 · 可收起取景画面 · 录像仅存本机")));
  _notice->setStyleSheet(state.recording ? QStringLiteral("color:#E5484D;") : QString());
  _mirror->setText(state.selfieMirrored ? QStringLiteral("自拍镜面 ON") : QStringLiteral("自拍镜面 OFF"));
  _mirror->setEnabled(!active);
  _record->setText(state.mainButtonLabel);
  // The countdown is cancelled with the same button; otherwise it waits while the recorder is busy.
  _record->setEnabled(!state.busy || state.status == RecordingStatus::countdown);
  // An empty style sheet removes the red look again once recording has ended.
  _record->setStyleSheet(state.recording ? QStringLiteral("background:#E5484D;color:white;") : QString());
  _history->setText(QStringLiteral("录像历史（%1）").arg(state.takeCount));
  _history->setEnabled(!active);
  // Review follows its own flag alone and is not tied to the lock used for the mirror and history
  // buttons.
  _review->setEnabled(state.canReview);
}

}  // namespace vantelo
