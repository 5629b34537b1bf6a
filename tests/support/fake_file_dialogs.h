#pragma once

// A FileDialogPort for tests: records every request and answers from a script, optionally
// holding a dialog "open" until the test releases it.

#include <QObject>
#include <deque>
#include <qcoro/qcorosignal.h>

#include "core/ports/file_dialog_port.h"

namespace vantelo::test {

class DialogGate : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void released();
};

class FakeFileDialogs : public FileDialogPort {
 public:
  // Answers of the next save dialogs, in order (nullopt: cancelled). With no answer left, the
  // dialog answers cancelled.
  std::deque<std::optional<QString>> saveAnswers;
  std::deque<std::optional<PickedFile>> openAnswers;
  // When set, each dialog stays open until gate.released() is emitted.
  bool holdOpen = false;
  DialogGate gate;

  std::vector<OpenFileRequest> openRequests;
  std::vector<SaveFileRequest> saveRequests;
  int openDialogs = 0;  // dialogs currently shown

  QCoro::Task<std::optional<PickedFile>> openFile(OpenFileRequest request) override {
    openRequests.push_back(request);
    ++openDialogs;
    if (holdOpen) co_await qCoro(&gate, &DialogGate::released);
    --openDialogs;
    if (openAnswers.empty()) co_return std::nullopt;
    std::optional<PickedFile> answer = openAnswers.front();
    openAnswers.pop_front();
    co_return answer;
  }

  QCoro::Task<std::optional<QString>> chooseSaveLocation(SaveFileRequest request) override {
    saveRequests.push_back(request);
    ++openDialogs;
    if (holdOpen) co_await qCoro(&gate, &DialogGate::released);
    --openDialogs;
    if (saveAnswers.empty()) co_return std::nullopt;
    std::optional<QString> answer = saveAnswers.front();
    saveAnswers.pop_front();
    co_return answer;
  }

  QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request, QByteArray) override {
    co_return co_await chooseSaveLocation(std::move(request));
  }
};

}  // namespace vantelo::test
