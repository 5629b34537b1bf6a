#include "features/media_library/presentation/widgets/pack_tile.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/media_library/data/repositories/local_pack_repository.h"
#include "features/media_library/presentation/widgets/pack_cover.h"
#include "features/media_library/presentation/widgets/pack_menu.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

PackTile::PackTile(LocalPackRepository* packs, DancePack pack, Actions actions, QWidget* parent)
    : QFrame(parent), _packs(packs), _pack(std::move(pack)), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("packTile"));
  setThemeKind(this, "card");
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 10);
  layout->setSpacing(6);
  _cover = new PackCover(this);
  _cover->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(_cover, 1);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(4);
  _title = new QLabel(this);
  setTextRole(_title, "title");
  _title->setMinimumWidth(40);
  _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  titleRow->addWidget(_title, 1);
  _menuButton = makeIconButton(VaIcon::more, QString(), this);
  connect(_menuButton, &QToolButton::clicked, this, [this] { openMenu(); });
  titleRow->addWidget(_menuButton);
  layout->addLayout(titleRow);

  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(6);
  _status = new QLabel(this);
  _status->setObjectName(QStringLiteral("statusText"));
  _status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusRow->addWidget(_status, 1);
  _actionIcon = new QLabel(this);
  statusRow->addWidget(_actionIcon);
  _action = new QLabel(this);
  _action->setObjectName(QStringLiteral("actionWord"));
  setTextRole(_action, "accent");
  statusRow->addWidget(_action);
  layout->addLayout(statusRow);

  _longPress.setSingleShot(true);
  _longPress.setInterval(500);
  connect(&_longPress, &QTimer::timeout, this, [this] {
    _longPressed = true;
    openMenu();
  });
  refresh();
  // The cover is asked for after the card's first frame.
  QTimer::singleShot(0, this, [this] { _maybeEnsureCover(); });
}

void PackTile::setPack(DancePack pack) {
  const bool coverChanged = pack.id != _pack.id || pack.coverPath != _pack.coverPath;
  _pack = std::move(pack);
  refresh();
  if (coverChanged) _maybeEnsureCover();
}

void PackTile::refresh() {
  _state = cardState(_pack, !_pack.videoPath.isEmpty() && QFileInfo(_pack.videoPath).isFile());
  const QString title = _pack.title;
  _title->setText(fontMetrics().elidedText(title, Qt::ElideRight, std::max(40, _title->width())));
  _title->setToolTip(title);
  _menuButton->setToolTip(QStringLiteral("管理视频：") + title);
  _menuButton->setAccessibleName(QStringLiteral("管理视频：") + title);
  const QString status = vantelo::statusText(_pack, _state);
  _status->setText(status);
  _status->setToolTip(status);
  setTextRole(_status, _state == PackCardState::missingVideo ? "warning" : "small");
  const bool missing = _state == PackCardState::missingVideo;
  _actionIcon->setPixmap(vaIcon(missing ? VaIcon::folderOpen : VaIcon::play, QColor::fromRgba(colors::accent), 18)
                             .pixmap(18, 18));
  _action->setText(actionWord(_state));
  setAccessibleName(title + QStringLiteral("，") + status);
  setAccessibleDescription(actionWord(_state));
  _cover->setCover(_pack.coverPath.value_or(QString()), coverPlaceholderText(_pack));
}

QString PackTile::statusText() const { return _status->text(); }
QString PackTile::actionText() const { return _action->text(); }

QCoro::Task<void> PackTile::_maybeEnsureCover() {
  const QString cover = _pack.coverPath.value_or(QString());
  if (!cover.isEmpty() && QFileInfo(cover).isFile()) co_return;
  if (_coverRunning || !_packs) co_return;
  QPointer<PackTile> self(this);
  _coverRunning = true;
  const QString id = _pack.id;
  try {
    co_await _packs->ensureCover(id);
  } catch (...) {
    // A failing cover keeps the placeholder; the next change of the pack tries again.
  }
  if (!self) co_return;  // the card left the grid while the cover was made
  _coverRunning = false;
}

QCoro::Task<void> PackTile::openMenu() {
  QPointer<PackTile> self(this);
  const QString choice = co_await showPackMenu(this);
  if (!self) co_return;  // the card is gone (pack deleted or screen closed) while the menu was open
  const DancePack pack = _pack;
  if (choice == QLatin1String("rename") && _actions.rename) _actions.rename(pack);
  else if (choice == QLatin1String("relocate") && _actions.relocate) _actions.relocate(pack);
  else if (choice == QLatin1String("delete") && _actions.remove) _actions.remove(pack);
}

void PackTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    _longPressed = false;
    _longPress.start();
  }
  QFrame::mousePressEvent(event);
}

void PackTile::mouseReleaseEvent(QMouseEvent* event) {
  const bool wasLong = _longPressed || !_longPress.isActive();
  _longPress.stop();
  if (event->button() == Qt::LeftButton && !wasLong && rect().contains(event->position().toPoint())) {
    if (_actions.open) _actions.open(_pack);
  }
  _longPressed = false;
  QFrame::mouseReleaseEvent(event);
}

void PackTile::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (_actions.open) _actions.open(_pack);
      event->accept();
      return;
    case Qt::Key_Menu:
      openMenu();
      event->accept();
      return;
    default:
      QFrame::keyPressEvent(event);
  }
}

void PackTile::contextMenuEvent(QContextMenuEvent* event) {
  openMenu();
  event->accept();
}

}  // namespace vantelo
