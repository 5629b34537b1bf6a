/*
 * Stacks an optional heading and any added widgets or paragraphs in a themed frame, in the order
 * in which the calls arrive.
 */
#include "features/settings/presentation/widgets/settings_card.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/va_accessibility.h"

namespace vantelo {

SettingsCard::SettingsCard(const QString& title, QWidget* parent) : QFrame(parent) {
  setThemeKind(this, "card");
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(18, 16, 18, 16);
  _layout->setSpacing(8);
  // An empty title leaves the heading out altogether, as for the card that holds just the usage
  // guide row.
  if (!title.isEmpty()) {
    auto* heading = new HeadingLabel(title, this);
    setTextRole(heading, "title");
    heading->setAccessibleName(title);
    _layout->addWidget(heading);
  }
}

void SettingsCard::addContent(QWidget* widget) {
  // Buttons keep their own width, at the start of the line; rows and cards take the whole width.
  const bool compact = qobject_cast<QPushButton*>(widget) && widget->objectName() != QLatin1String("guideRow") &&
                       widget->objectName() != QLatin1String("backupRow");
  // A QPushButton named "copyFeedbackButton" goes left at its own width, while "guideRow" fills
  // the line. The name is read at this moment, so renaming a button later does not move it.
  if (compact) _layout->addWidget(widget, 0, Qt::AlignLeft);
  else _layout->addWidget(widget);
}

void SettingsCard::addText(const QString& text) {
  auto* label = new QLabel(text, this);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  _layout->addWidget(label);
}

}  // namespace vantelo
