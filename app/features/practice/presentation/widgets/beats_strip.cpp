/*
 * Draws the beats state it is given and sends taps and drags out through the stored actions,
 * without changing that state itself. The constructor builds the widgets once and ends with the
 * first refresh; later refreshes write only the texts and styles that differ, because they come
 * with every repaint. The eight-count strip is the exception: it is replaced when the grid becomes
 * usable or stops being so. The loop scrubber has its own path, in which refreshLoop stores the
 * range and loopMs uses it to turn drag fractions back into video time.
 */
#include "features/practice/presentation/widgets/beats_strip.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "features/practice/presentation/screens/practice_format.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/widgets/flow_row_layout.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

namespace {

// Skips equal texts, so frequent refreshes don't set off needless layout and repaint work.
void setTextIfChanged(QPushButton* button, const QString& text) {
  if (button->text() != text) button->setText(text);
}

// The chip's speaker, on or struck through.
QIcon speakerIcon(bool on) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = QColor::fromRgba(colors::ink);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  QPolygonF speaker;
  speaker << QPointF(5, 12) << QPointF(10, 12) << QPointF(16, 6) << QPointF(16, 26) << QPointF(10, 20)
          << QPointF(5, 20);
  p.drawPolygon(speaker);
  p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  if (on) {
    // Qt counts arc angles in sixteenths of a degree: this starts at -60° and sweeps 120°, so the
    // wave opens to the right.
    p.drawArc(QRectF(13, 10, 10, 12), -60 * 16, 120 * 16);
    p.drawArc(QRectF(12, 5, 16, 22), -60 * 16, 120 * 16);
  } else {
    p.drawLine(QPointF(20, 11), QPointF(28, 21));
    p.drawLine(QPointF(28, 11), QPointF(20, 21));
  }
  return QIcon(pixmap);
}

}  // namespace

BeatsStrip::BeatsStrip(const PracticeBeatsState& state, BeatsStripActions actions, QWidget* parent)
    : QFrame(parent), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("practice_beats_strip"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(6);
  auto* row = new QWidget(this);
  auto* flow = new FlowRowLayout(row, 6);
  flow->setAlignLeft(true);
  _tempo = new QLabel(row);
  _tempo->setObjectName(QStringLiteral("beats_tempo"));
  _tempo->setStyleSheet(QStringLiteral("font-weight:700;"));
  // Takes the address of a member of `_actions`, not a copy. The pointer stays valid because
  // `_actions` lives as long as the strip, and the function is looked up at the click, so an empty
  // one is simply skipped.
  auto button = [this, row, flow](const char* name, const std::function<void()>* action) {
    auto* b = makeTextButton(QString(), row);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, [action] {
      if (*action) (*action)();
    });
    flow->addWidget(b);
    return b;
  };
  flow->addWidget(_tempo);
  _analyze = button("beats_analyze", &_actions.analyze);
  _analyze->setText(QStringLiteral("分析视频节拍"));
  _bpm = button("beats_edit_bpm", &_actions.editBpm);
  _import = button("beats_import", &_actions.importBeats);
  _count1 = button("beats_count1", &_actions.count1Here);
  _loop = button("beats_eight_loop", &_actions.eightCountLoop);
  _ghost = button("beats_ghost", &_actions.toggleGhost);
  // Gives the button its first text and style; refresh never touches the ghost switch, whose state
  // comes through refreshGhost alone.
  refreshGhost(false);
  column->addWidget(row);

  _cues = new QPushButton(this);
  _cues->setObjectName(QStringLiteral("beat-cue-toggle"));
  _cues->setCheckable(true);
  _cues->setToolTip(QStringLiteral("跟随播放的八拍提示音，第一拍重音；先设BPM并对准「1」"));
  _cues->setCursor(Qt::PointingHandCursor);
  // A checkable button flips itself before `clicked` arrives, so the handler flips it back. Left
  // flipped, the chip would already match the accepted state at the next refresh, which would then
  // skip the new text, icon and style.
  connect(_cues, &QPushButton::clicked, this, [this](bool) {
    // The chip shows the workspace's switch; a click asks for the change.
    _cues->setChecked(!_cues->isChecked());
    if (_actions.toggleCues) _actions.toggleCues();
  });
  column->addWidget(_cues, 0, Qt::AlignLeft);
  auto* hint = new QLabel(QStringLiteral("对准数拍的「1」后，可开启拍声跟练；第一拍重音，其余轻音。"), this);
  hint->setWordWrap(true);
  hint->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(colors::css(colors::inkSecondary)));
  column->addWidget(hint);
  // Runs before the loop row is added, which places the strip above it; later replacements take
  // over the same place in the layout.
  rebuildStrip(state);
  // The loop scrubber of the active range, as in the timeline block.
  _loopRow = new QWidget(this);
  auto* loop = new QHBoxLayout(_loopRow);
  loop->setContentsMargins(0, 0, 0, 0);
  _loopLabel = new QLabel(_loopRow);
  _loopLabel->setFixedWidth(44);
  _loopA = new QLabel(_loopRow);
  _loopSlider = new ScrubSlider(_loopRow);
  _loopSlider->setObjectName(QStringLiteral("beats_loop_scrubber"));
  _loopB = new QLabel(_loopRow);
  loop->addWidget(_loopLabel);
  loop->addWidget(_loopA);
  loop->addWidget(_loopSlider, 1);
  loop->addWidget(_loopB);
  column->addWidget(_loopRow);
  _loopRow->hide();
  connect(_loopSlider, &ScrubSlider::dragStarted, this, [this] {
    if (_actions.scrubStarted) _actions.scrubStarted();
  });
  connect(_loopSlider, &ScrubSlider::dragMoved, this, [this](double f) {
    if (_actions.scrubMoved) _actions.scrubMoved(loopMs(f));
  });
  connect(_loopSlider, &ScrubSlider::dragEnded, this, [this](double f) {
    if (_actions.scrubEnded) _actions.scrubEnded(loopMs(f));
  });
  refresh(state);
}

qint64 BeatsStrip::loopMs(double fraction) const {
  if (!_loopRange) return 0;
  const qint64 length = std::clamp<qint64>(_loopRange->second - _loopRange->first, 1, qint64(1) << 30);
  return _loopRange->first + qint64(std::llround(double(length) * fraction));
}

void BeatsStrip::refreshLoop(const BeatsLoopView& view) {
  // Stored before anything else, and also when empty, so that drag callbacks convert with the
  // range last passed in.
  _loopRange = view.range;
  _loopRow->setVisible(view.range.has_value());
  if (!view.range) return;
  const auto [a, b] = *view.range;
  const QString label = view.eightCount ? QStringLiteral("8拍内") : QStringLiteral("循环内");
  if (_loopLabel->text() != label) _loopLabel->setText(label);
  _loopA->setText(formatClock(a));
  _loopB->setText(formatClock(b));
  // At least 1, so a range whose ends are equal doesn't divide by zero below.
  const qint64 length = std::clamp<qint64>(b - a, 1, qint64(1) << 30);
  // During a drag the slider belongs to the dancer, so playback must not pull it away. Otherwise
  // the position is held inside the range: 20000 in a range of 10000 to 18000 gives the fraction
  // 1. The clamp requires A not to lie after B.
  if (!_loopSlider->dragging())
    _loopSlider->setFraction(double(std::clamp(view.positionMs, a, b) - a) / double(length));
}

void BeatsStrip::refreshGhost(bool on) {
  setTextIfChanged(_ghost, on ? QStringLiteral("实验叠影 ON") : QStringLiteral("实验·叠影"));
  // The property remembers the state last styled, so the style sheet is set again only on a
  // change. It is null before the first call, which therefore always styles.
  if (_ghost->property("ghostOn").isNull() || _ghost->property("ghostOn").toBool() != on) {
    _ghost->setProperty("ghostOn", on);
    _ghost->setStyleSheet(on ? QStringLiteral("color:%1;font-weight:700;").arg(colors::css(colors::secondary))
                             : QString());
  }
}

void BeatsStrip::rebuildStrip(const PracticeBeatsState& state) {
  // The window chips exist only with a usable grid, so the strip is made again when that changes.
  EightCountStripActions actions;
  actions.onCount = _actions.countCell;
  // Without a usable grid, or without a nudge action, both window callbacks stay empty. Previous
  // is reported as step -1 and next as +1.
  if (state.usable && _actions.nudge) {
    auto nudge = _actions.nudge;
    actions.onPrevious = [nudge] { nudge(-1); };
    actions.onNext = [nudge] { nudge(+1); };
  }
  actions.onToggleAnd = _actions.toggleAnd;
  const EightCountStripModel model{state.liveCount, state.onAnd, state.eightCountLoop, state.showAnd, state.usable};
  auto* strip = new EightCountStrip(model, std::move(actions), this);
  // Null only on the constructor's call. Later the new strip takes the old one's place, and the
  // old one is deleted through the event loop, since this may be running inside one of its own
  // signals.
  if (_strip) {
    layout()->replaceWidget(_strip, strip);
    _strip->deleteLater();
  } else {
    layout()->addWidget(strip);
  }
  _strip = strip;
  // Records which kind of strip now exists; refresh compares against it to decide on the next
  // rebuild.
  _stripUsable = state.usable;
}

void BeatsStrip::refresh(const PracticeBeatsState& state) {
  const PackBeats& b = state.beats;
  // Rounded for display only: 99.6 is shown as 100, while the state keeps its fraction.
  const QString tempo = b.bpm ? QStringLiteral("BPM ") + QString::number(std::llround(*b.bpm))
                              : QStringLiteral("BPM —");
  if (_tempo->text() != tempo) _tempo->setText(tempo);
  setTextIfChanged(_bpm, b.bpm ? QStringLiteral("改 BPM / 点拍") : QStringLiteral("设 BPM / 点拍"));
  setTextIfChanged(_import, b.method ? QStringLiteral("重导节拍") : QStringLiteral("导入节拍JSON"));
  setTextIfChanged(_count1,
                   b.count1Ms ? QStringLiteral("「1」 ") + formatClock(*b.count1Ms) : QStringLiteral("定「1」"));
  // Three cases: loop running, loop available, and no usable grid, which the trailing dots mark.
  const QString loop = state.eightCountLoop ? QStringLiteral("8拍循环中")
                                            : (state.usable ? QStringLiteral("8拍循环") : QStringLiteral("8拍循环…"));
  setTextIfChanged(_loop, loop);
  if (_loop->property("looping").toBool() != state.eightCountLoop || _loop->property("looping").isNull()) {
    _loop->setProperty("looping", state.eightCountLoop);
    _loop->setStyleSheet(state.eightCountLoop
                             ? QStringLiteral("color:%1;font-weight:700;").arg(colors::css(colors::accent))
                             : QString());
  }
  // A new chip is unchecked and would already match a switch that is off. The empty text marks
  // that first pass, so the label, icon and style are still set.
  if (_cues->isChecked() != state.beatCuesOn || _cues->text().isEmpty()) {
    _cues->setChecked(state.beatCuesOn);
    _cues->setText(state.beatCuesOn ? QStringLiteral("拍声 开") : QStringLiteral("拍声 关"));
    _cues->setIcon(speakerIcon(state.beatCuesOn));
    _cues->setStyleSheet(
        QStringLiteral("QPushButton{padding:3px 10px;border-radius:10px;border:1px solid %1;background:%2;}")
            .arg(colors::css(state.beatCuesOn ? colors::accent : colors::outlineFine),
                 state.beatCuesOn ? colors::css(colors::selectedFill) : QStringLiteral("transparent")));
  }
  // The rebuild goes first, so that the model set next reaches the strip that stays. The model is
  // then passed on at every refresh, because the live count moves without any change in usability.
  if (state.usable != _stripUsable) rebuildStrip(state);
  _strip->setModel({state.liveCount, state.onAnd, state.eightCountLoop, state.showAnd, state.usable});
}

}  // namespace vantelo
