/*
 * Builds the bar with the back button, the title and the help button, and updates the title in a
 * bar built earlier. The two functions share no pointer to the label: the refresh finds it by its
 * object name, so that name must stay the same in both.
 */
#include "features/practice/presentation/screens/practice_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/screens/practice_shortcuts.h"
#include "features/settings/presentation/widgets/usage_guide_sheet.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

namespace {
constexpr int kTitleWidth = 600;
}  // namespace

// A null bar, or one without the title label, is ignored. The text is cut to a fixed pixel width,
// not to the label's current size, and the tooltip keeps the full title.
void refreshPracticeAppBarTitle(QWidget* bar, const QString& title) {
  auto* label = bar ? bar->findChild<QLabel*>(QStringLiteral("practice_title")) : nullptr;
  if (!label) return;
  label->setText(label->fontMetrics().elidedText(title, Qt::ElideRight, kTitleWidth));
  label->setToolTip(title);
}

QWidget* buildPracticeAppBar(PracticeIntents* intents, const QString& title, QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("practice_app_bar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 4, 12, 4);
  auto* back = makeIconButton(VaIcon::back, QStringLiteral("返回"), bar);
  back->setObjectName(QStringLiteral("practice_back"));
  QObject::connect(back, &QToolButton::clicked, intents, &PracticeIntents::leavePressed);
  auto* label = new QLabel(bar);
  label->setObjectName(QStringLiteral("practice_title"));
  label->setStyleSheet(QStringLiteral("font-size:17px;font-weight:600;"));
  auto* help = makeIconButton(VaIcon::help, QStringLiteral("使用说明"), bar);
  help->setObjectName(QStringLiteral("practice_help"));
  QObject::connect(help, &QToolButton::clicked, bar,
                   [bar] { UsageGuideSheet::showWithShortcuts(bar, practiceShortcutSheet()); });
  row->addWidget(back);
  // The stretch of 1 gives the title the spare width, which keeps the help button at the right
  // edge.
  row->addWidget(label, 1);
  row->addWidget(help);
  // The label must already be a child of the bar here, since the refresh searches the bar's
  // children for it.
  refreshPracticeAppBarTitle(bar, title);
  return bar;
}

}  // namespace vantelo
