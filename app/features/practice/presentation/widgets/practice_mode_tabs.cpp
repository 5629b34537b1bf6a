#include "features/practice/presentation/widgets/practice_mode_tabs.h"

#include <QHBoxLayout>

#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "ui/widgets/va_mode_tab.h"

namespace vantelo {

namespace {

QString modeLabel(PracticeMode mode) {
  switch (mode) {
    case PracticeMode::compare:
      return QStringLiteral("并排");
    case PracticeMode::follow:
      return QStringLiteral("跟拍");
    case PracticeMode::solo:
      break;
  }
  return QStringLiteral("单练");
}

QString modeKey(PracticeMode mode) {
  switch (mode) {
    case PracticeMode::compare:
      return QStringLiteral("compare");
    case PracticeMode::follow:
      return QStringLiteral("follow");
    case PracticeMode::solo:
      break;
  }
  return QStringLiteral("solo");
}

}  // namespace

QWidget* buildPracticeModeTabs(PracticeIntents* intents, const PracticeState& state, QWidget* parent) {
  auto* tabs = new QWidget(parent);
  tabs->setObjectName(QStringLiteral("practice_mode_tabs"));
  auto* row = new QHBoxLayout(tabs);
  row->setContentsMargins(8, 0, 0, 0);
  row->setSpacing(2);
  for (const PracticeMode mode : state.compare.modes) {
    auto* tab = new VaModeTab(
        modeLabel(mode), state.session.mode == mode, [intents, mode] { Q_EMIT intents->modeChosen(mode); }, tabs);
    tab->setObjectName(QStringLiteral("practice_mode_") + modeKey(mode));
    row->addWidget(tab);
  }
  return tabs;
}

void addPracticeModeTabs(QWidget* appBar, PracticeIntents* intents, const PracticeState& state) {
  auto* row = appBar ? qobject_cast<QHBoxLayout*>(appBar->layout()) : nullptr;
  if (!row || state.compare.modes.size() < 2) return;
  row->addWidget(buildPracticeModeTabs(intents, state, appBar));
}

}  // namespace vantelo
