#include "ui/widgets/scroll_column_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantelo {

ScrollColumnPage::ScrollColumnPage(const ScrollColumnLook& look, QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  body->setProperty("vaKind", QStringLiteral("scrollBody"));
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(look.outerMargins);
  _column = new QWidget(body);
  _column->setMaximumWidth(look.maxWidth);
  _columnLayout = new QVBoxLayout(_column);
  _columnLayout->setContentsMargins(look.columnMargins);
  _columnLayout->setSpacing(look.spacing);
  // Equal stretches on both sides centre the column once the window is wider than it.
  row->addStretch();
  row->addWidget(_column, 100);
  row->addStretch();
  setWidget(body);
}

}  // namespace vantelo
