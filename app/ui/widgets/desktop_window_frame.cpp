/*
 * Puts the content into a layout without margins and passes keyboard focus on to it.
 */
#include "ui/widgets/desktop_window_frame.h"

#include <QVBoxLayout>

#include "ui/theme/vantelo_theme.h"

namespace vantelo {

DesktopWindowFrame::DesktopWindowFrame(QWidget* content, QWidget* parent)
    : QWidget(parent), _content(content ? content : new QWidget) {
  // A plain QWidget subclass needs this to paint its style sheet background.
  setAttribute(Qt::WA_StyledBackground);
  setThemeKind(this, "page");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_content);
  setFocusProxy(_content);
}

}  // namespace vantelo
