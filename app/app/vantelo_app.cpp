#include "app/vantelo_app.h"

#include "core/errors.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/root_pages.h"
#include "core/logging.h"
#include "ui/widgets/navigator.h"

namespace vantelo {

namespace {

// The page that holds the home content. It keeps the keyboard focus for the home screen (the
// navigator gives it to the top page) without drawing it: a plain widget repaints itself
// whole whenever it gains or loses the focus, i.e. each time the window is activated.
class HomeHost : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void focusInEvent(QFocusEvent*) override {}
  void focusOutEvent(QFocusEvent*) override {}
};

}  // namespace

VanteloApp::VanteloApp(Action beforeLoad, Action load, HomeBuilder buildHome, QWidget* parent)
    : QWidget(parent), _beforeLoad(std::move(beforeLoad)), _load(std::move(load)), _buildHome(std::move(buildHome)) {
  setObjectName(QStringLiteral("vaRoot"));
  setWindowTitle(QStringLiteral("Vantelo"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _navigator = new Navigator(this);
  layout->addWidget(_navigator);
  _homeHost = new HomeHost;
  _homeStack = new QStackedLayout(_homeHost);
  _homeStack->setContentsMargins(0, 0, 0, 0);
  _navigator->setRoot(_homeHost);
  // The spinner is shown from the start, and the recovery and the load begin at once on their
  // workers, so the library is read while the window is still being made and first painted.
  startLoad();
}

VanteloApp::~VanteloApp() = default;

QString VanteloApp::loadFailedText() {
  return QStringLiteral("本地练习库读取失败，原文件保持不变。请检查备份后重试。");
}

void VanteloApp::startLoad() {
  // The task catches its own errors; nobody awaits it.
  _loadRepository();
}

QCoro::Task<void> VanteloApp::_loadRepository() {
  QPointer<VanteloApp> self(this);
  _loading = true;
  rebuild();
  bool failed = false;
  QString refusal;
  try {
    if (_beforeLoad) co_await _beforeLoad();
    if (!self) co_return;  // the window closed while the recovery ran
    if (_load) {
      QCoro::Task<void> loading = _load();
      // While the library is read on its workers, the home screen is made behind the spinner,
      // so it can be shown the moment the load succeeded.
      if (!loading.isReady()) _prepareHome();
      co_await std::move(loading);
    }
  } catch (const StorageRootError& error) {
    // The library's folder cannot be used as it is (no home folder, a linked media folder):
    // nothing was read or written; the dancer is told why in the error's own words.
    qWarning("Library folder refused: %s", qUtf8Printable(error.message()));
    failed = true;
    refusal = error.message();
  } catch (...) {
    // Any failure of the recovery or of the load: the files stay as they are; no detail shown.
    logCaught(lcShell, "recovering and loading the library");
    failed = true;
  }
  if (!self) co_return;  // the window closed while the library loaded
  _loading = false;
  _error = !failed ? QString() : refusal.isEmpty() ? loadFailedText() : refusal;
  rebuild();
}

void VanteloApp::_prepareHome() {
  if (_prepared || !_buildHome) return;
  QWidget* home = _buildHome(_homeHost);
  if (!home) return;
  _prepared = home;
  // Kept in the stack but not current: hidden, yet sized like the page it will replace.
  _homeStack->addWidget(home);
}

void VanteloApp::rebuild() {
  QWidget* next = nullptr;
  QWidget* prepared = _prepared.data();
  _prepared = nullptr;
  if (_loading) {
    next = makeLoadingPage();
  } else if (!_error.isEmpty()) {
    next = makeErrorPage(_error, [this] { startLoad(); });
  } else {
    next = prepared ? std::exchange(prepared, nullptr) : (_buildHome ? _buildHome(_homeHost) : nullptr);
    if (!next) next = new QWidget;
  }
  // A home made for a load that did not succeed is not shown.
  if (prepared) {
    _homeStack->removeWidget(prepared);
    prepared->deleteLater();
  }
  QWidget* old = _home;
  _home = next;
  _homeStack->addWidget(next);
  _homeStack->setCurrentWidget(next);
  if (old) {
    _homeStack->removeWidget(old);
    old->deleteLater();
  }
  Q_EMIT stateChanged();
}

}  // namespace vantelo
