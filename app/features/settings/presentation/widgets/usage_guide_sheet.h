#pragma once

// The three-step usage guide, opened by the library screen (with its import action) and by the
// settings screen (without). Its bottom button closes the sheet and then runs the import action
// when there is one.

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QPushButton;
class QToolButton;

namespace vantelo {

class UsageGuideSheet : public QWidget {
  Q_OBJECT

 public:
  explicit UsageGuideSheet(bool hasImport, QWidget* parent = nullptr);

  // Opens the guide over the window of `context` in a panel at most 88 % of the window high;
  // completes once it has closed (and `onImport`, when given, has been started).
  static QCoro::Task<void> show(QWidget* context, std::function<void()> onImport = {});

  QPushButton* confirmButton() const { return _confirm; }
  QToolButton* closeButton() const { return _close; }
  QPushButton* advancedToggle() const { return _advancedToggle; }
  QWidget* advancedSection() const { return _advanced; }

  QSize sizeHint() const override;

 private:
  QPushButton* _confirm;
  QToolButton* _close;
  QPushButton* _advancedToggle;
  QWidget* _advanced;
  QWidget* _body;
};

}  // namespace vantelo
