/*
 * Shows annotations as cards with totals per member, and lets the user add, edit, delete, export
 * or jump to them. Adding, editing and deleting share one path: a dialog, then a complete new list
 * for commit(), which saves it and swaps it in on success. _saving and _pending form the lock that
 * these actions test and refresh() mirrors in the controls. The actions are coroutines that can
 * outlive the sheet, so each holds a QPointer and tests it after a wait before using members
 * again.
 */
#include "features/practice_annotations/presentation/annotation_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/run_detached.h"
#include "core/errors.h"
#include "core/logging.h"
#include "features/practice_annotations/annotation_statistics.h"
#include "features/practice_annotations/presentation/annotation_sheet_model.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_buttons.h"
#include "ui/widgets/va_dialog.h"
#include "ui/widgets/va_panel.h"

namespace vantelo {

namespace {

// Used twice in showAnnotationSheet(), for the panel's limit and the sheet's own height, so that
// the two agree.
constexpr double kSheetHeightFactor = 0.85;

// One annotation: a frame that reports a click, with the kind and label over the range and
// the members, and a menu button for editing and deleting. Its look comes from the list's one
// style sheet (a sheet per card would cost more than the rest of the card with hundreds of them).
class AnnotationCard : public QFrame {
 public:
  // Both texts are computed once, so a changed annotation needs a new card; rebuildList() makes
  // one.
  AnnotationCard(const PracticeAnnotation& annotation, std::function<void()> tapped, QWidget* parent)
      : QFrame(parent), _tapped(std::move(tapped)) {
    setObjectName(QStringLiteral("annotation_card"));
    setProperty("annotationId", annotation.id());
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 4, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title = new QLabel(annotationCardTitle(annotation), this);
    title->setObjectName(QStringLiteral("annotation_card_title"));
    title->setWordWrap(true);
    subtitle = new QLabel(annotationCardSubtitle(annotation), this);
    subtitle->setObjectName(QStringLiteral("annotation_card_subtitle"));
    subtitle->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    menuButton = makeIconButton(VaIcon::more, QStringLiteral("更多"), this);
    menuButton->setObjectName(QStringLiteral("annotation_menu"));
    row->addWidget(menuButton);
  }

  // Separate from disabling the widget, so the menu button can be locked on its own.
  void setTappable(bool on) { _tappable = on; }

  QLabel* title;
  QLabel* subtitle;
  QToolButton* menuButton;

 protected:
  // Acts on release and tests the position, so pressing on the card and dragging off it cancels
  // the click. The callback comes last, since it can lead to the sheet closing.
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && _tappable && rect().contains(event->position().toPoint()) && _tapped)
      _tapped();
  }

 private:
  std::function<void()> _tapped;
  bool _tappable = true;
};

// True just for the delete button. Cancel answers false, and a dialog dismissed without an answer
// gives an invalid QVariant, which also converts to false.
QCoro::Task<bool> confirmAnnotationDelete(QWidget* context) {
  auto* text = new QLabel(QStringLiteral("只删除标注，不删除视频。"));
  text->setWordWrap(true);
  text->setContentsMargins(24, 4, 24, 8);
  auto* remove = VaDialog::actionButton(QStringLiteral("删除"), true, "textWarning");
  remove->setObjectName(QStringLiteral("annotation_delete_confirm"));
  auto* dialog = new VaDialog(QStringLiteral("删除这条标注？"), text,
                              {VaDialog::actionButton(QStringLiteral("取消"), false), remove}, 520);
  dialog->setObjectName(QStringLiteral("annotation_delete_dialog"));
  QCoro::Task<QVariant> shown = showVaDialog(context, dialog);
  const QVariant result = co_await std::move(shown);
  co_return result.toBool();
}

QLabel* secondaryText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::inkSecondary)));
  return label;
}

}  // namespace

// _entries is copied from the stored _input, not from the moved-from parameter, so _input has to
// be initialised first. From then on _entries is the working list and _input.annotations is not
// updated.
AnnotationSheet::AnnotationSheet(AnnotationSheetInput input, QWidget* parent)
    : QWidget(parent), _input(std::move(input)), _entries(_input.annotations) {
  setObjectName(QStringLiteral("annotation_sheet"));
  // An empty set installs the default dialogs, so the actions can call both without testing them.
  setDialogs({});
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 16, 20, 12);
  column->setSpacing(8);
  auto* title = new QLabel(QStringLiteral("标注与成员统计"), this);
  setTextRole(title, "dialogTitle");
  column->addWidget(title);
  column->addWidget(secondaryText(
      QStringLiteral("人工确认 · 按原视频时间统计，慢放不改变时长。空成员表示未知，不自动识别人或声音。"), this));

  auto* buttons = new QHBoxLayout;
  _add = makeFilledButton(QStringLiteral("添加时间标注"), this);
  _add->setObjectName(QStringLiteral("annotation_add"));
  _export = makeOutlinedButton(QStringLiteral("导出标注 CSV"), this);
  _export->setObjectName(QStringLiteral("annotation_export"));
  _done = makeTextButton(QStringLiteral("完成"), this);
  _done->setObjectName(QStringLiteral("annotation_done"));
  for (QPushButton* b : {_add, _export, _done}) b->setAutoDefault(false);
  buttons->addWidget(_add);
  buttons->addWidget(_export);
  buttons->addStretch();
  buttons->addWidget(_done);
  column->addLayout(buttons);
  connect(_add, &QPushButton::clicked, this,
          [this] { runDetached(editEntry(std::nullopt), lcPractice, "adding an annotation"); });
  connect(_export, &QPushButton::clicked, this,
          [this] { runDetached(exportCsv(), lcPractice, "exporting the annotations"); });
  // Tests _saving alone: after a failed save _pending stays set, and this button must still offer
  // a way out.
  connect(_done, &QPushButton::clicked, this, [this] {
    if (!_saving) Q_EMIT closeRequested();
  });

  _errorLabel = new QLabel(this);
  _errorLabel->setObjectName(QStringLiteral("annotation_error"));
  _errorLabel->setWordWrap(true);
  _errorLabel->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::error)));
  column->addWidget(_errorLabel);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("annotation_list"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  _list = new QWidget;
  _list->setProperty("vaKind", QStringLiteral("scrollBody"));
  // The selectors match the object names given in AnnotationCard; renaming one there without
  // changing it here drops its style.
  _list->setStyleSheet(QStringLiteral("QFrame#annotation_card{background:%1;border-radius:10px;}"
                                      "QLabel#annotation_card_title{font-weight:600;}"
                                      "QLabel#annotation_card_subtitle{color:%2;}")
                           .arg(colors::css(colors::surface), colors::css(colors::inkSecondary)));
  _listLayout = new QVBoxLayout(_list);
  _listLayout->setContentsMargins(0, 0, 0, 0);
  _listLayout->setSpacing(6);
  scroll->setWidget(_list);
  column->addWidget(scroll, 1);
  // Has to come last: it fills _listLayout and ends in refresh(), which uses the buttons and the
  // error label.
  rebuildList();
}

// Each member left empty falls back to the real dialog, so a caller can replace just one of them.
void AnnotationSheet::setDialogs(AnnotationSheetDialogs dialogs) {
  _dialogs = std::move(dialogs);
  if (!_dialogs.editor)
    _dialogs.editor = [](QWidget* c, AnnotationEditorInput in) { return showAnnotationEditor(c, std::move(in)); };
  if (!_dialogs.confirmDelete) _dialogs.confirmDelete = [](QWidget* c) { return confirmAnnotationDelete(c); };
}

// Throws away all rows and builds them again from _entries, statistics included. Run it after each
// change of _entries.
void AnnotationSheet::rebuildList() {
  // takeAt() hands over the layout item but not its widget, so both need disposing of. The
  // widget's deletion waits for the event loop, as a handler of its own may still be running;
  // hiding it keeps old rows from showing until then.
  while (QLayoutItem* item = _listLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // These lists point at the widgets just scheduled for deletion, and refresh() walks _cards, so
  // they are emptied before anything new is added.
  _cards.clear();
  _statistics.clear();
  if (_entries.isEmpty()) {
    auto* empty = secondaryText(QStringLiteral("给难点加备注，或手动记录 C位和演唱区间。不会改动原视频。"), _list);
    empty->setObjectName(QStringLiteral("annotation_empty"));
    _listLayout->addWidget(empty);
  }
  for (const PracticeAnnotation& a : _entries) {
    // Captures the annotation by value, because commit() replaces _entries and a reference into it
    // would dangle.
    auto* card = new AnnotationCard(
        a, [this, a] { runDetached(tapEntry(a), lcPractice, "going to an annotation"); }, _list);
    // The menu is made when it is asked for: a menu is a window of its own, too costly to keep
    // one per card.
    QToolButton* button = card->menuButton;
    connect(button, &QToolButton::clicked, this, [this, a, button] {
      // Owned by the button and deleted on closing, so opening it repeatedly doesn't pile up
      // menus, and a removed card takes an open one with it.
      auto* menu = new QMenu(button);
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->addAction(QStringLiteral("编辑"), this,
                      [this, a] { runDetached(editEntry(a), lcPractice, "editing an annotation"); });
      menu->addAction(QStringLiteral("删除"), this,
                      [this, a] { runDetached(deleteEntry(a), lcPractice, "deleting an annotation"); });
      // popup() returns at once, so no nested event loop runs while the menu is open; the actions
      // start from their own signals.
      menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    _listLayout->addWidget(card);
    _cards.append(card);
  }
  // Annotations without members add nothing here, so the heading is left out when no annotation
  // names anyone. The map's order lists members by name.
  const QMap<QString, MemberStatistics> statistics = memberStatistics(_entries);
  if (!statistics.isEmpty()) {
    auto* heading = new QLabel(QStringLiteral("成员统计（各类别内部去重；双C/合唱可多人同时计时）"), _list);
    heading->setStyleSheet(QStringLiteral("font-weight:600;margin-top:8px;"));
    _listLayout->addWidget(heading);
    for (auto it = statistics.constBegin(); it != statistics.constEnd(); ++it) {
      auto* line = new QLabel(memberStatisticsLine(it.key(), it.value()), _list);
      line->setObjectName(QStringLiteral("annotation_statistics_line"));
      line->setWordWrap(true);
      line->setTextInteractionFlags(Qt::TextSelectableByMouse);
      _listLayout->addWidget(line);
      _statistics.append(line);
    }
  }
  _listLayout->addWidget(
      secondaryText(QStringLiteral("点记录可定位原视频。不同标注可重叠；未知区间不自动分配给任何成员。"), _list));
  _listLayout->addStretch();
  refresh();
}

// While saving, everything is off, card taps included. After a failed save _saving is false but
// _pending is set: adding, exporting and the card menus stay off, while "完成" and tapping a card
// work again.
void AnnotationSheet::refresh() {
  const bool locked = _saving || _pending.has_value();
  _add->setEnabled(!locked);
  _export->setEnabled(!locked && !_entries.isEmpty());
  _done->setEnabled(!_saving);
  _errorLabel->setText(_error);
  _errorLabel->setVisible(!_error.isEmpty());
  for (QWidget* w : _cards) {
    // The cast is unchecked and holds because rebuildList() puts nothing but AnnotationCard
    // objects into _cards.
    auto* card = static_cast<AnnotationCard*>(w);
    card->setTappable(!_saving);
    card->menuButton->setEnabled(!locked);
  }
}

QStringList AnnotationSheet::statisticsLines() const {
  QStringList out;
  for (QLabel* line : _statistics) out << line->text();
  return out;
}

// Serves both adding, with no existing annotation, and editing. The argument is taken by value
// because the coroutine goes on after its caller has returned.
QCoro::Task<void> AnnotationSheet::editEntry(std::optional<PracticeAnnotation> existing) {
  QPointer<AnnotationSheet> self(this);
  if (_saving || _pending) co_return;
  AnnotationEditorInput in;
  in.existing = existing;
  in.defaultPositionMs = _input.positionMs;
  in.maxEndMs = _input.durationMs;
  in.sourceId = _input.sourceId;
  QCoro::Task<std::optional<PracticeAnnotation>> shown = _dialogs.editor(this, std::move(in));
  const std::optional<PracticeAnnotation> answer = co_await std::move(shown);
  if (!self || !answer) co_return;  // the sheet closed meanwhile, or the editor was cancelled
  // Tested again because another action may have started a save while the editor was open.
  if (_saving || _pending) co_return;
  // Builds on _entries as it is now, not as it was when the editor opened, so changes saved in
  // between are kept.
  QCoro::Task<void> saved = commit(annotationsWithPlaced(_entries, *answer));
  co_await std::move(saved);
}

// Follows the same steps as editEntry(): test the lock, ask, test sheet and lock again, then
// commit. The entry is removed by id, so it doesn't matter whether its position changed meanwhile.
QCoro::Task<void> AnnotationSheet::deleteEntry(PracticeAnnotation annotation) {
  QPointer<AnnotationSheet> self(this);
  if (_saving || _pending) co_return;
  QCoro::Task<bool> asked = _dialogs.confirmDelete(this);
  const bool confirmed = co_await std::move(asked);
  if (!self || !confirmed) co_return;
  if (_saving || _pending) co_return;
  QCoro::Task<void> saved = commit(annotationsWithout(_entries, annotation.id()));
  co_await std::move(saved);
}

// Saves the complete list, not a difference. The caller must have tested the lock; it is taken
// here before the first wait, so no other action can slip in between.
QCoro::Task<void> AnnotationSheet::commit(QList<PracticeAnnotation> next) {
  QPointer<AnnotationSheet> self(this);
  _saving = true;
  _pending = next;
  _error.clear();
  refresh();
  bool saved = false;
  try {
    // Thrown inside the try block, so a missing save callback ends like any failed save, with the
    // error text and the list left pending.
    if (!_input.save) throw StateError(QStringLiteral("舞段未就绪"));
    // Passes the list without moving it, as it is still needed below to become _entries.
    QCoro::Task<void> save = _input.save(next);
    co_await std::move(save);
    saved = true;
  } catch (...) {
    logCaught(lcPractice, "saving the annotations");
  }
  // Must come before any member is touched; the save itself may well have finished although the
  // sheet is gone.
  if (!self) co_return;  // the sheet closed while saving
  if (saved) {
    // Swapped in after a successful save, so on failure the cards go on showing the previous list.
    _entries = std::move(next);
    _pending.reset();
  } else {
    // The list stays pending: nothing more is changed until the sheet is opened again.
    _error = QString::fromUtf8(kAnnotationSaveFailed);
  }
  // Cleared before rebuildList(), whose closing refresh() would otherwise leave the new cards
  // locked.
  _saving = false;
  rebuildList();
}

// Doesn't take the lock, so the sheet stays usable while the file dialog is open. The CSV is made
// from _entries before the wait, so later edits don't reach this export.
QCoro::Task<void> AnnotationSheet::exportCsv() {
  QPointer<AnnotationSheet> self(this);
  if (_saving || _pending || _entries.isEmpty()) co_return;
  try {
    if (!_input.saveFile) throw StateError(QStringLiteral("没有保存对话框"));
    QCoro::Task<std::optional<QString>> written = _input.saveFile(QString::fromLatin1(kAnnotationsCsvName),
                                                                  QString::fromLatin1(kAnnotationsCsvType),
                                                                  annotationsCsvFile(_entries));
    // The returned path is not looked at, so a cancelled dialog and a written file both end
    // quietly; just an exception shows the error text.
    co_await std::move(written);
  } catch (...) {
    logCaught(lcPractice, "exporting the annotations");
    if (!self) co_return;
    _error = QString::fromUtf8(kAnnotationExportFailed);
    refresh();
  }
}

// Moves the video to the annotation's start, then closes the sheet. A pending failed save doesn't
// block it, unlike the editing actions. Without a seek callback the tap simply closes the sheet.
QCoro::Task<void> AnnotationSheet::tapEntry(PracticeAnnotation annotation) {
  QPointer<AnnotationSheet> self(this);
  if (_saving) co_return;
  if (_input.seek) {
    QCoro::Task<void> seek = _input.seek(annotation.startMs());
    co_await std::move(seek);
  }
  // The sheet may have gone while the seek was running, and then there is nothing left to close.
  if (self) Q_EMIT closeRequested();
}

QCoro::Task<void> showAnnotationSheet(QWidget* context, AnnotationSheetInput input) {
  // Zero stands for no known window; the sheet then gets no fixed height and the panel's factor
  // alone limits it.
  const int windowHeight = context && context->window() ? context->window()->height() : 0;
  VaPanelOptions options;
  options.isScrollControlled = true;
  options.maxHeightFactor = kSheetHeightFactor;
  QPointer<AnnotationSheet> made;
  // Refers to the local `made`, which lives in this coroutine's frame, so the builder has to run
  // before the frame ends. It copies the input, since captures are const in a lambda that isn't
  // mutable.
  std::function<QWidget*()> builder = [&made, input = std::move(input), windowHeight]() -> QWidget* {
    auto* sheet = new AnnotationSheet(input);
    // A window 1000 high gives a sheet of 850.
    if (windowHeight > 0) sheet->setFixedHeight(int(windowHeight * kSheetHeightFactor));
    made = sheet;
    return sheet;
  };
  // The panel's route exists once the task is made (it runs up to its first wait).
  QCoro::Task<QVariant> shown = showVaPanel(std::move(builder), context, options);
  // Skipped if the builder hasn't run yet or no route is found; the panel is then still awaited,
  // but without the closing rules below.
  if (made) {
    if (ModalRoute* route = ModalRoute::of(made)) {
      // A back request is refused while a save runs or a failed one is pending; the sheet's own
      // closing ("完成", a tapped card) goes through the route.
      route->setWillPop([made] { return !made || made->mayClose(); });
      // With the route as context object, Qt drops the connection when the route is destroyed, so
      // the captured pointer isn't used afterwards.
      QObject::connect(made, &AnnotationSheet::closeRequested, route, [route] { route->closeWith({}); });
    }
  }
  // Awaited after the hooks are in place; waiting earlier would install them once the panel had
  // already closed.
  co_await std::move(shown);
}

}  // namespace vantelo
