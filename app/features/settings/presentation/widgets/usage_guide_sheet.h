#pragma once

// The three-step usage guide, opened by the library screen (with its import action), by the
// settings screen and by the practice screen's help button (without). Its bottom button closes
// the sheet and then runs the import action when there is one. Given the practice shortcuts, it
// ends with a collapsed shortcut sheet.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QPushButton;
class QToolButton;

namespace vantelo {

// One row of the guide's shortcut sheet: the key as printed on its cap and what it does.
struct UsageGuideShortcut {
  QString keys;
  QString action;
};

class UsageGuideSheet : public QWidget {
  Q_OBJECT

 public:
  explicit UsageGuideSheet(bool hasImport, QWidget* parent = nullptr);
  // With `shortcuts`, the guide ends with a collapsed shortcut sheet of those rows.
  UsageGuideSheet(bool hasImport, QList<UsageGuideShortcut> shortcuts, QWidget* parent = nullptr);

  // Opens the guide over the window of `context` in a panel at most 88 % of the window high;
  // completes once it has closed (and `onImport`, when given, has been started).
  static QCoro::Task<void> show(QWidget* context, std::function<void()> onImport = {});
  // The same guide with a shortcut sheet (the practice screen's keys, which this sheet does not
  // know itself: the callers hand them over).
  static QCoro::Task<void> showWithShortcuts(QWidget* context, QList<UsageGuideShortcut> shortcuts,
                                             std::function<void()> onImport = {});

  QPushButton* confirmButton() const { return _confirm; }
  QToolButton* closeButton() const { return _close; }
  QPushButton* advancedToggle() const { return _advancedToggle; }
  QWidget* advancedSection() const { return _advanced; }
  // Null without shortcuts.
  QPushButton* shortcutsToggle() const { return _shortcutsToggle; }
  QWidget* shortcutsSection() const { return _shortcuts; }

  QSize sizeHint() const override;

 private:
  QPushButton* _confirm;
  QToolButton* _close;
  QPushButton* _advancedToggle;
  QWidget* _advanced;
  QPushButton* _shortcutsToggle = nullptr;
  QWidget* _shortcuts = nullptr;
  QWidget* _body;
};

}  // namespace vantelo
