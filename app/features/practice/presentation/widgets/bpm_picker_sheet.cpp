/*
 * Collects a tempo from three sources, the analysis, taps and typing, which all meet in the number
 * field; saving reads that field alone. Taps and analysis also feed the tap-tempo object, from
 * which refresh draws the pad's lines and the retap button. Each event therefore changes the state
 * first and calls refresh afterwards. The answer travels as a QVariant through the modal route: a
 * number when saved, -1 when cleared, invalid when cancelled. showBpmPickerSheet turns it back
 * into an optional.
 */
#include "features/practice/presentation/widgets/bpm_picker_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/async/run_detached.h"
#include "core/logging.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/va_buttons.h"
#include "ui/widgets/va_panel.h"

namespace vantelo {

namespace {
const char* const kInvalidBpm = "请先分析视频，或点拍 / 填入有效 BPM";
}  // namespace

// Out-of-range numbers are limited, not refused: "300" gives 240 and "12" gives 40. Empty text,
// "abc", "0" and negative numbers give nothing.
std::optional<double> parseBpmField(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || std::isnan(value) || !(value > 0)) return std::nullopt;
  return std::clamp(value, 40.0, 240.0);
}

TapPad::TapPad(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("bpm_tap_pad"));
  setFixedHeight(72);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#bpm_tap_pad{background:%1;border:1px solid %2;border-radius:14px;}")
                    .arg(colors::css(colors::selectedFill), colors::css(colors::outlineFine)));
  auto* column = new QVBoxLayout(this);
  column->setAlignment(Qt::AlignCenter);
  _first = new QLabel(this);
  _first->setAlignment(Qt::AlignCenter);
  _first->setStyleSheet(QStringLiteral("font-size:16px;font-weight:700;"));
  _second = new QLabel(this);
  _second->setAlignment(Qt::AlignCenter);
  _second->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::inkSecondary)));
  column->addWidget(_first);
  column->addWidget(_second);
}

void TapPad::setLines(const QString& first, const QString& second) {
  _first->setText(first);
  _second->setText(second);
}

void TapPad::mousePressEvent(QMouseEvent* event) {
  // The event's own time, not the moment it is handled: a busy event loop must not smear taps.
  Q_EMIT tapped(qint64(event->timestamp()));
  // Accepting the press keeps it from travelling on to the parent widgets.
  event->accept();
}

BpmPickerSheet::BpmPickerSheet(std::optional<double> currentBpm, BpmAnalyzeAction analyze, QWidget* parent)
    : QFrame(parent), _analyze(std::move(analyze)) {
  setObjectName(QStringLiteral("bpm_picker_sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 12, 20, 16);
  column->setSpacing(10);
  auto* title = new QLabel(QStringLiteral("设 BPM（歌速）"), this);
  title->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
  column->addWidget(title);
  auto* intro = new QLabel(QStringLiteral("听不清 / 点不准：用「分析视频节拍」（抽音频估 "
                                          "BPM，不是换歌）。点拍只适合鼓点很清楚时；点错或漏拍可「重测」。"),
                           this);
  intro->setWordWrap(true);
  column->addWidget(intro);

  _analyzeButton = makeFilledButton(QStringLiteral("分析视频节拍（推荐）"), this);
  _analyzeButton->setObjectName(QStringLiteral("bpm_analyze"));
  _analyzeButton->setIcon(vaIcon(VaIcon::film, QColor::fromRgba(colors::white), 18));
  column->addWidget(_analyzeButton);
  // The small spinner inside the button while the analysis runs.
  _spinner = new BusyIndicator(_analyzeButton, 14);
  _spinner->move(10, 0);
  _spinner->hide();
  // A click handler cannot await, so the coroutine runs detached; an exception that runAnalyze
  // rethrows ends up there.
  connect(_analyzeButton, &QPushButton::clicked, this,
          [this] { runDetached(runAnalyze(), lcBeats, "the tempo analysis of the BPM sheet"); });

  _pad = new TapPad(this);
  column->addWidget(_pad);
  connect(_pad, &TapPad::tapped, this, &BpmPickerSheet::tapAt);

  _retap = makeTextButton(QStringLiteral("重测点拍"), this);
  _retap->setObjectName(QStringLiteral("bpm_retap"));
  column->addWidget(_retap, 0, Qt::AlignRight);
  connect(_retap, &QPushButton::clicked, this, &BpmPickerSheet::resetTaps);

  auto* caption = new QLabel(QStringLiteral("或直接填数字"), this);
  column->addWidget(caption);
  _field = new QLineEdit(this);
  _field->setObjectName(QStringLiteral("bpm_field"));
  _field->setAccessibleName(QStringLiteral("或直接填数字"));
  _field->setPlaceholderText(QStringLiteral("例如 100"));
  _field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  if (currentBpm) _field->setText(QString::number(*currentBpm, 'f', 0));
  column->addWidget(_field);

  auto* row = new QHBoxLayout;
  _clear = makeTextButton(QStringLiteral("清除"), this);
  _clear->setObjectName(QStringLiteral("bpm_clear"));
  _clear->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::error)));
  _cancel = makeTextButton(QStringLiteral("取消"), this);
  _cancel->setObjectName(QStringLiteral("bpm_cancel"));
  _save = makeFilledButton(QStringLiteral("保存"), this);
  _save->setObjectName(QStringLiteral("bpm_save"));
  row->addWidget(_clear);
  row->addStretch();
  row->addWidget(_cancel);
  row->addWidget(_save);
  column->addLayout(row);
  // -1 cannot be mistaken for a saved tempo, since those lie between 40 and 240.
  connect(_clear, &QPushButton::clicked, this, [this] { close(-1.0); });
  connect(_cancel, &QPushButton::clicked, this, [this] { close(std::nullopt); });
  // An invalid field leaves the sheet open, so the dancer can correct it.
  connect(_save, &QPushButton::clicked, this, [this] {
    if (const auto value = savedValue()) close(*value);
  });
  // Must come last, because refresh touches the pad, the retap button, the analyze button and the
  // spinner.
  refresh();
}

// The field is overwritten only when the tap is taken and a tempo is shown. The refresh runs
// either way, so the pad follows the tap object's current state.
void BpmPickerSheet::tapAt(qint64 timestampMs) {
  if (_tempo.tap(timestampMs) && _tempo.shownTempo())
    _field->setText(QString::number(std::lround(*_tempo.shownTempo())));
  refresh();
}

// Forgets the taps but leaves the number in the field, which can still be saved.
void BpmPickerSheet::resetTaps() {
  _tempo.reset();
  refresh();
}

QCoro::Task<void> BpmPickerSheet::runAnalyze() {
  // One analysis at a time: a second call during a run returns at once, as does a sheet without an
  // analysis action.
  if (_analysing || !_analyze) co_return;
  // The coroutine can outlive the sheet while it waits, so members may be touched after the await
  // only once this pointer has been checked.
  QPointer<BpmPickerSheet> self(this);
  _analysing = true;
  refresh();
  std::exception_ptr failure;
  std::optional<double> bpm;
  try {
    QCoro::Task<std::optional<double>> analysis = _analyze();
    bpm = co_await std::move(analysis);
  } catch (...) {
    // Kept rather than thrown on at once, so that the busy state is undone first; otherwise the
    // button would stay disabled after a failure.
    failure = std::current_exception();
  }
  if (!self) co_return;  // the sheet closed while the analysis ran
  // Only a positive estimate replaces the field; without one, what the dancer typed stays. 98.6 is
  // written as 99, and the limits of 40 and 240 apply later, on saving.
  if (bpm && *bpm > 0) {
    _field->setText(QString::number(std::lround(*bpm)));
    _tempo.showTempo(*bpm);
    _tempo.setHint(QStringLiteral("已用音乐分析填入，可保存或再改数字"));
  }
  // Cleared before refresh, which reads it to enable the button and hide the spinner.
  _analysing = false;
  refresh();
  if (failure) std::rethrow_exception(failure);
}

std::optional<double> BpmPickerSheet::savedValue() {
  const std::optional<double> value = parseBpmField(_field->text());
  if (!value) showSnackBar(this, QString::fromUtf8(kInvalidBpm), 4000);
  return value;
}

void BpmPickerSheet::close(std::optional<double> value) {
  // No value becomes an invalid QVariant, which is how the waiting side tells a cancel from a
  // number. Outside a modal route the call does nothing.
  if (ModalRoute* route = ModalRoute::of(this)) route->closeWith(value ? QVariant(*value) : QVariant());
}

void BpmPickerSheet::refresh() {
  const auto shown = _tempo.shownTempo();
  const QString first = shown
                            ? QStringLiteral("点拍约 ") + QString::number(std::lround(*shown)) + QStringLiteral(" BPM")
                            : QStringLiteral("备用：跟着鼓点点这里");
  // A hint, such as the one set after an analysis, takes the place of the tap count.
  const QString second = _tempo.hint().value_or(QStringLiteral("已点 ") + QString::number(_tempo.taps().size()) +
                                                QStringLiteral(" 次 · 点错请重测"));
  _pad->setLines(first, second);
  _retap->setEnabled(!_tempo.taps().isEmpty());
  _analyzeButton->setEnabled(!_analysing && bool(_analyze));
  _analyzeButton->setText(_analysing ? QStringLiteral("分析中…") : QStringLiteral("分析视频节拍（推荐）"));
  _analyzeButton->setIcon(_analysing ? QIcon() : vaIcon(VaIcon::film, QColor::fromRgba(colors::white), 18));
  // Centred again at each refresh, because the button has no final height while the constructor
  // runs. With a 40 high button and a 14 high spinner, y is 13.
  _spinner->move(12, (_analyzeButton->height() - _spinner->height()) / 2);
  _spinner->setVisible(_analysing);
}

QCoro::Task<std::optional<double>> showBpmPickerSheet(QWidget* context, std::optional<double> currentBpm,
                                                      BpmAnalyzeAction analyze) {
  // Captures copies, so the panel can build the sheet without depending on this call's parameters.
  auto builder = [currentBpm, analyze]() -> QWidget* { return new BpmPickerSheet(currentBpm, analyze); };
  VaPanelOptions options;
  options.isScrollControlled = true;
  options.topCornerRadius = 16;
  QCoro::Task<QVariant> panel = showVaPanel(builder, context, options);
  const QVariant answer = co_await std::move(panel);
  // Covers a cancel and any other close without an answer. The -1 for clearing is a valid number
  // and passes through, so callers must check for it before using the result as a tempo.
  if (!answer.isValid()) co_return std::nullopt;
  co_return answer.toDouble();
}

}  // namespace vantelo
