/*
 * Lays out the settings page as a scrolling column of cards and connects its rows and buttons to
 * their actions. The constructor builds everything once, from top to bottom; afterwards the page
 * only reacts to clicks. Backup and licences open as new pages on the surrounding Navigator, the
 * guide opens as a panel over this page, and copying the feedback address answers with a snack
 * bar. The AppScope received at construction supplies the host channels and the feedback address,
 * and is handed on to the backup screen.
 */
#include "features/settings/presentation/screens/settings_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/library_backup/presentation/library_backup_screen.h"
#include "features/practice/presentation/screens/practice_shortcuts.h"
#include "features/settings/presentation/screens/licence_page.h"
#include "features/settings/presentation/widgets/app_info_card.h"
#include "features/settings/presentation/widgets/settings_card.h"
#include "features/settings/presentation/widgets/usage_guide_sheet.h"
#include "features/storage_management/presentation/playback_cache_card.h"
#include "infrastructure/storage/local_file_bridge.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/scroll_column_page.h"
#include "ui/widgets/va_app_bar.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

namespace {

// A tappable row: icon, title, optional subtitle and a chevron. Announced as a button.
QPushButton* navigationRow(VaIcon icon, const QString& title, const QString& subtitle) {
  // Has no parent yet; it gets one when SettingsCard::addContent() puts it into the card's layout.
  auto* row = new QPushButton;
  row->setObjectName(QStringLiteral("navigationRow"));
  // The visible words are in child labels and the button itself has no text, so assistive
  // technology needs the name set here.
  row->setAccessibleName(title);
  row->setCursor(Qt::PointingHandCursor);
  // Qt makes push buttons inside a dialog auto-default; switching that off keeps a row from being
  // triggered by Enter as a dialog's default button.
  row->setAutoDefault(false);
  row->setStyleSheet(QStringLiteral("QPushButton#navigationRow { background: transparent; border: none; "
                                    "border-radius: 10px; text-align: left; padding: 0; min-height: 56px; }"
                                    "QPushButton#navigationRow:hover, QPushButton#navigationRow:focus "
                                    "{ background-color: %1; }")
                         .arg(colors::css(colors::focus)));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(12);
  auto* iconLabel = new QLabel(row);
  iconLabel->setPixmap(vaIcon(icon, QColor::fromRgba(colors::accent), 24).pixmap(24, 24));
  layout->addWidget(iconLabel);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLabel = new QLabel(title, row);
  setTextRole(titleLabel, "title");
  texts->addWidget(titleLabel);
  // Without a subtitle no second label is made, so the title stands alone beside the icon.
  if (!subtitle.isEmpty()) {
    auto* sub = new QLabel(subtitle, row);
    setTextRole(sub, "small");
    texts->addWidget(sub);
  }
  // The texts take all the spare width, which pushes the chevron to the right edge.
  layout->addLayout(texts, 1);
  auto* chevron = new QLabel(row);
  chevron->setPixmap(vaIcon(VaIcon::chevronRight, QColor::fromRgba(colors::inkSecondary), 20).pixmap(20, 20));
  layout->addWidget(chevron);
  // Lets presses and hovering over the icon, texts and chevron reach the button beneath. It must
  // come after the last label is made, because findChildren() only sees labels that already exist.
  for (QLabel* label : row->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The row is at least as high as its texts need once their theme fonts apply: the layout keeps
  // the button's minimum size (a height measured here, before the labels are polished, left the
  // title and the subtitle cut off).
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  return row;
}

}  // namespace

// The file bridge reads the channels from _scope, not from the parameter, which has been moved
// from by then. This relies on _scope being declared before _files in the class, as members are
// initialised in declaration order.
SettingsScreen::SettingsScreen(AppScope scope, QWidget* parent)
    : QWidget(parent), _scope(std::move(scope)), _files(std::make_shared<LocalFileBridge>(_scope.channels)) {
  setObjectName(QStringLiteral("settingsScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new VaAppBar(QStringLiteral("设置"), this));

  // The cards go into the page's inner column, not into the outer layout, so the app bar stays in
  // place while they scroll.
  auto* scroll = new ScrollColumnPage({.maxWidth = 880, .outerMargins = {20, 8, 20, 28}, .spacing = 12}, this);
  QWidget* list = scroll->column();
  QVBoxLayout* column = scroll->columnLayout();

  // The cards from top to bottom. Usage guide.
  auto* guideCard = new SettingsCard(QString(), list);
  auto* guide = navigationRow(VaIcon::book, QStringLiteral("使用说明"),
                              QStringLiteral("导入 · 慢放 · A/B · 跟拍 · 并排对照"));
  // Must be set before addContent(), which recognises this name and gives the row the full card
  // width. Under another name it would be treated as a compact button and sit at the left.
  guide->setObjectName(QStringLiteral("guideRow"));
  connect(guide, &QPushButton::clicked, this, &SettingsScreen::openGuide);
  guideCard->addContent(guide);
  column->addWidget(guideCard);

  // Backup and storage.
  auto* storage = new SettingsCard(QStringLiteral("备份与存储"), list);
  auto* backup = navigationRow(VaIcon::backup, QStringLiteral("备份与恢复"),
                               QStringLiteral("导出素材与录像，恢复前先核对"));
  // The same rule as for the guide row: addContent() looks for this name.
  backup->setObjectName(QStringLiteral("backupRow"));
  connect(backup, &QPushButton::clicked, this, &SettingsScreen::openBackup);
  storage->addContent(backup);
  storage->addContent(new PlaybackCacheCard(storage));
  column->addWidget(storage);

  // Privacy.
  auto* privacy = new SettingsCard(QStringLiteral("隐私（本地优先）"), list);
  privacy->addText(
      QStringLiteral("Vantelo 默认在本机处理与保存舞段。视频与进度不会自动上传到云端。仅在进入跟拍时申请摄像头权限，"
                     "不采集麦克风声音。相册和文件通过系统选择器导入，只读取你选择的素材。"));
  column->addWidget(privacy);

  // Feedback and licences.
  auto* feedback = new SettingsCard(QStringLiteral("反馈与许可"), list);
  feedback->addText(QStringLiteral("反馈邮箱：") + _scope.feedbackEmail);
  auto* copyMail = makeTextButton(VaIcon::copy, QStringLiteral("复制反馈邮箱"), feedback);
  copyMail->setObjectName(QStringLiteral("copyFeedbackButton"));
  connect(copyMail, &QPushButton::clicked, this, &SettingsScreen::copyFeedbackEmail);
  feedback->addContent(copyMail);
  auto* licences = makeTextButton(VaIcon::document, QStringLiteral("第三方软件许可"), feedback);
  licences->setObjectName(QStringLiteral("licencesButton"));
  connect(licences, &QPushButton::clicked, this, &SettingsScreen::openLicences);
  feedback->addContent(licences);
  column->addWidget(feedback);

  // Practice defaults and slow-motion sound.
  auto* defaults = new SettingsCard(QStringLiteral("练习默认"), list);
  defaults->addText(
      QStringLiteral("进入练习后先暂停，点播放再开始。新添加视频默认声音开启；已有视频保留上次声音设置。"));
  column->addWidget(defaults);
  auto* sound = new SettingsCard(QStringLiteral("慢放声音"), list);
  sound->addText(QStringLiteral("慢放默认保留原音高。素材和设备可能影响听感，可切回原速对照。"));
  column->addWidget(sound);

  // Version.
  auto* version = new SettingsCard(QStringLiteral("版本信息"), list);
  // Making the card already sends its request to the host, so the version is being read as soon as
  // this page is constructed. The card shares ownership of the file bridge.
  _appInfo = new AppInfoCard(_files, version);
  version->addContent(_appInfo);
  column->addWidget(version);

  // About.
  auto* about = new SettingsCard(QStringLiteral("关于 Vantelo"), list);
  about->addText(QStringLiteral("本地视频练习、跟拍与复盘。无账号也能使用基础练习功能。"));
  column->addWidget(about);
  // Spare height collects below the last card instead of stretching the cards.
  column->addStretch();

  layout->addWidget(scroll, 1);
  // Focus given to the screen as a whole lands on the guide row, so the keyboard starts at the top
  // of the content.
  setFocusProxy(guide);
}

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
// task object, so the click handler need not wait for the guide to close.
void SettingsScreen::openGuide() {
  // The settings guide has no import action: its button only closes it.
  UsageGuideSheet::showWithShortcuts(this, practiceShortcutSheet());
}

// Outside a Navigator there is nowhere to push to, and the click does nothing.
void SettingsScreen::openBackup() {
  if (Navigator* nav = Navigator::of(this)) nav->push(new LibraryBackupScreen(_scope));
}

// Copies the bare address, without the label that precedes it on the card.
void SettingsScreen::copyFeedbackEmail() {
  QGuiApplication::clipboard()->setText(_scope.feedbackEmail);
  showSnackBar(this, QStringLiteral("反馈邮箱已复制"), 4000);
}

// The name passed here becomes the headline of the licence page. As with the backup row, nothing
// happens without a Navigator.
void SettingsScreen::openLicences() {
  if (Navigator* nav = Navigator::of(this)) nav->push(new LicencePage(QStringLiteral("Vantelo")));
}

}  // namespace vantelo
