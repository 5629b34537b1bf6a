#include "app/vantelo_app.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/root_pages.h"
#include "ui/widgets/navigator.h"

namespace vantelo {

VanteloApp::VanteloApp(Action beforeLoad, Action load, HomeBuilder buildHome, QWidget* parent)
    : QWidget(parent), _beforeLoad(std::move(beforeLoad)), _load(std::move(load)), _buildHome(std::move(buildHome)) {
  setObjectName(QStringLiteral("vaRoot"));
  setWindowTitle(QStringLiteral("Vantelo"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _navigator = new Navigator(this);
  layout->addWidget(_navigator);
  _homeHost = new QWidget;
  _homeStack = new QStackedLayout(_homeHost);
  _homeStack->setContentsMargins(0, 0, 0, 0);
  _navigator->setRoot(_homeHost);
  rebuild();
  // The first frame is the spinner; the load starts once the event loop runs.
  QTimer::singleShot(0, this, [this] { startLoad(); });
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
  try {
    if (_beforeLoad) co_await _beforeLoad();
    if (!self) co_return;  // the window closed while the recovery ran
    if (_load) co_await _load();
  } catch (...) {
    // Any failure of the recovery or of the load: the files stay as they are; no detail shown.
    failed = true;
  }
  if (!self) co_return;  // the window closed while the library loaded
  _loading = false;
  _error = failed ? loadFailedText() : QString();
  rebuild();
}

void VanteloApp::rebuild() {
  QWidget* next = nullptr;
  if (_loading) {
    next = makeLoadingPage();
  } else if (!_error.isEmpty()) {
    next = makeErrorPage(_error, [this] { startLoad(); });
  } else {
    next = _buildHome ? _buildHome() : nullptr;
    if (!next) next = new QWidget;
  }
  QWidget* old = _home;
  _home = next;
  _homeStack->addWidget(next);
  _homeStack->setCurrentWidget(next);
  if (old) {
    _homeStack->removeWidget(old);
    old->deleteLater();
  }
  emit stateChanged();
}

}  // namespace vantelo
