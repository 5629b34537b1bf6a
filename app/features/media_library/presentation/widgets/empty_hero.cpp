/*
 * Lays out a scrollable column of introductory texts with two buttons, whose clicks go to
 * callbacks supplied by the owner. The scroll area holds an outer page that follows its width, and
 * the column sits centred in that page. Layout stretches handle the vertical position, while
 * resizeEvent() sets the headline size and the column width.
 */
#include "features/media_library/presentation/widgets/empty_hero.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

EmptyHero::EmptyHero(std::function<void()> onImport, std::function<void()> onGuide, QWidget* parent)
    : QScrollArea(parent) {
  setObjectName(QStringLiteral("emptyHero"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget;
  outer->setProperty("vaKind", QStringLiteral("scrollBody"));
  auto* outerLayout = new QVBoxLayout(outer);
  outerLayout->setContentsMargins(24, 24, 24, 24);
  // Together with the stretch at the end this centres the column vertically while there is room;
  // once the content is taller than the view, both shrink to nothing and the panel scrolls.
  outerLayout->addStretch();
  _column = new QWidget(outer);
  _column->setMaximumWidth(620);
  auto* column = new QVBoxLayout(_column);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  auto* caption = new QLabel(QStringLiteral("第一次用，从这里开始"), _column);
  setTextRole(caption, "caption");
  column->addWidget(caption);
  // The line break is part of the text and word wrap stays off, so the headline keeps its two
  // lines at both font sizes.
  _headline = new QLabel(QStringLiteral("选一段视频，\n开始第一次练习。"), _column);
  _headline->setObjectName(QStringLiteral("heroHeadline"));
  column->addWidget(_headline);
  auto* lead = new QLabel(QStringLiteral("用老师示范或想学的舞蹈视频，放慢、反复看，再跟着练。"), _column);
  lead->setWordWrap(true);
  column->addWidget(lead);
  auto* steps = new QLabel(QStringLiteral("选视频 → 慢放练一小段 → 录下来对照"), _column);
  setTextRole(steps, "title");
  steps->setWordWrap(true);
  column->addWidget(steps);
  auto* hint = new QLabel(QStringLiteral("刚开始学？先选有老师讲解、能看清全身的基础动作视频。"), _column);
  setTextRole(hint, "small");
  hint->setWordWrap(true);
  column->addWidget(hint);
  _import = makeFilledButton(VaIcon::plus, QStringLiteral("选择练习视频"), _column);
  _import->setObjectName(QStringLiteral("heroImportButton"));
  _import->setMinimumHeight(52);
  _import->setStyleSheet(QStringLiteral("font-size: 16px;"));
  // The callback is copied into the connection, so it outlives the constructor's parameter. It is
  // called without a test, and an empty std::function would throw, so the owner must pass a
  // callable one; the same holds for onGuide.
  connect(_import, &QPushButton::clicked, this, [onImport] { onImport(); });
  column->addWidget(_import, 0, Qt::AlignLeft);
  _guide = makeTextButton(QStringLiteral("第一次用？看三步练习"), _column);
  _guide->setObjectName(QStringLiteral("heroGuideButton"));
  connect(_guide, &QPushButton::clicked, this, [onGuide] { onGuide(); });
  column->addWidget(_guide, 0, Qt::AlignLeft);
  auto* local = new QLabel(QStringLiteral("视频和录像保存在本机"), _column);
  setTextRole(local, "small");
  column->addWidget(local);

  outerLayout->addWidget(_column, 0, Qt::AlignHCenter);
  outerLayout->addStretch();
  setWidget(outer);
  // Giving the focus to the panel as a whole lands on the import button.
  setFocusProxy(_import);
}

QStringList EmptyHero::texts() const {
  QStringList out;
  // children() lists objects in creation order, which here matches the order in the layout; a
  // widget created out of order would break the top-to-bottom result. The layout itself is a child
  // too and is passed over by both casts.
  for (QObject* child : _column->children()) {
    if (auto* label = qobject_cast<QLabel*>(child)) out << label->text();
    else if (auto* button = qobject_cast<QPushButton*>(child)) out << button->text();
  }
  return out;
}

void EmptyHero::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // The headline is 36 px in a window at least 700 wide, else 28 px.
  const int size = window()->width() >= 700 ? 36 : 28;
  _headline->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; letter-spacing: -0.5px;").arg(size));
  // A centred item gets no more than its size hint, so the minimum width makes the column fill the
  // view. 48 is the outer page's left and right margins: a 500 px viewport gives 452, 900 px is
  // capped at 620, and below 48 px the result stays 0.
  _column->setMinimumWidth(std::min(620, std::max(0, viewport()->width() - 48)));
}

}  // namespace vantelo
