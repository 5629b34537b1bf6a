#include "features/practice/presentation/screens/practice_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "features/practice/presentation/screens/practice_screen.h"
#include "features/settings/presentation/widgets/usage_guide_sheet.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

namespace {
constexpr int kTitleWidth = 600;
}  // namespace

void refreshPracticeAppBarTitle(PracticeScreen* screen, QWidget* bar) {
  auto* label = bar ? bar->findChild<QLabel*>(QStringLiteral("practice_title")) : nullptr;
  if (!label) return;
  const QString title = screen->pack() ? screen->pack()->title : QStringLiteral("练习");
  label->setText(label->fontMetrics().elidedText(title, Qt::ElideRight, kTitleWidth));
  label->setToolTip(title);
}

QWidget* buildPracticeAppBar(PracticeScreen* screen, QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("practice_app_bar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 4, 12, 4);
  auto* back = makeIconButton(VaIcon::back, QStringLiteral("返回"), bar);
  back->setObjectName(QStringLiteral("practice_back"));
  QObject::connect(back, &QToolButton::clicked, screen,
                   [screen] { PracticeScreen::runDetached(screen->_leavePractice()); });
  auto* label = new QLabel(bar);
  label->setObjectName(QStringLiteral("practice_title"));
  label->setStyleSheet(QStringLiteral("font-size:17px;font-weight:600;"));
  auto* help = makeIconButton(VaIcon::help, QStringLiteral("使用说明"), bar);
  help->setObjectName(QStringLiteral("practice_help"));
  QObject::connect(help, &QToolButton::clicked, screen, [screen] { UsageGuideSheet::show(screen); });
  row->addWidget(back);
  row->addWidget(label, 1);
  row->addWidget(help);
  refreshPracticeAppBarTitle(screen, bar);
  return bar;
}

}  // namespace vantelo
