/*
 * Presents the pack repository's current list on one of three stacked pages and runs the flows its
 * buttons and cards start. Flows that change a pack call the repository and leave the cards alone;
 * the repository's change signal leads back to rebuild(), which picks the page and refills the
 * grid. Flows that wait for a dialog or the repository are coroutines: they hold their own copy of
 * the pack and test a QPointer before using the screen again after a wait. Page changes of the
 * navigator are tracked separately to restore the keyboard focus.
 */
#include "features/media_library/presentation/screens/media_library_screen.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/logging.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "features/media_library/presentation/screens/import_video_screen.h"
#include "features/media_library/presentation/screens/practice_launcher.h"
#include "features/media_library/presentation/widgets/empty_hero.h"
#include "features/media_library/presentation/widgets/library_format.h"
#include "features/media_library/presentation/widgets/pack_grid.h"
#include "features/media_library/presentation/widgets/pack_tile.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "features/practice/presentation/screens/practice_shortcuts.h"
#include "features/recording/domain/take_repository.h"
#include "features/settings/presentation/screens/settings_screen.h"
#include "features/settings/presentation/widgets/usage_guide_sheet.h"
#include "infrastructure/media/practice_video_picker.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/va_buttons.h"
#include "ui/widgets/va_dialog.h"

namespace vantelo {

MediaLibraryScreen::MediaLibraryScreen(AppScope scope, QWidget* parent) : QWidget(parent), _scope(std::move(scope)) {
  setObjectName(QStringLiteral("mediaLibraryScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildTopBar());

  auto* bodyHost = new QWidget(this);
  // bodyHost owns this layout and is what parentWidget() returns later, when rebuild() needs a
  // parent for the first-use panel.
  _stack = new QStackedLayout(bodyHost);
  _loading = new QWidget(bodyHost);
  auto* loadingLayout = new QVBoxLayout(_loading);
  loadingLayout->addWidget(new BusyIndicator(_loading, 40), 0, Qt::AlignCenter);
  _stack->addWidget(_loading);
  // The first-use panel is made when the library turns out empty (most starts never need it).
  _library = buildLibrary();
  _stack->addWidget(_library);
  layout->addWidget(bodyHost, 1);

  // Every change made through the repository shows up here: import, rename, relocation, covers,
  // deletion, progress.
  connect(_scope.packs, &LocalPackRepository::changed, this, &MediaLibraryScreen::rebuild);
  // Must stay last: rebuild() uses the stack and the grid and ends in resizeEvent(nullptr), which
  // dereferences _subtitle and _header. The direct call also covers a repository that finished
  // loading before the connection above existed.
  rebuild();
}

QWidget* MediaLibraryScreen::buildTopBar() {
  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("libraryTopBar"));
  setThemeKind(bar, "topBar");
  bar->setFixedHeight(64);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(24, 0, 16, 0);
  row->setSpacing(12);
  auto* brand = new QLabel(QStringLiteral("Vantelo"), bar);
  setTextRole(brand, "brand");
  row->addWidget(brand);
  _subtitle = new QLabel(QStringLiteral("练习 · 复盘"), bar);
  setTextRole(_subtitle, "small");
  row->addWidget(_subtitle);
  row->addStretch();
  _guideButton = makeTextButton(VaIcon::help, QStringLiteral("怎么练"), bar);
  _guideButton->setObjectName(QStringLiteral("howToButton"));
  connect(_guideButton, &QPushButton::clicked, this, &MediaLibraryScreen::openGuide);
  row->addWidget(_guideButton);
  _settingsButton = makeIconButton(VaIcon::settings, QStringLiteral("设置"), bar);
  _settingsButton->setObjectName(QStringLiteral("settingsButton"));
  connect(_settingsButton, &QToolButton::clicked, this, &MediaLibraryScreen::openSettings);
  row->addWidget(_settingsButton);
  return bar;
}

QWidget* MediaLibraryScreen::buildLibrary() {
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("libraryScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent because setWidget() below hands it to the scroll area, which then
  // owns it and everything inside it.
  auto* content = new QWidget;
  content->setProperty("vaKind", QStringLiteral("scrollBody"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 24, 0, 24);
  column->setSpacing(18);

  _header = new QWidget(content);
  auto* header = new QHBoxLayout(_header);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  _title = new QLabel(QStringLiteral("我的练习视频"), _header);
  _title->setObjectName(QStringLiteral("libraryTitle"));
  texts->addWidget(_title);
  _countLine = new QLabel(_header);
  _countLine->setObjectName(QStringLiteral("countLine"));
  setTextRole(_countLine, "small");
  texts->addWidget(_countLine);
  header->addLayout(texts, 1);
  _addButton = makeFilledButton(VaIcon::plus, QStringLiteral("添加视频"), _header);
  _addButton->setObjectName(QStringLiteral("addVideoButton"));
  connect(_addButton, &QPushButton::clicked, this, &MediaLibraryScreen::openImport);
  header->addWidget(_addButton, 0, Qt::AlignVCenter);
  column->addWidget(_header);
  // The header can change width while the screen does not, for example when the vertical scroll
  // bar appears, so its own resize events are watched in eventFilter().
  _header->installEventFilter(this);

  // These lambdas drop the returned tasks. A QCoro task starts running at the call and continues
  // after its Task object is gone, so each flow still completes. The flows take the pack by value,
  // so they do not depend on the reference the tile passes once they suspend.
  PackTile::Actions actions{
      .open = [this](const DancePack& pack) { openPack(pack); },
      .rename = [this](const DancePack& pack) { renamePack(pack); },
      .relocate = [this](const DancePack& pack) { relocatePack(pack); },
      .remove = [this](const DancePack& pack) { deletePack(pack); },
  };
  _grid = new PackGrid(_scope.packs, std::move(actions), content);
  column->addWidget(_grid);
  column->addStretch();
  scroll->setWidget(content);
  return scroll;
}

QString MediaLibraryScreen::countText(qsizetype packs) {
  return QString::number(packs) + QStringLiteral(" 个视频 · 点卡片开始或继续练习");
}

void MediaLibraryScreen::rebuild() {
  const QList<DancePack> packs = _scope.packs->packs();
  // Tested before isEmpty(), because a list that has not been loaded yet may also be empty and
  // would bring up the first-use panel too early.
  if (!_scope.packs->loaded()) {
    _body = Body::loading;
    _stack->setCurrentWidget(_loading);
  } else if (packs.isEmpty()) {
    _body = Body::empty;
    // Built on the first empty result and then kept in the stack, so deleting the last pack later
    // shows the same panel again.
    if (!_hero) {
      _hero = new EmptyHero([this] { openImport(); }, [this] { openGuide(); }, _stack->parentWidget());
      _stack->addWidget(_hero);
    }
    _stack->setCurrentWidget(_hero);
  } else {
    _body = Body::library;
    _countLine->setText(countText(packs.size()));
    _grid->setPacks(packs);
    _stack->setCurrentWidget(_library);
  }
  // On the loading and empty pages the hidden grid is emptied too, so it does not hold on to the
  // packs it was last given.
  if (_body != Body::library) _grid->setPacks({});
  // Switching pages need not resize the screen, so the width-dependent parts are brought up to
  // date by hand. The null event means exactly that, and resizeEvent() then skips the base class
  // call.
  resizeEvent(nullptr);
}

void MediaLibraryScreen::resizeEvent(QResizeEvent* event) {
  if (event) QWidget::resizeEvent(event);
  // Measured on the whole window, not on this widget: the subtitle is there at 700 px and gone at
  // 699 px.
  _subtitle->setVisible(window()->width() >= 700);
  // A body page that is not shown keeps the size it had when it was last shown; the screen's
  // own width stands in for it until the header has its real width.
  updateHeader(_header->isVisible() && _header->width() > 0 ? _header->width() : width());
}

// The constructor connects to no navigator; the lookup happens when the screen is shown. Repeating
// it at each show is harmless, since followNavigator() returns early for the navigator it already
// follows.
void MediaLibraryScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  followNavigator();
}

void MediaLibraryScreen::followNavigator() {
  Navigator* navigator = Navigator::of(this);
  if (!navigator || navigator == _navigator) return;
  // After a move to another navigator, the old one must no longer report its pages here. A
  // navigator that was destroyed reads as null through the QPointer and needs no disconnect.
  if (_navigator) disconnect(_navigator, nullptr, this, nullptr);
  _navigator = navigator;
  connect(navigator, &Navigator::topPageChanged, this, &MediaLibraryScreen::onTopPageChanged);
}

// Works in two steps across calls. When a practice screen comes to the top, its pack id is stored;
// when this screen is on top again, the id is used up to focus the card. With import, practice,
// then library on top in turn, the import page changes nothing, practice stores the id and the
// library page consumes it.
void MediaLibraryScreen::onTopPageChanged(QWidget* page) {
  if (auto* practice = qobject_cast<PracticeScreen*>(page)) {
    // Opened from a card, or from the import screen for a new pack.
    _practisedPackId = practice->config().packId;
    return;
  }
  // The page may be this screen itself or a widget that contains it. Other pages leave the stored
  // id in place, so it survives until the library is really back.
  if (!page || !(page == this || page->isAncestorOf(this)) || !_practisedPackId) return;
  // Taking the id out also clears it; otherwise a later return from the settings would pull the
  // focus to the old card again.
  const QString packId = *std::exchange(_practisedPackId, std::nullopt);
  // Hiding the practice screen moved the focus to the first control of this page ("怎么练",
  // which Space would then press); the dancer's place is the card they practised.
  if (PackTile* tile = _grid ? _grid->tileFor(packId) : nullptr; tile && tile->isVisible()) {
    tile->setFocus(Qt::OtherFocusReason);
  }
}

bool MediaLibraryScreen::eventFilter(QObject* watched, QEvent* event) {
  // The header spans the grid's width: both take their margins from that same width.
  if (watched == _header && event->type() == QEvent::Resize) updateHeader(_header->width());
  // The event is passed on rather than swallowed, so the header still lays itself out for the new
  // width.
  return QWidget::eventFilter(watched, event);
}

// Reached from both resizeEvent() and the header's event filter, often with an unchanged width, so
// each part is applied only when its value differs.
void MediaLibraryScreen::updateHeader(int width) {
  const int margin = PackGrid::sideMargin(width);
  const QMargins margins(margin, 0, margin, 0);
  // Setting margins invalidates the layout; skipping equal ones avoids needless layout passes from
  // within resize handling.
  if (_header->layout()->contentsMargins() != margins) _header->layout()->setContentsMargins(margins);
  const int titleSize = width >= 900 ? 34 : 26;
  // The property remembers the size last applied. It is unset at first and reads as 0, so the
  // first call gets through. After that, going from 950 to 1000 px changes nothing, while 899 px
  // switches from 34 to 26.
  if (_title->property("vaTitleSize").toInt() == titleSize) return;
  _title->setProperty("vaTitleSize", titleSize);
  _title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; letter-spacing: -0.5px;").arg(titleSize));
}

void MediaLibraryScreen::openImport() {
  if (Navigator* nav = Navigator::of(this)) nav->push(new ImportVideoScreen(_scope));
}

void MediaLibraryScreen::openSettings() {
  if (Navigator* nav = Navigator::of(this)) nav->push(new SettingsScreen(_scope));
}

void MediaLibraryScreen::openGuide() {
  // The guide's callback can run after the library is gone, so it goes through a guarded pointer
  // instead of a captured this.
  QPointer<MediaLibraryScreen> self(this);
  UsageGuideSheet::showWithShortcuts(this, practiceShortcutSheet(), [self] {
    if (self) self->openImport();
  });
}

QCoro::Task<void> MediaLibraryScreen::openPack(DancePack pack) {
  // The file system is asked at the moment of opening, since the file may have vanished after the
  // card was drawn. An empty path or a directory counts as missing too.
  if (pack.videoPath.isEmpty() || !QFileInfo(pack.videoPath).isFile()) {
    // Relocation ends this flow: practice does not start by itself, and the card has to be opened
    // again. The pack is moved from here and must not be read afterwards.
    co_await relocatePack(std::move(pack));
    co_return;
  }
  // The last argument asks for the saved place to be restored. A pack at position 0 without a
  // saved slot passes false and starts from the beginning.
  pushPracticeScreen(Navigator::of(this), _scope, pack.id, isStarted(pack));
}

QCoro::Task<void> MediaLibraryScreen::renamePack(DancePack pack) {
  QPointer<MediaLibraryScreen> self(this);
  auto* field = new QLineEdit;
  field->setObjectName(QStringLiteral("renameField"));
  field->setPlaceholderText(QStringLiteral("名称"));
  field->setAccessibleName(QStringLiteral("名称"));
  field->setText(pack.title);
  field->selectAll();
  auto* cancel = VaDialog::actionButton(QStringLiteral("取消"), false, "text");
  auto* save = VaDialog::actionButton(QStringLiteral("保存"), true, "filled");
  auto* dialog = new VaDialog(QStringLiteral("重命名"), field, {cancel, save}, 520, true);
  QPointer<QLineEdit> guard(field);
  // Return clicks the save button instead of ending the dialog separately, so keyboard and mouse
  // give the same result.
  QObject::connect(field, &QLineEdit::returnPressed, save, &QPushButton::click);
  // The dialog is not shown yet at this point, so the focus request waits for the event loop. With
  // the field as context object, the timer is dropped if the field is destroyed first.
  QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
  const QVariant result = co_await showVaDialog(this, dialog);
  // The route is deleted only after this flow resumed, so the field is still there.
  const QString text = guard ? guard->text().trimmed() : QString();
  // Only the save button's true goes on; the cancel button's false or an invalid result ends the
  // flow. A name of spaces alone is empty after trimming and leaves the title as it is.
  if (!self || result != QVariant(true) || text.isEmpty()) co_return;
  try {
    co_await _scope.packs->rename(pack.id, text);
  } catch (...) {
    // Rename shows no message of its own; the card keeps its old title.
    logCaught(lcShell, "renaming the pack");
  }
}

QCoro::Task<void> MediaLibraryScreen::relocatePack(DancePack pack) {
  QPointer<MediaLibraryScreen> self(this);
  // The try block only records the outcome. The message needs the screen as its parent, so it is
  // shown after the check below, which covers success and failure alike.
  bool failed = false;
  bool done = false;
  try {
    const std::optional<PickedFile> picked = co_await pickPracticeVideo(_scope.fileDialogs);
    if (!self) co_return;  // the library went away while the dialog was open
    // Closing the file dialog without a choice is no failure, so it ends without a message.
    if (!picked || picked->path.isEmpty()) co_return;
    co_await _scope.packs->relocateMainVideo(pack.id, picked->path);
    done = true;
  } catch (...) {
    logCaught(lcShell, "relocating the main video");
    failed = true;
  }
  if (!self) co_return;  // the library went away while the video was copied
  if (done) showSnackBar(this, QStringLiteral("已重新定位示范视频（仍保存在本机，不上传）"), 4000);
  else if (failed) showSnackBar(this, QStringLiteral("暂时无法读取视频，请重新选择。原文件和练习记录仍保留。"), 4000);
}

QCoro::Task<void> MediaLibraryScreen::deletePack(DancePack pack) {
  QPointer<MediaLibraryScreen> self(this);
  // Both pointers are copied into the coroutine before its first wait, because _scope goes away
  // with the screen. The deletion below can therefore run to its end even if the library closes
  // meanwhile.
  TakeRepository* takes = _scope.takes;
  LocalPackRepository* packs = _scope.packs;
  qsizetype count = 0;
  qint64 bytes = 0;
  // Without a take repository the count stays 0 and the short question without recordings is
  // asked.
  if (takes) {
    count = (co_await takes->listForPack(pack.id)).size();
    if (!self) co_return;  // the library went away while the takes were counted
    bytes = co_await takes->ownedStorageBytesForPack(pack.id);
  }
  if (!self) co_return;  // the library went away while the recordings were measured
  // Cancel carries an invalid QVariant, which the isValid() check after the dialog treats as "do
  // nothing".
  QList<QPushButton*> buttons{VaDialog::actionButton(QStringLiteral("取消"), QVariant(), "text")};
  QString text;
  if (count == 0) {
    text = QStringLiteral("确定删除「") + pack.title +
           QStringLiteral("」？\n将移除本机示范视频与封面，此操作不可撤销。");
    buttons << VaDialog::actionButton(QStringLiteral("删除"), QStringLiteral("deleteAll"), "textWarning");
  } else {
    // With 3 takes of 1 572 864 bytes in total, the text names 3 recordings of about "1.5 MB", and
    // the dialog offers three buttons instead of two.
    text = QStringLiteral("确定删除「") + pack.title + QStringLiteral("」？\n示范视频与封面会移除。\n该舞段还有 ") +
           QString::number(count) + QStringLiteral(" 条跟拍录像（约 ") + formatBytes(bytes) + QStringLiteral("）。");
    buttons << VaDialog::actionButton(QStringLiteral("删除舞段但保留录像"), QStringLiteral("keepTakes"), "text");
    buttons << VaDialog::actionButton(QStringLiteral("全部删除"), QStringLiteral("deleteAll"), "textWarning");
  }
  auto* message = new QLabel(text);
  message->setObjectName(QStringLiteral("deleteMessage"));
  message->setWordWrap(true);
  auto* dialog = new VaDialog(QStringLiteral("删除舞段"), message, buttons, 520, true);
  const QVariant result = co_await showVaDialog(this, dialog);
  if (!self || !result.isValid()) co_return;
  // Only the "keepTakes" answer spares the recording files; the plain delete button of a pack
  // without takes sends "deleteAll" as well.
  const bool deleteFiles = result.toString() != QLatin1String("keepTakes");
  try {
    // The pack goes first: if this throws, the takes are not touched. deleteForPack() is called in
    // the keep case too, with false for the files.
    co_await packs->deletePack(pack.id);
    if (takes) co_await takes->deleteForPack(pack.id, deleteFiles);
  } catch (...) {
    // Delete shows no message of its own.
    logCaught(lcShell, "deleting the pack");
  }
}

}  // namespace vantelo
