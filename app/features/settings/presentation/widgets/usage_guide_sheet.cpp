/*
 * Builds the usage guide and runs it as a panel. The sheet has a fixed header and confirm button
 * around a scrolling body, whose optional parts start collapsed behind toggles. Its buttons do not
 * act themselves: they close the surrounding ModalRoute with true (confirm) or false (close).
 * showWithShortcuts() waits for that value and starts the import action if there is one and the
 * answer was true; show() is the same path without shortcuts.
 */
#include "features/settings/presentation/widgets/usage_guide_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_accessibility.h"
#include "ui/widgets/va_buttons.h"
#include "ui/widgets/va_panel.h"

namespace vantelo {

namespace {

// A heading in the accent colour, then each line after a "·  " bullet.
QWidget* section(const QString& heading, const QStringList& lines) {
  // Returned without a parent; the caller must place it in a layout or give it one, as the
  // constructor does.
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->setSpacing(6);
  auto* title = new QLabel(heading, box);
  setTextRole(title, "accent");
  layout->addWidget(title);
  for (const QString& line : lines) {
    auto* text = new QLabel(QStringLiteral("·  ") + line, box);
    text->setWordWrap(true);
    layout->addWidget(text);
  }
  return box;
}

// The shortcut sheet: a key cap and its action per row, in two columns (the first half of the
// rows on the left, so that the list reads downwards), then a note on pedals and on when the
// keys do nothing.
QWidget* shortcutSheet(const QList<UsageGuideShortcut>& rows) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("usageGuideShortcuts"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->setSpacing(8);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(6);
  // Rounds up, so an odd row goes to the left: 5 rows give 3, with rows 0 to 2 on the left and 3
  // and 4 on the right. An empty list gives 0, but then the loop that divides by it never runs.
  const int half = int((rows.size() + 1) / 2);
  for (int i = 0; i < rows.size(); ++i) {
    const int row = i % half;
    // Each half spans three grid columns: key cap, action, gap. With 5 rows, i = 4 gives row 1 and
    // column 3, and its action goes to column 4.
    const int column = (i / half) * 3;
    auto* cap = new QLabel(rows[i].keys, box);
    cap->setObjectName(QStringLiteral("shortcutKey"));
    cap->setAlignment(Qt::AlignCenter);
    cap->setMinimumWidth(44);
    cap->setStyleSheet(QStringLiteral("QLabel{font-weight:600;padding:2px 8px;border:1px solid %1;"
                                      "border-bottom-width:2px;border-radius:5px;background:%2;}")
                           .arg(colors::css(colors::outlineFine), colors::css(colors::white)));
    auto* action = new QLabel(rows[i].action, box);
    action->setObjectName(QStringLiteral("shortcutAction"));
    // Joins key and action, so that a screen reader on the cap hears what the key does too.
    cap->setAccessibleName(rows[i].keys + QStringLiteral("：") + rows[i].action);
    grid->addWidget(cap, row, column);
    grid->addWidget(action, row, column + 1);
  }
  // Column 2 is the empty gap between the halves. The two action columns, 1 and 4, share the spare
  // width equally; these indexes must change together with the factor 3 above.
  grid->setColumnMinimumWidth(2, 24);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(4, 1);
  layout->addLayout(grid);
  auto* note = new QLabel(QStringLiteral("脚踏板设成发送这些按键即可使用。正在输入文字或正在录像时，快捷键不起作用。"),
                          box);
  note->setWordWrap(true);
  setTextRole(note, "small");
  layout->addWidget(note);
  return box;
}

}  // namespace

UsageGuideSheet::UsageGuideSheet(bool hasImport, QWidget* parent) : UsageGuideSheet(hasImport, {}, parent) {}

// Shortcuts add a section to the body, while hasImport changes nothing but the text of the confirm
// button; the import itself is started by showWithShortcuts().
UsageGuideSheet::UsageGuideSheet(bool hasImport, QList<UsageGuideShortcut> shortcuts, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("usageGuideSheet"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 16, 16, 20);
  layout->setSpacing(10);

  auto* header = new QHBoxLayout;
  auto* title = new HeadingLabel(QStringLiteral("用视频练舞，三步开始"), this);
  setTextRole(title, "dialogTitle");
  header->addWidget(title, 1);
  _close = makeIconButton(VaIcon::close, QStringLiteral("关闭指南"), this);
  // The route is looked up at the time of the click, since the sheet is not inside one while it is
  // being constructed. A sheet used outside a route ignores the click.
  connect(_close, &QToolButton::clicked, this, [this] {
    if (ModalRoute* route = ModalRoute::of(this)) route->closeWith(false);
  });
  header->addWidget(_close);
  layout->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Kept as a member because sizeHint() measures it.
  _body = new QWidget;
  _body->setProperty("vaKind", QStringLiteral("scrollBody"));
  auto* body = new QVBoxLayout(_body);
  body->setContentsMargins(0, 0, 8, 0);
  body->setSpacing(8);
  auto* lead = new QLabel(
      QStringLiteral("把老师示范或喜欢的舞蹈视频变成可以反复练习的小片段。先练顺一小段，再慢慢加长。"), _body);
  lead->setWordWrap(true);
  body->addWidget(lead);
  body->addWidget(section(QStringLiteral("1  选一段参考视频"),
                          {QStringLiteral("刚开始学舞：选有老师讲解、能看清全身的基础动作示范，先练 5–15 秒。"),
                           QStringLiteral("已经上过课：选老师的课堂示范，或熟悉的舞蹈视频，从一段记不牢的动作开始。"),
                           QStringLiteral("视频需已保存在这台设备中；添加后会留在练习库。")}));
  body->addWidget(section(
      QStringLiteral("2  放慢速度，反复练这一段"),
      {QStringLiteral("先点 0.5× 慢放，看清动作再跟着练；点「原速 1×」回到正常速度。"),
       QStringLiteral("点「播放」开始；「声音开／关」显示当前状态，点它可切换。"),
       QStringLiteral(
           "播放到想练的起点，点「起点 A」；到终点点「终点 B」，这一段就会循环。点「退出循环」可恢复整段播放。"),
       QStringLiteral("「镜面开／关」显示是否左右翻转。需要像照镜子一样跟跳时再开启；素材已镜面时，不要重复翻转。")}));
  body->addWidget(section(
      QStringLiteral("3  录下自己，和示范对照"),
      {QStringLiteral("动作熟悉后，点「跟拍」录下自己。"),
       QStringLiteral("点右上角「录像历史」选一条录像，进入「并排」对照；没有录像时，也可以点「选择对照视频」。"),
       QStringLiteral("下次点「继续练习」，会恢复上次的位置和速度。")}));

  // Collapsed at first.
  _advancedToggle = makeTextButton(VaIcon::chevronRight, QStringLiteral("练熟以后，再了解进阶功能"), _body);
  _advancedToggle->setCheckable(true);
  _advancedToggle->setAccessibleDescription(QStringLiteral("已收起"));
  body->addWidget(_advancedToggle, 0, Qt::AlignLeft);
  _advanced = section(QStringLiteral("按需要使用"),
                      {QStringLiteral("把 A/B 保存成练习段，方便以后反复练同一个难点。"),
                       QStringLiteral("八拍、机位和叠影在「节拍与进阶」中，不影响先完成一次基本练习。"),
                       QStringLiteral("键盘空格播放/暂停；点画面可收起控制区，双击进入全屏。")});
  // The section comes without a parent, so it is adopted first. The explicit hide() then keeps it
  // closed when the sheet is shown, as Qt would otherwise show it along with its parent.
  _advanced->setParent(_body);
  _advanced->hide();
  body->addWidget(_advanced);
  // The toggle's checked state drives both the visibility and the spoken description, so the two
  // cannot disagree.
  connect(_advancedToggle, &QPushButton::toggled, this, [this](bool open) {
    _advanced->setVisible(open);
    _advancedToggle->setAccessibleDescription(open ? QStringLiteral("已展开") : QStringLiteral("已收起"));
  });
  // Without shortcuts neither the toggle nor the section is made, and both pointers stay null for
  // the accessors.
  if (!shortcuts.isEmpty()) {
    // Collapsed at first, like the advanced entry: the three steps stay the first read.
    _shortcutsToggle = makeTextButton(VaIcon::chevronRight, QStringLiteral("键盘和脚踏板快捷键"), _body);
    _shortcutsToggle->setObjectName(QStringLiteral("usageGuideShortcutsToggle"));
    _shortcutsToggle->setCheckable(true);
    _shortcutsToggle->setAccessibleDescription(QStringLiteral("已收起"));
    body->addWidget(_shortcutsToggle, 0, Qt::AlignLeft);
    _shortcuts = shortcutSheet(shortcuts);
    _shortcuts->setParent(_body);
    _shortcuts->hide();
    body->addWidget(_shortcuts);
    connect(_shortcutsToggle, &QPushButton::toggled, this, [this](bool open) {
      _shortcuts->setVisible(open);
      _shortcutsToggle->setAccessibleDescription(open ? QStringLiteral("已展开") : QStringLiteral("已收起"));
    });
  }
  body->addStretch();
  scroll->setWidget(_body);
  layout->addWidget(scroll, 1);

  _confirm = makeFilledButton(hasImport ? QStringLiteral("选择练习视频") : QStringLiteral("知道了，去练习"), this);
  _confirm->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The value true is what tells showWithShortcuts() to start the import; the close button sends
  // false.
  connect(_confirm, &QPushButton::clicked, this, [this] {
    if (ModalRoute* route = ModalRoute::of(this)) route->closeWith(true);
  });
  layout->addWidget(_confirm);
}

// A body that wants 500 pixels in height gives a hint of 680 by 660. The body must exist before
// this is called, which the constructor ensures.
QSize UsageGuideSheet::sizeHint() const {
  // As tall as the whole guide; the panel caps it and the body scrolls.
  const int body = _body->sizeHint().height();
  return {680, body + 160};
}

// Passes an empty shortcut list, so the guide opens without the shortcut section. The task is a
// named local that is moved into the co_await, as in showWithShortcuts().
QCoro::Task<void> UsageGuideSheet::show(QWidget* context, std::function<void()> onImport) {
  QCoro::Task<void> shown = showWithShortcuts(context, {}, std::move(onImport));
  co_await std::move(shown);
}

QCoro::Task<void> UsageGuideSheet::showWithShortcuts(QWidget* context, QList<UsageGuideShortcut> shortcuts,
                                                     std::function<void()> onImport) {
  // Taken before the sheet is built, so the button's text matches whether an import can follow.
  const bool hasImport = bool(onImport);
  // A named local, not a temporary of the co_await (see core/async/worker.h): g++ 12 would
  // destroy the captured list twice.
  std::function<QWidget*()> build = [hasImport, shortcuts] { return new UsageGuideSheet(hasImport, shortcuts); };
  // In a window 1000 pixels high the panel may take up to 880. The context is used for opening
  // only and is not touched after the wait.
  QCoro::Task<QVariant> shown = showVaPanel(
      build, context, {.isScrollControlled = true, .topCornerRadius = 20, .maxHeightFactor = 0.88});
  // Holds what closeWith() was given. An empty QVariant also converts to false, so the import
  // needs an explicit true.
  const QVariant result = co_await std::move(shown);
  // The confirm button closes the sheet first, then starts the import.
  if (result.toBool() && onImport) onImport();
}

}  // namespace vantelo
