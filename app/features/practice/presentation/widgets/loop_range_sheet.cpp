/*
 * Lets the user type a practice loop as two times in seconds and turns them into milliseconds. The
 * sheet fills its fields from the given start and end, and validate() parses and checks both when
 * the apply button is pressed. The answer leaves as a QVariant holding a list of two numbers,
 * which showLoopRangeSheet() unpacks once the dialog has closed. Marks and positions stay in whole
 * milliseconds; only the field texts are seconds.
 */
#include "features/practice/presentation/widgets/loop_range_sheet.h"

#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_buttons.h"
#include "ui/widgets/va_dialog.h"

namespace vantelo {

// Start is settled first because the end is bounded by it. With a 10000 ms video at position 10000
// and no marks, start becomes 9999, the end is first 14999 and is then cut to 10000, which leaves
// a range of 1 ms.
LoopRangeProposal proposeLoopRange(qint64 durationMs, qint64 positionMs, std::optional<qint64> a,
                                   std::optional<qint64> b) {
  const qint64 start = std::clamp<qint64>(a.value_or(positionMs), 0, std::max<qint64>(0, durationMs - 1));
  qint64 end = b && *b > start ? *b : start + 5000;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  end = std::clamp<qint64>(end, start + 1, std::max<qint64>(start + 1, durationMs));
  return {start, end};
}

std::optional<qint64> parseLoopSeconds(const QString& text, qint64 durationMs) {
  bool ok = false;
  const double seconds = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > double(durationMs) / 1000.0) return std::nullopt;
  return std::llround(seconds * 1000.0);
}

QString loopSecondsText(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 3); }

LoopRangeSheet::LoopRangeSheet(qint64 durationMs, qint64 startMs, qint64 endMs, qint64 positionMs, QWidget* parent)
    : QWidget(parent), _durationMs(durationMs), _positionMs(positionMs) {
  setObjectName(QStringLiteral("loop_range_sheet"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 8, 24, 8);
  layout->setSpacing(8);
  auto* intro = new QLabel(
      QStringLiteral("填入原视频的秒数，例如 12.5。视频共 ") + loopSecondsText(durationMs) + QStringLiteral(" 秒。"),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  // The edit and error pointers are taken by reference, so one helper can fill the members of both
  // fields. It also appends to the layout, so the order of the calls below is the order on screen.
  auto field = [this, layout](const QString& label, qint64 ms, QLineEdit*& edit, QLabel*& error) {
    auto* caption = new QLabel(label, this);
    edit = new QLineEdit(loopSecondsText(ms), this);
    edit->setAccessibleName(label);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    error = new QLabel(this);
    error->setStyleSheet(QStringLiteral("color:#b3261e;"));
    error->hide();
    layout->addWidget(caption);
    layout->addWidget(edit);
    layout->addWidget(error);
  };

  _useStart = makeTextButton(QStringLiteral("用当前画面设起点"), this);
  // The same limits as in validate(): a start must lie before the end of the video, and an end
  // must be at least 1 ms because the start cannot be below 0.
  _useStart->setEnabled(positionMs < durationMs);
  layout->addWidget(_useStart, 0, Qt::AlignLeft);
  field(QStringLiteral("起点 A（秒）"), startMs, _start, _startError);
  _start->setObjectName(QStringLiteral("loop_start_field"));
  _useEnd = makeTextButton(QStringLiteral("用当前画面设终点"), this);
  _useEnd->setEnabled(positionMs >= 1);
  layout->addWidget(_useEnd, 0, Qt::AlignLeft);
  field(QStringLiteral("终点 B（秒）"), endMs, _end, _endError);
  _end->setObjectName(QStringLiteral("loop_end_field"));
  _clear = makeTextButton(QStringLiteral("清除起止点"), this);
  layout->addWidget(_clear, 0, Qt::AlignLeft);

  connect(_useStart, &QPushButton::clicked, this, [this] { _start->setText(loopSecondsText(_positionMs)); });
  connect(_useEnd, &QPushButton::clicked, this, [this] { _end->setText(loopSecondsText(_positionMs)); });

  // The cancel and apply buttons get no place in this layout; showLoopRangeSheet() hands them to
  // the dialog as its actions.
  _cancel = VaDialog::actionButton(QStringLiteral("取消"), QVariant());
  _apply = new QPushButton(QStringLiteral("应用循环范围"));
  setThemeKind(_apply, "filled");
  _apply->setAutoDefault(false);
  connect(_clear, &QPushButton::clicked, this, [this] {
    // The pair of -1 skips validate(), so the marks can be cleared even while the fields hold
    // unusable text.
    if (ModalRoute* route = ModalRoute::of(this)) route->closeWith(QVariant::fromValue(QList<qint64>{-1, -1}));
  });
  connect(_apply, &QPushButton::clicked, this, [this] {
    if (auto range = validate()) {
      if (ModalRoute* route = ModalRoute::of(this))
        route->closeWith(QVariant::fromValue(QList<qint64>{range->startMs, range->endMs}));
    }
  });
}

// The end is compared with the start, so a start that does not parse marks both fields as wrong.
// Equal times fail too: "5" and "5" give 5000 and 5000, and only the end gets a message.
std::optional<LoopRange> LoopRangeSheet::validate() {
  const auto start = parseLoopSeconds(_start->text(), _durationMs);
  const auto end = parseLoopSeconds(_end->text(), _durationMs);
  const bool startOk = start && *start < _durationMs;
  const bool endOk = start && end && *start < *end && *end <= _durationMs;
  _startError->setText(startOk ? QString() : QStringLiteral("起点须在视频范围内"));
  _startError->setVisible(!startOk);
  _endError->setText(endOk ? QString() : QStringLiteral("终点须晚于起点，且不超过视频结尾"));
  _endError->setVisible(!endOk);
  if (!startOk || !endOk) return std::nullopt;
  return LoopRange{*start, *end};
}

QCoro::Task<std::optional<LoopRange>> showLoopRangeSheet(QWidget* context, qint64 durationMs, qint64 startMs,
                                                         qint64 endMs, qint64 positionMs) {
  auto* sheet = new LoopRangeSheet(durationMs, startMs, endMs, positionMs);
  auto* dialog = new VaDialog(QString::fromUtf8("选一段反复练"), sheet, {sheet->cancelButton(), sheet->applyButton()},
                              520);
  const QVariant answer = co_await showVaDialog(context, dialog);
  const auto pair = answer.value<QList<qint64>>();
  // An answer that holds no such list converts to an empty one, so its size tells a dismissed
  // dialog from a range or the clearing pair.
  if (pair.size() != 2) co_return std::nullopt;
  co_return LoopRange{pair[0], pair[1]};
}

}  // namespace vantelo
