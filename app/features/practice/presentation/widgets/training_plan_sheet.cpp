/*
 * Builds the sheet on which slots, repeats, rest and speed increase are chosen, and returns the
 * result as an optional `TrainingPlan`. Each control writes its value straight into a member, and
 * `plan` makes the plan from those members whenever asked. Closing the route carries only a yes or
 * nothing; `showTrainingPlanSheet` then reads the plan from the sheet itself. The sheet therefore
 * has to outlive the closing of its route until the coroutine has resumed.
 */
#include "features/practice/presentation/widgets/training_plan_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/practice/domain/entities/training_plan.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_panel.h"

namespace vantelo {

namespace {
constexpr double kSheetHeightFactor = 0.8;
constexpr int kMaxRepeats = 10;
// Wide enough for "30 秒" with room to read it as a drop-down.
constexpr int kChoiceWidth = 110;
}  // namespace

// The selection is worked out from the member `_eligible`, because the parameter of nearly the
// same name has already been moved from. This needs `_eligible` declared ahead of `_selected` in
// the class, as members are initialised in declaration order.
TrainingPlanSheet::TrainingPlanSheet(QList<PracticeSlot> eligible, std::optional<TrainingPlan> stored, QWidget* parent)
    : QWidget(parent),
      _eligible(std::move(eligible)),
      _selected(initialTrainingSelection(_eligible, stored)),
      _repeats(initialTrainingRepeats(stored)),
      _rest(initialTrainingRest(stored)),
      _increase(initialTrainingIncrease(stored)) {
  setObjectName(QStringLiteral("training_plan_sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 16, 20, 12);
  column->setSpacing(8);
  auto* title = new QLabel(QStringLiteral("串段练习"), this);
  setTextRole(title, "dialogTitle");
  column->addWidget(title);
  auto* intro = new QLabel(QStringLiteral("按下方顺序逐段练。每段重复后进入下一段；随时可结束，不修改原视频。"), this);
  intro->setWordWrap(true);
  intro->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::inkSecondary)));
  column->addWidget(intro);

  // The slot rows and the settings scroll together.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  // The list lies on the panel's surface (the theme clears a scroll body's background).
  body->setProperty("vaKind", QStringLiteral("scrollBody"));
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(2);
  for (const PracticeSlot& slot : _eligible) {
    auto* rowBox = new QWidget(body);
    auto* rowLayout = new QVBoxLayout(rowBox);
    rowLayout->setContentsMargins(0, 4, 0, 4);
    rowLayout->setSpacing(0);
    auto* box = new QCheckBox(slot.name, rowBox);
    box->setObjectName(QStringLiteral("training_row_") + slot.id);
    box->setChecked(_selected.contains(slot.id));
    auto* subtitle = new QLabel(trainingSlotRange(slot), rowBox);
    subtitle->setContentsMargins(24, 0, 0, 0);
    subtitle->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::inkSecondary)));
    rowLayout->addWidget(box);
    rowLayout->addWidget(subtitle);
    list->addWidget(rowBox);
    _rows.append(box);
    const QString id = slot.id;
    // Connected after `setChecked`, so restoring the stored selection does not call `updateStart`
    // while `_start` has yet to be created. The handler keeps the id by value, since the loop's
    // slot is only a reference.
    connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
      if (on) _selected.insert(id);
      else _selected.remove(id);
      updateStart();
    });
  }

  auto* form = new QFormLayout;
  form->setContentsMargins(0, 12, 0, 4);
  form->setHorizontalSpacing(16);
  form->setVerticalSpacing(8);
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Short choices: the drop-downs keep their natural width instead of spanning the panel.
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  _repeatsBox = new QComboBox(body);
  _repeatsBox->setObjectName(QStringLiteral("training_repeats"));
  _repeatsBox->setAccessibleName(QStringLiteral("每段重复次数"));
  for (int n = 1; n <= kMaxRepeats; ++n) _repeatsBox->addItem(QString::number(n) + QStringLiteral(" 次"), n);
  // The choice is found by its data and not by position. A value that is not in the list gives
  // index -1: the box shows nothing chosen, and `_repeats` keeps its value until the user picks
  // one.
  _repeatsBox->setCurrentIndex(_repeatsBox->findData(_repeats));
  // Connected only after filling and selecting. The first `addItem` already makes index 0 current,
  // and an earlier connection would overwrite the stored `_repeats` with it.
  connect(_repeatsBox, &QComboBox::currentIndexChanged, this,
          [this] { _repeats = _repeatsBox->currentData().toInt(); });
  _repeatsBox->setMinimumWidth(kChoiceWidth);
  form->addRow(QStringLiteral("每段重复次数"), _repeatsBox);

  _restBox = new QComboBox(body);
  _restBox->setObjectName(QStringLiteral("training_rest"));
  _restBox->setAccessibleName(QStringLiteral("每遍之间休息"));
  // The choices are asked for with the current rest value, and each number is stored as item data,
  // so the text with its unit never has to be parsed. As above, the connection waits until the box
  // is filled.
  for (int seconds : trainingRestChoices(_rest))
    _restBox->addItem(QString::number(seconds) + QStringLiteral(" 秒"), seconds);
  _restBox->setCurrentIndex(_restBox->findData(_rest));
  connect(_restBox, &QComboBox::currentIndexChanged, this, [this] { _rest = _restBox->currentData().toInt(); });
  _restBox->setMinimumWidth(kChoiceWidth);
  form->addRow(QStringLiteral("每遍之间休息"), _restBox);
  list->addLayout(form);

  _increaseBox = new QCheckBox(QStringLiteral("每遍提速 0.05×，最多到原速"), body);
  _increaseBox->setObjectName(QStringLiteral("training_increase"));
  _increaseBox->setChecked(_increase);
  connect(_increaseBox, &QCheckBox::toggled, this, [this](bool on) { _increase = on; });
  list->addWidget(_increaseBox);
  list->addStretch();
  scroll->setWidget(body);
  // The scroll area takes all spare height, so a long slot list scrolls while the title and the
  // two buttons stay in view.
  column->addWidget(scroll, 1);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  _cancel = new QPushButton(QStringLiteral("取消"), this);
  setThemeKind(_cancel, "text");
  _cancel->setAutoDefault(false);
  _start = new QPushButton(QStringLiteral("保存并开始串练"), this);
  _start->setObjectName(QStringLiteral("training_start"));
  setThemeKind(_start, "filledAccent");
  _start->setAutoDefault(false);
  actions->addWidget(_cancel);
  actions->addWidget(_start);
  column->addLayout(actions);
  connect(_cancel, &QPushButton::clicked, this, [this] {
    // An empty result reads as false in `showTrainingPlanSheet`, so cancelling ends as a dismissal
    // does, with no plan.
    if (ModalRoute* route = ModalRoute::of(this)) route->closeWith({});
  });
  connect(_start, &QPushButton::clicked, this, [this] {
    // The plan is made here only to see whether there is one; without it the sheet stays open. The
    // waiting coroutine builds it again from the same members.
    const auto chosen = plan();
    if (!chosen) return;
    if (ModalRoute* route = ModalRoute::of(this)) route->closeWith(QVariant::fromValue(true));
  });
  // Sets the button's first state, as no `toggled` signal has reached the handler for the restored
  // selection.
  updateStart();
}

std::optional<TrainingPlan> TrainingPlanSheet::plan() const {
  return trainingPlanFromSheet(_eligible, _selected, _repeats, _rest, _increase);
}

// Goes through the eligible slots instead of asking whether `_selected` is empty: an id in the set
// that belongs to no slot on the sheet must not enable the button.
void TrainingPlanSheet::updateStart() {
  bool any = false;
  for (const PracticeSlot& s : _eligible) any = any || _selected.contains(s.id);
  _start->setEnabled(any);
}

QCoro::Task<std::optional<TrainingPlan>> showTrainingPlanSheet(QWidget* context, QList<PracticeSlot> eligible,
                                                               std::optional<TrainingPlan> stored) {
  // Lives in the coroutine's frame, which stays in place while the flow is suspended, so the
  // builder may hold it by reference. It turns null by itself if the sheet is destroyed.
  QPointer<TrainingPlanSheet> sheet;
  // Zero stands for an unknown window height; the builder then leaves the sheet's height alone.
  const int windowHeight = context && context->window() ? context->window()->height() : 0;
  VaPanelOptions options;
  options.isScrollControlled = true;
  options.maxHeightFactor = kSheetHeightFactor;
  // The panel task is made before it is awaited: no temporaries with destructors inside co_await.
  std::function<QWidget*()> builder = [&sheet, eligible, stored, windowHeight] {
    auto* made = new TrainingPlanSheet(eligible, stored);
    // A window 800 px high gives a sheet of 640. The fixed height keeps the sheet the same size
    // however few slots it lists.
    if (windowHeight > 0) made->setFixedHeight(int(windowHeight * kSheetHeightFactor));
    sheet = made;
    return made;
  };
  QCoro::Task<QVariant> shown = showVaPanel(std::move(builder), context, options);
  const QVariant result = co_await std::move(shown);
  // The route deletes the sheet only after this flow resumed, so its choices are still there.
  if (!result.toBool() || !sheet) co_return std::nullopt;
  // Reads the members as the user left them. The result can still be empty if the chosen values
  // make no plan.
  co_return sheet->plan();
}

}  // namespace vantelo
