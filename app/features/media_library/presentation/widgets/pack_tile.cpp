/*
 * Draws one library card and turns mouse and keyboard input into the actions it was given.
 * refresh() derives the state, texts and cover from the pack; parts() computes the rectangles that
 * layout, painting and tooltips share, so the three agree without stored geometry. Painting copies
 * a cached background, then draws the cover and the texts over it. The menu and the cover request
 * are coroutines that can outlive the card, so each checks a guarded pointer after waiting, before
 * it touches a member.
 */
#include "features/media_library/presentation/widgets/pack_tile.h"

#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QToolButton>
#include <QToolTip>

#include "core/logging.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "features/media_library/presentation/widgets/pack_cover.h"
#include "features/media_library/presentation/widgets/pack_menu.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

namespace {

// The card's inner margins and the gaps between and within its rows.
constexpr int kMarginLeft = 12;
constexpr int kMarginTop = 12;
constexpr int kMarginRight = 12;
constexpr int kMarginBottom = 10;
// Used twice: between the cover and the title row, and between the title row and the status row.
constexpr int kRowGap = 6;
constexpr int kTitleGap = 4;
// Separates the status from the action, and also the action's icon from its word.
constexpr int kStatusGap = 6;
constexpr int kActionIconSize = 18;
constexpr qreal kCardRadius = 12;

QFont titleFont() { return themeFont(TextStyle::titleMedium); }
// Secondary text; a missing video is said in the warning colour at body size.
QFont statusFont(PackCardState state) {
  return state == PackCardState::missingVideo ? themeFont(TextStyle::body) : themeFont(TextStyle::bodySmall);
}
// parts() measures the action word with this font and paintEvent draws with it; two different
// fonts would make the word miss its rectangle.
QFont actionFont() {
  QFont font = themeFont(TextStyle::body);
  font.setWeight(QFont::DemiBold);
  return font;
}

}  // namespace

PackTile::PackTile(LocalPackRepository* packs, DancePack pack, Actions actions, QWidget* parent)
    : QWidget(parent), _packs(packs), _pack(std::move(pack)), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("packTile"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  _cover = new PackCover(this);
  // The cover is no widget and cannot repaint itself, so its signal repaints the card.
  connect(_cover, &PackCover::pictureChanged, this, qOverload<>(&QWidget::update));
  _menuButton = makeIconButton(VaIcon::more, QString(), this);
  connect(_menuButton, &QToolButton::clicked, this, [this] { openMenu(); });

  _longPress.setSingleShot(true);
  _longPress.setInterval(500);
  connect(&_longPress, &QTimer::timeout, this, [this] {
    _longPressed = true;
    openMenu();
  });
  // Comes after the button and the cover are made, since refresh() uses both.
  refresh();
  // The cover is asked for after the card's first frame.
  QTimer::singleShot(0, this, [this] { _maybeEnsureCover(); });
}

// The comparison has to come before the move, which replaces the old pack. Texts and state are
// refreshed on every call, but a cover is asked for only when the id or the cover path differs.
void PackTile::setPack(DancePack pack) {
  const bool coverChanged = pack.id != _pack.id || pack.coverPath != _pack.coverPath;
  _pack = std::move(pack);
  refresh();
  if (coverChanged) _maybeEnsureCover();
}

void PackTile::refresh() {
  _state = cardState(_pack, !_pack.videoPath.isEmpty() && QFileInfo(_pack.videoPath).isFile());
  const QString& title = _pack.title;
  // The shortened texts are remembered by width alone, so a new title or status at an unchanged
  // width would keep showing the old one if they were not cleared here.
  _titleShown = {};
  _statusShown = {};
  _menuButton->setToolTip(QStringLiteral("管理视频：") + title);
  _menuButton->setAccessibleName(QStringLiteral("管理视频：") + title);
  _statusText = vantelo::statusText(_pack, _state);
  _actionText = actionWord(_state);
  setAccessibleName(title + QStringLiteral("，") + _statusText);
  setAccessibleDescription(_actionText);
  // Cheap to repeat: the cover compares path and file time, and does not decode an unchanged
  // picture again.
  _cover->setCover(_pack.coverPath.value_or(QString()), coverPlaceholderText(_pack));
  update();
}

// Works from the bottom edge upwards, and the cover gets the height that is left. In a card 250
// high with a title row of 36 and a status row of 20, the inner area runs from 12 to 240: the
// status starts at 220, the title at 220 - 6 - 36 = 178, and the cover is 178 - 6 - 12 = 160 high.
// Widths and heights left over are held at zero or more, so a tiny card gives empty parts, not
// negative ones.
PackTile::Parts PackTile::parts() const {
  const QRect inner = rect().adjusted(kMarginLeft, kMarginTop, -kMarginRight, -kMarginBottom);
  // The button's size comes from the theme, known once it is polished.
  _menuButton->ensurePolished();
  const QSize button =
      _menuButton->sizeHint().expandedTo(_menuButton->minimumSize()).boundedTo(_menuButton->maximumSize());
  const int titleRow = std::max(button.height(), QFontMetrics(titleFont()).height());
  const int statusRow = std::max(
      {QFontMetrics(statusFont(_state)).height(), QFontMetrics(actionFont()).height(), kActionIconSize});
  Parts parts;
  // QRect::bottom() and right() name the last pixel inside, hence the + 1 to get the edge.
  const int statusTop = inner.bottom() + 1 - statusRow;
  const int titleTop = statusTop - kRowGap - titleRow;
  parts.cover = QRect(inner.left(), inner.top(), inner.width(), std::max(0, titleTop - kRowGap - inner.top()));
  parts.menuButton = QRect(inner.right() + 1 - button.width(), titleTop, button.width(), titleRow);
  parts.title = QRect(inner.left(), titleTop, std::max(0, parts.menuButton.left() - kTitleGap - inner.left()),
                      titleRow);
  // The action word is measured in full and never shortened; the status gives way to it.
  const int actionWidth = kActionIconSize + kStatusGap + QFontMetrics(actionFont()).horizontalAdvance(_actionText);
  parts.action = QRect(inner.right() + 1 - actionWidth, statusTop, actionWidth, statusRow);
  parts.status = QRect(inner.left(), statusTop, std::max(0, parts.action.left() - kStatusGap - inner.left()),
                       statusRow);
  return parts;
}

// Gives the full text of a part that may be drawn shortened, and an empty text elsewhere, which
// hides the tooltip.
QString PackTile::toolTipAt(const QPoint& position) const {
  const Parts at = parts();
  if (at.title.contains(position)) return _pack.title;
  if (at.status.contains(position)) return _statusText;
  return QString();
}

void PackTile::placeAt(const QRect& geometry) {
  setGeometry(geometry);
  // A card placed while hidden gets its resize event only when shown; its cover can start on
  // the picture now.
  layOut();
}

void PackTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

// Reached from both placeAt() and resizeEvent(); a second call with the same box and ratio changes
// nothing in the cover.
void PackTile::layOut() {
  const Parts at = parts();
  _menuButton->setGeometry(at.menuButton);
  _cover->setBox(at.cover.size(), devicePixelRatioF());
}

QPixmap PackTile::background(const Parts& at) const {
  // The card with its border and the cover's box; every card of one size and state looks the
  // same here, so it is drawn once and copied.
  const bool focused = hasFocus();
  const qreal ratio = devicePixelRatioF();
  // The key names each input of the drawing that varies between cards: size, cover rectangle,
  // focus and pixel ratio. Anything else the drawing comes to depend on has to join it, or cards
  // would share a wrong background.
  const QString key = QStringLiteral("vaPackTile:%1x%2:%3,%4,%5x%6:%7:%8")
                          .arg(width())
                          .arg(height())
                          .arg(at.cover.x())
                          .arg(at.cover.y())
                          .arg(at.cover.width())
                          .arg(at.cover.height())
                          .arg(focused)
                          .arg(ratio);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  // Allocated in device pixels but drawn in logical ones: a 300 x 250 card at ratio 2 gets 600 x
  // 500 pixels.
  pixmap = QPixmap(size() * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Surface colour, fine border, rounded corners; the keyboard focus in the accent colour.
  p.setPen(QPen(QColor::fromRgba(focused ? colors::accent : colors::border), focused ? 2 : 1));
  p.setBrush(QColor::fromRgba(colors::surface));
  // Half the pen's width, so the whole stroke stays inside the card: 1 for the focus pen of 2, 0.5
  // for the border of 1.
  const qreal inset = focused ? 1 : 0.5;
  p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kCardRadius, kCardRadius);
  PackCover::paintBox(p, at.cover);
  p.end();
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

void PackTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Parts at = parts();
  p.drawPixmap(0, 0, background(at));
  _cover->paint(p, at.cover);

  const QFont title = titleFont();
  // Shortening is repeated only when the width changes or refresh() has cleared the text; the
  // status below works the same way.
  if (_titleShown.width != at.title.width()) {
    _titleShown = {QFontMetrics(title).elidedText(_pack.title, Qt::ElideRight, at.title.width()), at.title.width()};
  }
  p.setFont(title);
  p.setPen(QColor::fromRgba(colors::ink));
  p.drawText(at.title, Qt::AlignLeft | Qt::AlignVCenter, _titleShown.text);

  const QFont status = statusFont(_state);
  if (_statusShown.width != at.status.width()) {
    _statusShown = {QFontMetrics(status).elidedText(_statusText, Qt::ElideRight, at.status.width()), at.status.width()};
  }
  p.setFont(status);
  p.setPen(QColor::fromRgba(_state == PackCardState::missingVideo ? colors::error : colors::inkSecondary));
  p.drawText(at.status, Qt::AlignLeft | Qt::AlignVCenter, _statusShown.text);

  const bool missing = _state == PackCardState::missingVideo;
  const QPixmap icon = vaIcon(missing ? VaIcon::folderOpen : VaIcon::play, QColor::fromRgba(colors::accent),
                              kActionIconSize)
                           .pixmap(kActionIconSize, kActionIconSize);
  // The + 1 makes up for center() rounding down: in a row 20 high starting at 0 the centre is 9,
  // so the 18 px icon starts at 1 and leaves one pixel above and below.
  p.drawPixmap(at.action.left(), at.action.center().y() - kActionIconSize / 2 + 1, icon);
  p.setFont(actionFont());
  p.setPen(QColor::fromRgba(colors::accent));
  p.drawText(at.action.adjusted(kActionIconSize + kStatusGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, _actionText);
}

bool PackTile::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      const QString tip = toolTipAt(help->pos());
      if (tip.isEmpty()) QToolTip::hideText();
      else QToolTip::showText(help->globalPos(), tip, this);
      return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      // The focus ring is part of the background, so the card must be drawn again; the event still
      // goes on to QWidget.
      update();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

// Returns early when the cover file exists, a request is already running or there is no
// repository. The answer of the request is not used here: a new cover shows once refresh() sees
// its path.
QCoro::Task<void> PackTile::_maybeEnsureCover() {
  const QString cover = _pack.coverPath.value_or(QString());
  if (!cover.isEmpty() && QFileInfo(cover).isFile()) co_return;
  if (_coverRunning || !_packs) co_return;
  QPointer<PackTile> self(this);
  _coverRunning = true;
  // Copied into the coroutine, because setPack() can replace the pack during the wait.
  const QString id = _pack.id;
  try {
    co_await _packs->ensureCover(id);
  } catch (...) {
    // A failing cover keeps the placeholder; the next change of the pack tries again.
    logCaught(lcShell, "making the pack's cover");
  }
  if (!self) co_return;  // the card left the grid while the cover was made
  // Reached after a failure too, as the exception is caught above; otherwise the card could never
  // ask again.
  _coverRunning = false;
}

QCoro::Task<void> PackTile::openMenu() {
  QPointer<PackTile> self(this);
  const QString choice = co_await showPackMenu(this);
  if (!self) co_return;  // the card is gone (pack deleted or screen closed) while the menu was open
  // A copy, so the action's argument stays valid if the action leads to setPack() or to the end of
  // the card. An empty choice matches no word and does nothing.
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
  QWidget::mousePressEvent(event);
}

void PackTile::mouseReleaseEvent(QMouseEvent* event) {
  // The timer is inactive if it has fired or if no left press started it. A release after 200 ms
  // finds it running and opens the pack; after 700 ms it has fired at 500 and shown the menu, so
  // the pack stays closed. A release outside the card opens nothing either.
  const bool wasLong = _longPressed || !_longPress.isActive();
  _longPress.stop();
  if (event->button() == Qt::LeftButton && !wasLong && rect().contains(event->position().toPoint())) {
    if (_actions.open) _actions.open(_pack);
  }
  _longPressed = false;
  QWidget::mouseReleaseEvent(event);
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
      QWidget::keyPressEvent(event);
  }
}

void PackTile::contextMenuEvent(QContextMenuEvent* event) {
  openMenu();
  event->accept();
}

}  // namespace vantelo
