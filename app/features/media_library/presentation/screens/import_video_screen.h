#pragma once

// Adds one dance video to the library: choose a file, keep or edit the name filled in from the
// file name, confirm; the repository copies the file in, and this screen is replaced by the
// practice screen of the new pack.

#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/app_scope.h"
#include "core/async/progress.h"
#include "ui/widgets/navigator.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;

namespace vantelo {

class VaAppBar;

class ImportVideoScreen : public QWidget, public PopGuard {
  Q_OBJECT

 public:
  explicit ImportVideoScreen(AppScope scope, QWidget* parent = nullptr);

  // The back button is disabled while an import runs; leaving by key is refused then too.
  bool mayPop() const override { return !_busy; }

  bool busy() const { return _busy; }
  std::optional<QString> chosenPath() const { return _chosenPath; }
  QString errorText() const { return _errorText; }
  QLineEdit* nameField() const { return _name; }
  QPushButton* chooseButton() const { return _choose; }
  QPushButton* changeButton() const { return _change; }
  QPushButton* confirmButton() const { return _confirm; }
  // Shown while the video is copied in: stops the copy; the library stays as it was.
  QPushButton* cancelButton() const { return _cancel; }
  // "已复制 45%（920.0 / 2048.0 MB）" while the copy runs, empty otherwise.
  QString progressText() const;
  // The copy's share in thousandths, or -1 when no copy runs.
  int progressPerMille() const;
  VaAppBar* appBar() const { return _appBar; }
  QLabel* chosenLine() const { return _chosenLine; }

  QCoro::Task<void> pick();
  QCoro::Task<void> save();
  // Asks the running import to stop (nothing when none runs).
  void cancelImport();

 Q_SIGNALS:
  void changed();

 private:
  void rebuild();

  AppScope _scope;
  std::optional<QString> _chosenPath;
  bool _busy = false;
  QString _errorText;
  qint64 _copied = 0;
  qint64 _size = -1;  // -1: no copy reported yet
  std::shared_ptr<CancelToken> _cancelToken;

  VaAppBar* _appBar;
  QLabel* _chosenLine;
  QPushButton* _choose;
  QPushButton* _change;
  QLabel* _nameLabel;
  QLineEdit* _name;
  QLabel* _error;
  QPushButton* _confirm;
  QWidget* _confirmSpinner;
  QProgressBar* _progress;
  QLabel* _progressLine;
  QPushButton* _cancel;
};

}  // namespace vantelo
