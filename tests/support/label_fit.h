#pragma once

// The texts of a page that are not drawn whole: a wrapped label shorter than its text needs at
// the width it was given, a one-line label narrower or shorter than its text, or a label that
// reaches outside the window. Each entry names the label and what it lacks.

#include <QAbstractScrollArea>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace vantelo::test {

// Whether the label lies in the scrolled content of a scroll area (it may be scrolled away).
inline bool insideScrolledContent(const QWidget* widget) {
  for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
      return true;
  }
  return false;
}

inline QStringList labelsCutOff(const QWidget* root) {
  QStringList cut;
  const QWidget* window = root->window();
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(window) || !label->isVisible() || label->text().isEmpty()) continue;
    const QString name = QStringLiteral("「%1」 (%2) ").arg(label->text().left(24), label->objectName());
    const QSize size = label->size();
    if (label->wordWrap()) {
      const int needed = label->heightForWidth(size.width());
      if (needed > size.height())
        cut << name + QStringLiteral("is %1 high at width %2 but needs %3")
                          .arg(size.height())
                          .arg(size.width())
                          .arg(needed);
    } else {
      const QSize needed = label->minimumSizeHint();
      if (needed.width() > size.width() || needed.height() > size.height())
        cut << name + QStringLiteral("is %1×%2 but needs %3×%4")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(needed.width())
                          .arg(needed.height());
    }
    const QRect inWindow(label->mapTo(window, QPoint(0, 0)), size);
    if (!insideScrolledContent(label) && !window->rect().contains(inWindow))
      cut << name + QStringLiteral("reaches outside the window (%1,%2 %3×%4)")
                        .arg(inWindow.x())
                        .arg(inWindow.y())
                        .arg(inWindow.width())
                        .arg(inWindow.height());
  }
  return cut;
}

}  // namespace vantelo::test
