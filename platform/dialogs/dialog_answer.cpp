/*
 * Turns a dialog's end into one awaited result: whichever of finished and destroyed comes first
 * sets _done, and the other is ignored.
 */
#include "dialogs/dialog_answer.h"

#include <qcoro/qcorosignal.h>

namespace vantelo::platform {

DialogAnswer::DialogAnswer(QDialog* dialog) : _dialog(dialog) {
  connect(dialog, &QDialog::finished, this, [this](int result) {
    if (_done) return;
    _done = true;
    _result = result;
    Q_EMIT answered(result);
  });
  connect(dialog, &QObject::destroyed, this, [this] {
    if (_done) return;
    _done = true;
    _result = QDialog::Rejected;
    Q_EMIT answered(QDialog::Rejected);
  });
}

QCoro::Task<int> DialogAnswer::exec() {
  if (!_dialog) co_return QDialog::Rejected;
  _dialog->open();
  // An answer given during open() has already been emitted, so waiting for the signal now would
  // never end.
  if (_done) co_return _result;
  co_return co_await qCoro(this, &DialogAnswer::answered);
}

}  // namespace vantelo::platform
