#pragma once

// Awaiting a dialog's answer: the dialog may be closed by the user or destroyed together with
// its window, and either ends the wait. The watcher is owned by the awaiting coroutine, so the
// coroutine is always resumed, which a wait on the dialog's own signal cannot promise once the
// dialog is gone.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

namespace vantelo::platform {

class DialogAnswer : public QObject {
  Q_OBJECT

 public:
  explicit DialogAnswer(QDialog* dialog);

  // Shows the dialog (its own open(), which keeps the event loop running) and waits for its
  // result: QDialog::Accepted, QDialog::Rejected, or Rejected when it was destroyed.
  QCoro::Task<int> exec();

 Q_SIGNALS:
  void answered(int result);

 private:
  QPointer<QDialog> _dialog;
  bool _done = false;
  int _result = QDialog::Rejected;
};

}  // namespace vantelo::platform
