/*
 * Builds a row of mode tabs and moves that one row between the app bar and a scroll area below it
 * as the window width changes. withPracticeModeTabs() makes the frame with the tabs in the bar and
 * the scroll area empty and hidden; fitPracticeModeTabs() then moves them when needed. The
 * functions share no variables: they find the parts again by object name, so a renamed part would
 * no longer be found.
 */
#include "features/practice/presentation/widgets/practice_mode_tabs.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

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
  // Solo leaves the switch to end here, so a value outside the listed modes gets the solo label as
  // well.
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

// The selected tab is fixed from the state given here; nothing in this function updates it later,
// so another mode needs a new set of tabs.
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

namespace {
constexpr int kTabsInBarWidth = 700;
constexpr int kTabsRowHeight = 56;
}  // namespace

QWidget* withPracticeModeTabs(QWidget* appBar, PracticeIntents* intents, const PracticeState& state, QWidget* parent) {
  if (!appBar || state.compare.modes.size() < 2) return appBar;
  auto* framed = new QWidget(parent);
  framed->setObjectName(QStringLiteral("practice_app_bar_with_modes"));
  auto* column = new QVBoxLayout(framed);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  appBar->setParent(framed);
  column->addWidget(appBar);
  auto* row = new QScrollArea(framed);
  row->setObjectName(QStringLiteral("practice_mode_row"));
  row->setFrameShape(QFrame::NoFrame);
  row->setFixedHeight(kTabsRowHeight);
  row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  row->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  row->hide();
  column->addWidget(row);
  // The tabs are created only if the bar has a horizontal layout; otherwise the frame comes back
  // without them.
  if (auto* actions = qobject_cast<QHBoxLayout*>(appBar->layout()))
    actions->addWidget(buildPracticeModeTabs(intents, state, appBar));
  return framed;
}

void fitPracticeModeTabs(QWidget* barWithTabs, int width) {
  auto* row = barWithTabs ? barWithTabs->findChild<QScrollArea*>(QStringLiteral("practice_mode_row")) : nullptr;
  auto* bar = barWithTabs ? barWithTabs->findChild<QWidget*>(QStringLiteral("practice_app_bar")) : nullptr;
  auto* actions = bar ? qobject_cast<QHBoxLayout*>(bar->layout()) : nullptr;
  // A bar returned without a frame has no scroll area inside, so a single-mode bar ends here
  // untouched.
  if (!row || !actions) return;
  const bool narrow = width < kTabsInBarWidth;
  // Whether the scroll area holds a widget tells where the tabs are now, so repeated calls on the
  // same side of the limit move nothing. At 699 they go below the bar, at 700 they go back.
  if (narrow && !row->widget()) {
    if (auto* tabs = bar->findChild<QWidget*>(QStringLiteral("practice_mode_tabs"), Qt::FindDirectChildrenOnly)) {
      actions->removeWidget(tabs);
      row->setWidget(tabs);
    }
  } else if (!narrow && row->widget()) {
    // takeWidget() gives up ownership, so the tabs must get the bar as parent again.
    QWidget* tabs = row->takeWidget();
    tabs->setParent(bar);
    actions->addWidget(tabs);
    // setParent() has hidden the tabs, so they need an explicit show.
    tabs->show();
  }
  row->setVisible(narrow);
}

}  // namespace vantelo
