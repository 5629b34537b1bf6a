#include "ui/widgets/va_accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>

namespace vantelo {

namespace {

constexpr const char* kToggleProperty = "vaAccessibleToggle";

class HeadingAccessible : public QAccessibleWidget {
 public:
  explicit HeadingAccessible(HeadingLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}

  QString text(QAccessible::Text t) const override {
    const auto* label = static_cast<const QLabel*>(widget());
    if (t == QAccessible::Name) return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
    return QAccessibleWidget::text(t);
  }
};

// A button announced as a button (not a check box) that tells whether it is the current choice.
class ToggleButtonAccessible : public QAccessibleWidget {
 public:
  explicit ToggleButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {
    addControllingSignal(QStringLiteral("clicked(bool)"));
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name)
      return button()->accessibleName().isEmpty() ? button()->text() : button()->accessibleName();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = button()->isChecked();
    s.pressed = button()->isDown();
    return s;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (button()->isEnabled()) names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& name) override {
    if (name == pressAction() && button()->isEnabled()) button()->click();
    else QAccessibleWidget::doAction(name);
  }

 private:
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* shellFactory(const QString& key, QObject* object) {
  // Asked once per class of the object's hierarchy, most derived first: answer that first call.
  if (!object || !object->isWidgetType() || key != QLatin1String(object->metaObject()->className())) return nullptr;
  // Qt's own factory answers for plain labels; a HeadingLabel's class name reaches this one.
  if (auto* label = qobject_cast<HeadingLabel*>(object)) return new HeadingAccessible(label);
  if (object->property(kToggleProperty).toBool()) {
    if (auto* button = qobject_cast<QAbstractButton*>(object)) return new ToggleButtonAccessible(button);
  }
  return nullptr;
}

}  // namespace

void installVanteloAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(shellFactory);
}

namespace {
// A widget whose accessible interface was already made (an assistive technology is listening and
// the widget's text was set in its constructor) gets it made anew, through the factory.
void renew(QWidget* widget, QAccessible::Role wanted) {
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget);
  if (existing && existing->role() != wanted) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}
}  // namespace

HeadingLabel::HeadingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // Made while the object was still a plain label (its text is set in the base constructor).
  renew(this, QAccessible::Heading);
}

void markAsToggleButton(QAbstractButton* button) {
  button->setProperty(kToggleProperty, true);
  renew(button, QAccessible::Button);
}

}  // namespace vantelo
