#pragma once

// The dialog frame of every confirmation, rename and information dialog: an optional title row
// (with a close button), scrollable content and a right-aligned action bar that wraps.

#include <QList>
#include <QPointer>
#include <QFrame>
#include <QVariant>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vantelo {

class ModalRoute;

class VaDialog : public QFrame {
  Q_OBJECT

 public:
  // `title` may be null (no title). Filled buttons among `actions` take the accent colour.
  VaDialog(QString title, QWidget* content, QList<QPushButton*> actions = {}, int maxWidth = 520, bool showClose = true,
           QWidget* parent = nullptr);

  int maxWidth() const { return _maxWidth; }
  bool showClose() const { return _showClose; }
  QWidget* content() const { return _content; }
  // Present once the dialog knows its route (see attach()).
  QWidget* titleRow() const { return _titleRow; }
  QToolButton* closeButton() const { return _closeButton; }
  QWidget* actionBar() const { return _actionBar; }
  QList<QPushButton*> actions() const { return _actions; }

  // Builds the title row for the route it is shown in: the row is there when a title is given,
  // or when showClose is set and the route can be dismissed by clicking outside.
  void attach(ModalRoute* route);

  // A button of the action bar that closes the dialog's route with `result`.
  static QPushButton* actionButton(const QString& label, QVariant result, const char* kind = "text");

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 private:
  void buildTitleRow(bool routeDismissible);

  QString _title;
  QWidget* _content;
  QList<QPushButton*> _actions;
  int _maxWidth;
  bool _showClose;
  QPointer<ModalRoute> _route;
  QVBoxLayout* _layout;
  QWidget* _titleRow = nullptr;
  QToolButton* _closeButton = nullptr;
  QScrollArea* _scroll;
  QWidget* _actionBar = nullptr;
  bool _attached = false;
};

// Shows a VaDialog as a modal route over the window of `context` and awaits the value it closes
// with (absent when dismissed).
QCoro::Task<QVariant> showVaDialog(QWidget* context, VaDialog* dialog, bool barrierDismissible = true);

}  // namespace vantelo
