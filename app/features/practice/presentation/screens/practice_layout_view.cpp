/*
 * Lays out the practice screen from a PracticeState and keeps its widgets in step with later
 * states. The stage, the count HUD and the follow host are created once, while the app bar,
 * controls and fullscreen chrome are thrown away and built again by rebuild. Builders mostly leave
 * placeholder texts and icons, which refresh then fills in, so rebuild ends by calling refresh.
 * User actions leave as PracticeIntents signals, and their effect comes back through a later
 * state. A change of layout, such as fullscreen or hidden chrome, needs rebuild, since refresh
 * only updates widgets that exist.
 */
#include "features/practice/presentation/screens/practice_layout_view.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_app_bar.h"
#include "features/practice/presentation/screens/practice_beats_wiring.h"
#include "features/practice/presentation/screens/practice_format.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/screens/practice_shortcuts.h"
#include "features/practice/presentation/screens/practice_stage.h"
#include "features/practice/presentation/widgets/angles_strip.h"
#include "features/practice/presentation/widgets/beats_strip.h"
#include "features/practice/presentation/widgets/count_hud.h"
#include "features/practice/presentation/widgets/practice_timeline.h"
#include "features/practice/presentation/widgets/slots_strip.h"
#include "features/practice/presentation/widgets/compare_offset_bar.h"
#include "features/practice/presentation/widgets/compare_stage_side.h"
#include "features/practice/presentation/widgets/ghost_offset_bar.h"
#include "features/practice/presentation/widgets/practice_follow_controls.h"
#include "features/practice/presentation/widgets/practice_follow_stage.h"
#include "features/practice/presentation/widgets/practice_mode_tabs.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/widgets/flow_row_layout.h"
#include "ui/widgets/practice_speed_control.h"
#include "ui/widgets/va_action_button.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

namespace {

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::border)));
  return line;
}

// The transport's own glyphs (the shared icon set has no pause, speaker, flip or fullscreen).
enum class Glyph { pause, soundOn, soundOff, flip, exitFullscreen };

// Draws the glyph on a transparent 40 × 40 pixmap, and all coordinates below refer to that grid.
// The painter starts with a fill and no pen, so each branch that needs strokes has to set its own
// pen and clear the brush.
QIcon glyphIcon(Glyph glyph, QColor color) {
  QPixmap pixmap(40, 40);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  if (glyph == Glyph::pause) {
    // The bars cover x 10–17 and 23–30, which leaves them symmetric about the centre line at x =
    // 20.
    p.drawRoundedRect(QRectF(10, 8, 7, 24), 2, 2);
    p.drawRoundedRect(QRectF(23, 8, 7, 24), 2, 2);
  } else if (glyph == Glyph::flip) {
    // Two triangles facing each other across a dashed axis: left–right mirroring.
    QPolygonF left;
    // The left triangle is filled and has to be drawn before the pen and brush change. The right
    // one mirrors its points about x = 20 (17 becomes 23, 5 becomes 35) and is only outlined.
    left << QPointF(17, 8) << QPointF(17, 32) << QPointF(5, 32);
    p.drawPolygon(left);
    QPen outline(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    QPolygonF right;
    right << QPointF(23, 8) << QPointF(23, 32) << QPointF(35, 32);
    p.drawPolygon(right);
    p.setPen(QPen(color, 2, Qt::DashLine));
    p.drawLine(QPointF(20, 4), QPointF(20, 36));
  } else if (glyph == Glyph::exitFullscreen) {
    // Four corners pointing inwards.
    QPen pen(color, 3.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Each arm goes outwards from its bend, 8 units along each axis. For the corner (15, 15) both
    // offsets are -8, giving the line (7, 15), (15, 15), (15, 7), with the bend towards the
    // centre.
    for (const QPointF corner : {QPointF(15, 15), QPointF(25, 15), QPointF(15, 25), QPointF(25, 25)}) {
      const double dx = corner.x() < 20 ? -8 : 8;
      const double dy = corner.y() < 20 ? -8 : 8;
      QPolygonF arm;
      arm << QPointF(corner.x() + dx, corner.y()) << corner << QPointF(corner.x(), corner.y() + dy);
      p.drawPolyline(arm);
    }
  } else {
    // Both sound glyphs share this speaker body; only what is drawn to its right differs.
    QPolygonF speaker;
    speaker << QPointF(6, 15) << QPointF(12, 15) << QPointF(20, 8) << QPointF(20, 32) << QPointF(12, 25)
            << QPointF(6, 25);
    p.drawPolygon(speaker);
    QPen pen(color, 3, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (glyph == Glyph::soundOn) {
      // drawArc counts in sixteenths of a degree, hence the factor 16. Starting at -60° and
      // spanning 120° ends at +60°, so both waves open around the three o'clock direction.
      p.drawArc(QRectF(16, 12, 12, 16), -60 * 16, 120 * 16);
      p.drawArc(QRectF(14, 6, 20, 28), -60 * 16, 120 * 16);
    } else {
      p.drawLine(QPointF(25, 14), QPointF(35, 26));
      p.drawLine(QPointF(35, 14), QPointF(25, 26));
    }
  }
  return QIcon(pixmap);
}

// Both marks are needed for a range; with only one set the prompt still shows. For example, 5 000
// and 12 500 ms read "00:05 — 00:12", because formatClock drops the part of a second.
QString rangeTextFor(const PracticeSession& s) {
  if (!s.startMs || !s.endMs) return QStringLiteral("设置起点与终点");
  return formatClock(*s.startMs) + QStringLiteral(" — ") + formatClock(*s.endMs);
}

// The status line: the notice, else the loop's state, else the plain marks; none when there is
// nothing to say.
std::optional<QString> statusTextFor(const PracticeState& state) {
  // The order of the checks is the priority. With no loop, a start at 3 000 ms and no end, the
  // first three checks fail and the text becomes "A 00:03 · B —".
  const PracticeSession& s = state.session;
  if (state.notice) return *state.notice;
  const auto mark = [](std::optional<qint64> ms) { return ms ? formatClock(*ms) : QStringLiteral("—"); };
  // An eight-count loop needs both marks for this text; with one missing it falls through to the
  // plain A/B line further down.
  if (s.loopMode == PracticeLoopMode::eightCount && s.startMs && s.endMs) {
    return QStringLiteral("8拍循环 ") + mark(s.startMs) + QStringLiteral(" – ") + mark(s.endMs) +
           QStringLiteral(" · 拖「8拍内」条微调");
  }
  // Unlike the eight-count case, an A/B loop is reported even with a mark missing, which then
  // shows as a dash.
  if (s.loopMode == PracticeLoopMode::ab) {
    return QStringLiteral("AB 循环 ") + mark(s.startMs) + QStringLiteral(" – ") + mark(s.endMs) +
           QStringLiteral(" · 拖「循环内」条微调");
  }
  if (s.loopMode == PracticeLoopMode::eightCount || s.startMs || s.endMs) {
    return QStringLiteral("A ") + mark(s.startMs) + QStringLiteral(" · B ") + mark(s.endMs);
  }
  // Reached only without a notice, a loop or a mark; refresh hides the status label in that case.
  return std::nullopt;
}

}  // namespace

// The order matters: the HUD takes the stage as its parent, the follow host is given the stage,
// and rebuild uses all three, so it has to come last.
PracticeLayoutView::PracticeLayoutView(PracticeIntents* intents, MediaPlayerController* player,
                                       const PracticeState& state, QWidget* parent)
    : QWidget(parent), _intents(intents) {
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  _stage = new PracticeStage(intents, player, this);
  _countHud = new CountHud(_stage);
  _followStage = new PracticeFollowStageHost(this, _stage, intents);
  rebuild(state);
}

PracticeLayoutView::~PracticeLayoutView() = default;

// Goes through the three places that can show a picture: the stage itself, the compare side on the
// stage, and the follow host. The layout and its controls stay as they are.
void PracticeLayoutView::detachPlayerViews() {
  _stage->detachPicture();
  detachCompareStagePicture(_stage);
  _followStage->release();
}

// Removes everything that rebuild creates around the stage. The stage, HUD and follow host are not
// touched.
void PracticeLayoutView::clearChrome() {
  // deleteLater leaves the widgets alive until the event loop runs again, so they are hidden
  // first; otherwise the old chrome could still show next to the new one. Deferring also matters
  // when a button inside the chrome caused the rebuild, since its click handler may still be
  // running.
  for (QPointer<QWidget>* part : {&_appBar, &_controls, &_fullscreenChrome}) {
    if (*part) {
      (*part)->hide();
      (*part)->deleteLater();
      *part = nullptr;
    }
  }
  // These point at or into chrome that is now waiting for deletion. With null in them, refresh
  // skips the optional strips, the training button and the ghost bar unless the new layout creates
  // them again.
  _showChrome = nullptr;
  _strip = nullptr;
  _training = nullptr;
  _annotations = nullptr;
  _angles = nullptr;
  _beatsStrip = nullptr;
  // The loop below deletes only the layout items, including the nested box around the stage. The
  // widgets in them belong to their parent widget and survive, so the stage can be placed again.
  _ghostBar = nullptr;
  while (_column->count() > 0) delete _column->takeAt(0);
}

// Tears the chrome down and builds the variant the state asks for: app bar, stage and controls,
// the same with a single show button, or a fullscreen stage with its own chrome. When a second
// rebuild comes before the first scroll place could be applied, the pending value is kept, because
// the newer area has not reached that place yet.
void PracticeLayoutView::rebuild(const PracticeState& state) {
  // The dancer's place in the control area survives the rebuild (a slot saved or renamed, a
  // switch flipped): the new area scrolls to where the old one was.
  if (auto* old = qobject_cast<QScrollArea*>(_controls.data()); old && !_pendingControlsScroll)
    _pendingControlsScroll = old->verticalScrollBar()->value();
  // Has to come after the scroll value is read, because it sets `_controls` to null.
  clearChrome();
  const bool fullscreen = state.fullscreenInEffect;
  _stage->setFullscreen(fullscreen);
  _countHud->setFullscreen(fullscreen);
  setStyleSheet(fullscreen ? QStringLiteral("PracticeLayoutView{background:black;}") : QString());
  setAutoFillBackground(fullscreen);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, fullscreen ? Qt::black : palette.color(QPalette::Window));
  setPalette(palette);
  // In the normal layout the stage row has stretch 1 and the other rows have none, so the stage
  // takes the height that the app bar and controls leave.
  if (!fullscreen) {
    _appBar = buildAppBar(state);
    _column->addWidget(_appBar);
    auto* stageBox = new QHBoxLayout;
    stageBox->setContentsMargins(12, 0, 12, 8);
    stageBox->addWidget(_followStage->place(state));
    _column->addLayout(stageBox, 1);
    if (state.chromeHidden) {
      _showChrome = makeTextButton(QStringLiteral("显示控制条（或点舞台）"), this);
      _showChrome->setObjectName(QStringLiteral("practice_show_chrome"));
      connect(_showChrome, &QPushButton::clicked, _intents, &PracticeIntents::chromeToggled);
      // The button stands in for the control area, so clearChrome removes it like any other. It is
      // not a QScrollArea, so the casts in applyControlsLimit and restoreControlsScroll fail and
      // both leave it alone.
      _controls = _showChrome;
      _column->addWidget(_showChrome, 0, Qt::AlignHCenter);
    } else {
      _controls = buildControls(state);
      _column->addWidget(_controls);
    }
  } else {
    // Fullscreen has no app bar and no scrolling control area, so `_appBar` and `_controls` stay
    // null here.
    _column->addWidget(_followStage->place(state), 1);
    _fullscreenChrome = buildFullscreenChrome();
    _column->addWidget(_fullscreenChrome);
  }
  // Everything is in place by now. The height limit needs the new control area, and refresh
  // replaces the builders' placeholders before the scroll place is restored.
  _stage->reapply();
  applyControlsLimit();
  refresh(state);
  restoreControlsScroll();
}

// Carries the saved scroll place over to the new control area, at once if possible and otherwise
// when the scroll range grows.
void PracticeLayoutView::restoreControlsScroll() {
  auto* scroll = qobject_cast<QScrollArea*>(_controls.data());
  // With hidden chrome or in fullscreen there is nothing to scroll, so the saved place is dropped
  // and the next control area starts at the top.
  if (!scroll) {
    _pendingControlsScroll.reset();
    return;
  }
  QScrollBar* bar = scroll->verticalScrollBar();
  // The new content's height is known only once its layout has run: the place is applied as
  // soon as the range allows it, and given up when the dancer scrolls first.
  const auto apply = [this, bar] {
    // Both connections live as long as the scroll bar; once the place is applied or given up, this
    // check turns later range changes into no-ops.
    if (!_pendingControlsScroll) return;
    bar->setValue(*_pendingControlsScroll);
    // setValue clamps to the current range, so comparing tells whether the place was reached. With
    // 300 saved and a maximum of 0 the bar stays at 0 and the value stays pending; when the
    // maximum becomes 500, the bar reaches 300 and the value is cleared.
    if (bar->value() == *_pendingControlsScroll) _pendingControlsScroll.reset();
  };
  connect(bar, &QScrollBar::rangeChanged, this, apply);
  // actionTriggered comes from user actions on the bar and not from setValue, so applying the
  // place does not cancel itself.
  connect(bar, &QScrollBar::actionTriggered, this, [this] { _pendingControlsScroll.reset(); });
  apply();
}

// The mode tabs depend on the width and the control limit on both dimensions, so both are worked
// out again on each resize.
void PracticeLayoutView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitPracticeModeTabs(_appBar, width());
  applyControlsLimit();
}

// Called after each resize and at the end of a rebuild, because a new scroll area starts without a
// limit even when the window size has not changed.
void PracticeLayoutView::applyControlsLimit() {
  auto* scroll = qobject_cast<QScrollArea*>(_controls.data());
  if (!scroll) return;
  // At most 44 % of the available height on wide windows, 48 % otherwise; it scrolls inside.
  const QSize available(width(), height() - (_appBar ? _appBar->sizeHint().height() : 0));
  const double share = available.width() >= 1100 ? 0.44 : 0.48;
  // In a window 1200 wide with 800 left below the app bar, the limit is 800 × 0.44 = 352. With 200
  // left in a narrow window, 200 × 0.48 = 96 is raised to 120, so some of the controls stay
  // reachable.
  scroll->setMaximumHeight(std::max(120, int(available.height() * share)));
}

// The history action goes onto the plain bar first, and that bar is then wrapped with the mode
// tabs. The tabs are fitted right away because a rebuild need not be followed by a resize event.
QWidget* PracticeLayoutView::buildAppBar(const PracticeState& state) {
  QWidget* plain = buildPracticeAppBar(_intents, state.title, this);
  addPracticeTakeHistoryAction(plain, _intents, state.follow);
  QWidget* bar = withPracticeModeTabs(plain, _intents, state, this);
  fitPracticeModeTabs(bar, width());
  return bar;
}

// Stacks the mode's own bar, the practice bar, the slots, the training and annotation buttons and
// the collapsible section in one scrolling column. Which optional rows exist is decided here from
// the state, so a row that appears or disappears needs a rebuild.
QWidget* PracticeLayoutView::buildControls(const PracticeState& state) {
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("practice_controls"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(12, 0, 12, 8);
  // The session has one mode, so at most one of the compare bar and the follow controls is added.
  // The follow controls also need the follow part to be available.
  if (state.session.mode == PracticeMode::compare) {
    _compareBar = new CompareOffsetBar(_intents, state.compare, content);
    column->addWidget(_compareBar);
  }
  if (state.session.mode == PracticeMode::follow && state.follow.available) {
    _followControls = new PracticeFollowControls(_intents, state.follow, content);
    column->addWidget(_followControls);
  }
  // The bar is created with this view as its parent; adding it to the column moves it under
  // `content`, so it is deleted along with the control area.
  column->addWidget(buildPracticeBar(state));
  column->addWidget(divider(content));
  // The slots strip and the training button.
  if (QWidget* strip = buildSlotsStrip(state, content)) column->addWidget(strip);
  // The label comes from the state here, and refresh later updates it along with the selected
  // look. The action captures the intents pointer by value and so does not go through this view.
  _training = new VaActionButton({.label = state.training.buttonLabel,
                                  .icon = VaIcon::playlist,
                                  .action = [intents = _intents] { Q_EMIT intents->trainingPressed(); }},
                                 content);
  _training->setObjectName(QStringLiteral("practice_training"));
  column->addWidget(_training, 0, Qt::AlignLeft);
  _annotations = new VaActionButton({.label = QStringLiteral("标注 / 音乐段落 / 成员统计"),
                                     .icon = VaIcon::bookmarkAdd,
                                     .action = [intents = _intents] { Q_EMIT intents->annotationsPressed(); }},
                                    content);
  _annotations->setObjectName(QStringLiteral("practice_annotations"));
  column->addWidget(_annotations, 0, Qt::AlignLeft);
  column->addWidget(divider(content));

  // "节拍与进阶": collapsed at first; its open state lives as long as the screen.
  auto* advancedToggle = new QToolButton(content);
  advancedToggle->setObjectName(QStringLiteral("practice-advanced"));
  advancedToggle->setCheckable(true);
  // Set before the toggled signal is connected, so restoring the open state does not run the
  // handler. The panel's visibility is therefore set separately further down.
  advancedToggle->setChecked(_advancedOpen);
  advancedToggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
  advancedToggle->setText(QStringLiteral("节拍与进阶\n数拍、机位与叠影，按需展开"));
  advancedToggle->setAutoRaise(true);
  auto* advanced = new QWidget(content);
  auto* advancedColumn = new QVBoxLayout(advanced);
  advancedColumn->setContentsMargins(0, 0, 0, 0);
  // buildAnglesStrip returns null when the state does not show the strip, and then no row is
  // added.
  if (QWidget* angles = buildAnglesStrip(state, advanced)) advancedColumn->addWidget(angles);
  // The beats strip follows the angles strip, above the frame steps.
  if ((_beatsStrip = buildPracticeBeatsStrip(_intents, state, advanced))) advancedColumn->addWidget(_beatsStrip);
  // The ghost's offset bar, while the ghost is on.
  if (state.ghost.on) advancedColumn->addWidget(_ghostBar = new GhostOffsetBar(_intents, state.ghost, advanced));
  auto* steps = new QHBoxLayout;
  steps->setContentsMargins(0, 0, 0, 0);
  advancedColumn->addLayout(steps);
  // The step buttons send -1 and +1 through frameStepped, which wirePracticeIntents passes to the
  // controller's stepFrame.
  auto* previous = new VaActionButton({.label = QStringLiteral("上一帧"),
                                       .icon = VaIcon::back,
                                       .tooltip = withShortcutHint(QStringLiteral("上一帧"), u"frame_back"),
                                       .action = [intents = _intents] { Q_EMIT intents->frameStepped(-1); }},
                                      advanced);
  previous->setObjectName(QStringLiteral("practice_prev_frame"));
  auto* next = new VaActionButton({.label = QStringLiteral("下一帧"),
                                   .icon = VaIcon::chevronRight,
                                   .tooltip = withShortcutHint(QStringLiteral("下一帧"), u"frame_forward"),
                                   .action = [intents = _intents] { Q_EMIT intents->frameStepped(+1); }},
                                  advanced);
  next->setObjectName(QStringLiteral("practice_next_frame"));
  steps->addWidget(previous);
  steps->addWidget(next);
  steps->addStretch();
  advanced->setVisible(advancedToggle->isChecked());
  // The choice is stored in the view and not in the button, because the button is replaced on each
  // rebuild. `advanced` is the context, so the captured pointer is not used after the panel is
  // gone.
  connect(advancedToggle, &QToolButton::toggled, advanced, [this, advanced](bool open) {
    _advancedOpen = open;
    advanced->setVisible(open);
  });
  column->addWidget(advancedToggle, 0, Qt::AlignLeft);
  column->addWidget(advanced);
  // Takes up spare height, so the rows stay together at the top when the content is shorter than
  // the visible area.
  column->addStretch();
  // The scroll area takes ownership of `content` here, which until now had no parent.
  scroll->setWidget(content);
  return scroll;
}

// Used by both the practice bar and the fullscreen chrome, so `_play` is this kind of button in
// either layout. Label and icon hold only until refreshPlayButton runs.
VaActionButton* PracticeLayoutView::buildPlayButton(QWidget* parent) {
  auto* button = new VaActionButton({.label = QStringLiteral("播放"),
                                     .icon = VaIcon::play,
                                     .tooltip = withShortcutHint(QStringLiteral("播放 / 暂停"), u"space"),
                                     .action = [intents = _intents] { Q_EMIT intents->playPressed(); },
                                     .primary = true},
                                    parent);
  button->setObjectName(QStringLiteral("practice_play"));
  return button;
}

// Picks the look by priority: a running countdown first, then a busy transport or a returning
// loop, then plain play or pause. The click sends playPressed in each of these cases; only the
// label and icon change.
void PracticeLayoutView::refreshPlayButton(VaActionButton* button, const PracticeState& state) {
  if (!button) return;
  const bool playing = state.playing;
  if (button->selected() != playing) button->setSelected(playing);
  QString label;
  VaIcon icon = VaIcon::play;
  // With 3 seconds remaining the button reads "取消准备（3）" and shows the close icon, even if the
  // state also says playing.
  if (state.prepRemaining >= 1) {
    label = QStringLiteral("取消准备（") + QString::number(state.prepRemaining) + QStringLiteral("）");
    icon = VaIcon::close;
  } else {
    icon = VaIcon::play;
    // Only the label changes in this case. The icon still follows `playing`, so it can be the
    // pause glyph under the busy label.
    if (state.transportBusy || state.loopReturning) {
      label = QStringLiteral("准备中·点取消");
    } else {
      label = playing ? QStringLiteral("暂停") : QStringLiteral("播放");
    }
  }
  if (button->text() != label) button->setText(label);
  // Icons are drawn in code: only when they change.
  const bool pauseGlyph = playing && state.prepRemaining < 1;
  // 1000 stands for the self-drawn pause glyph, which has no VaIcon value. The key is stored plus
  // one because a missing property reads as 0: a new button would otherwise seem to carry the icon
  // with value 0 already, and that icon would never be set.
  const int iconKey = pauseGlyph ? 1000 : int(icon);
  if (button->property("practiceIcon").toInt() != iconKey + 1) {
    button->setProperty("practiceIcon", iconKey + 1);
    button->setIcon(pauseGlyph ? glyphIcon(Glyph::pause, QColor::fromRgba(colors::white))
                               : vaIcon(icon, QColor::fromRgba(colors::white), 18));
  }
}

// Builds the timeline, the transport row, the loop row, the preparation menu and the status line.
// The range button, loop switch and loop menu get their enabled state from recordingActive here
// only; refresh does not change it, so a recording that starts or stops needs a rebuild to show
// there.
QWidget* PracticeLayoutView::buildPracticeBar(const PracticeState& state) {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("practice_bar"));
  auto* column = new QVBoxLayout(bar);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(8);
  _timeline = new PracticeTimeline(_intents, false, bar);
  column->addWidget(_timeline);

  auto* controlsRow = new QWidget(bar);
  auto* flow = new FlowRowLayout(controlsRow, 8);
  flow->setAlignLeft(true);
  _play = buildPlayButton(controlsRow);
  // Label and icon are placeholders. The first refresh finds no "practiceBuilt" property on the
  // button and sets the real icon, text and tooltip; the sound button below works the same way.
  _mirror = new VaActionButton({.label = QStringLiteral("镜面关"),
                                .icon = VaIcon::copy,
                                .action = [intents = _intents] { Q_EMIT intents->mirrorToggled(); }},
                               controlsRow);
  _mirror->setObjectName(QStringLiteral("practice_mirror"));
  _speed = new PracticeSpeedControl(controlsRow);
  // The control's signals are connected straight to the intents' signals, so the speed passes
  // through this view without being stored.
  connect(_speed, &PracticeSpeedControl::stepped, _intents, &PracticeIntents::speedStepped);
  connect(_speed, &PracticeSpeedControl::percentChosen, _intents, &PracticeIntents::speedPercentChosen);
  connect(_speed, &PracticeSpeedControl::normalChosen, _intents, &PracticeIntents::normalSpeedChosen);
  _sound = new VaActionButton({.label = QStringLiteral("声音关"),
                               .icon = VaIcon::close,
                               .action = [intents = _intents] { Q_EMIT intents->soundToggled(); }},
                              controlsRow);
  _sound->setObjectName(QStringLiteral("practice_sound"));
  flow->addWidget(_play);
  flow->addWidget(_mirror);
  flow->addWidget(_speed);
  flow->addWidget(_sound);
  column->addWidget(controlsRow);

  // The loop row.
  auto* loopRow = new QWidget(bar);
  auto* loop = new QHBoxLayout(loopRow);
  loop->setContentsMargins(0, 0, 0, 0);
  auto* icon = new QLabel(QStringLiteral("⟲"), loopRow);
  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(QStringLiteral("练这一小段"), loopRow);
  title->setStyleSheet(QStringLiteral("font-weight:600;"));
  _rangeText = new QLabel(loopRow);
  _rangeText->setObjectName(QStringLiteral("practice_range_text"));
  texts->addWidget(title);
  texts->addWidget(_rangeText);
  auto* adjust = makeTextButton(QStringLiteral("调整片段"), loopRow);
  adjust->setObjectName(QStringLiteral("practice_edit_range"));
  adjust->setEnabled(!state.recordingActive);
  connect(adjust, &QPushButton::clicked, _intents, &PracticeIntents::editRangePressed);
  _loopSwitch = new QCheckBox(loopRow);
  _loopSwitch->setObjectName(QStringLiteral("practice_loop_switch"));
  _loopSwitch->setAccessibleName(QStringLiteral("循环"));
  _loopSwitch->setToolTip(withShortcutHint(QStringLiteral("循环开 / 关"), u"loop"));
  _loopSwitch->setEnabled(!state.recordingActive);
  // The switch shows the session; a click asks for the change instead of toggling by itself.
  connect(_loopSwitch, &QCheckBox::clicked, this, [this](bool on) {
    // The box has already flipped itself when clicked arrives, so this puts it back, and refresh
    // checks it once the session really loops. The order matters: if the intent led to a refresh
    // at once, undoing the flip afterwards would overwrite the new state. setChecked does not emit
    // clicked, so this does not call itself again.
    _loopSwitch->setChecked(!on);
    Q_EMIT _intents->loopSwitchClicked(on);
  });
  _loopMenu = new QToolButton(loopRow);
  _loopMenu->setObjectName(QStringLiteral("practice_loop_menu"));
  _loopMenu->setText(QStringLiteral("⋯"));
  _loopMenu->setToolTip(QStringLiteral("更多片段操作"));
  _loopMenu->setPopupMode(QToolButton::InstantPopup);
  _loopMenu->setAutoRaise(true);
  // The "⋯" itself says that a menu opens; no extra arrow.
  _loopMenu->setStyleSheet(
      QStringLiteral("QToolButton{font-size:18px;padding:0 6px;}"
                     "QToolButton::menu-indicator{image:none;width:0;}"));
  _loopMenu->setEnabled(!state.recordingActive);
  // setMenu does not take ownership, so the button is also made the menu's parent and the menu is
  // deleted with it.
  auto* menu = new QMenu(_loopMenu);
  menu->addAction(QStringLiteral("把当前位置设为起点 A"), _intents, &PracticeIntents::markAPressed);
  menu->addAction(QStringLiteral("把当前位置设为终点 B"), _intents, &PracticeIntents::markBPressed);
  menu->addAction(QStringLiteral("清除起止点"), _intents, &PracticeIntents::clearAbPressed);
  _loopMenu->setMenu(menu);
  loop->addWidget(icon);
  loop->addLayout(texts, 1);
  loop->addWidget(adjust);
  loop->addWidget(_loopSwitch);
  loop->addWidget(_loopMenu);
  column->addWidget(loopRow);

  // Preparation time before a start.
  _preparation = new QToolButton(bar);
  _preparation->setObjectName(QStringLiteral("practice_preparation"));
  _preparation->setToolTip(QStringLiteral("开始前准备时间"));
  _preparation->setPopupMode(QToolButton::InstantPopup);
  _preparation->setAutoRaise(true);
  // The drop-down arrow sits after the text, not under it.
  _preparation->setStyleSheet(
      QStringLiteral("QToolButton{padding:2px 18px 2px 4px;}"
                     "QToolButton::menu-indicator{subcontrol-origin:padding;"
                     "subcontrol-position:right center;right:4px;}"));
  auto* prepMenu = new QMenu(_preparation);
  const int current = state.preparationSeconds;
  // 0 means starting without preparation and gets its own wording. An entry is ticked only if the
  // current value is one of these three; with another value none is.
  for (int seconds : {0, 3, 5}) {
    QAction* action = prepMenu->addAction(seconds == 0 ? QStringLiteral("直接播放")
                                                       : QStringLiteral("准备 ") + QString::number(seconds) +
                                                             QStringLiteral(" 秒"));
    action->setCheckable(true);
    action->setChecked(seconds == current);
    connect(action, &QAction::triggered, _intents,
            [intents = _intents, seconds] { Q_EMIT intents->preparationChosen(seconds); });
  }
  // The count-in choices go into the same menu, below the preparation times.
  addCountInChoice(prepMenu, _intents, state.beats);
  _preparation->setMenu(prepMenu);
  column->addWidget(_preparation, 0, Qt::AlignLeft);

  // Created empty; refresh sets its text, colour and visibility.
  _status = new QLabel(bar);
  _status->setObjectName(QStringLiteral("practice_status"));
  _status->setWordWrap(true);
  column->addWidget(_status);
  auto* hint = new QLabel(QStringLiteral("慢放保持音高 · 空格播放/暂停 · 逐帧见进阶"), bar);
  hint->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::inkSecondary)));
  column->addWidget(hint);
  return bar;
}

// Offers only the timeline, the play button and the exit button. It assigns the same `_timeline`
// and `_play` members as the practice bar, so refresh serves both layouts without knowing which
// one is shown.
QWidget* PracticeLayoutView::buildFullscreenChrome() {
  auto* chrome = new QWidget(this);
  chrome->setObjectName(QStringLiteral("practice_fullscreen_chrome"));
  chrome->setStyleSheet(QStringLiteral("QLabel{color:#d0d4da;} QPushButton{color:#e8eaee;}"));
  auto* column = new QVBoxLayout(chrome);
  column->setContentsMargins(12, 6, 12, 8);
  _timeline = new PracticeTimeline(_intents, true, chrome);
  column->addWidget(_timeline);
  auto* row = new QHBoxLayout;
  _play = buildPlayButton(chrome);
  auto* exit = new VaActionButton({.label = QStringLiteral("退出全屏"),
                                   .icon = VaIcon::close,
                                   .tooltip = withShortcutHint(QStringLiteral("退出全屏"), u"fullscreen"),
                                   .action = [intents = _intents] { Q_EMIT intents->fullscreenToggled(); }},
                                  chrome);
  exit->setObjectName(QStringLiteral("practice_exit_fullscreen"));
  // Replaces the close icon passed above with the self-drawn one.
  exit->setIcon(glyphIcon(Glyph::exitFullscreen, QColor(0xe8, 0xea, 0xee)));
  // Light text on the black chrome (a widget's own sheet wins over the theme's button colours).
  exit->setStyleSheet(QStringLiteral("color:#e8eaee;"));
  row->addWidget(_play);
  row->addWidget(exit);
  row->addStretch();
  row->addWidget(new QLabel(QStringLiteral("空格=播放/暂停 · 双击退出全屏"), chrome));
  column->addLayout(row);
  return chrome;
}

// Without a pack there are no slots to show: the result is null, the caller adds no row, and
// `_strip` keeps the null from clearChrome.
QWidget* PracticeLayoutView::buildSlotsStrip(const PracticeState& state, QWidget* parent) {
  if (!state.hasPack) return nullptr;
  const PracticeSlotsState& strip = state.slotStrip;
  // The scroll offset comes in from the state and changes go out as slotsScrolled, so the place in
  // the strip does not depend on this widget, which each rebuild replaces.
  SlotsStripModel model{strip.slots, strip.activeSlotId, strip.showSlotsHint, strip.stripScroll,
                        state.progress.markCount};
  PracticeIntents* intents = _intents;
  SlotsStripActions actions;
  actions.save = [intents] { Q_EMIT intents->slotSavePressed(); };
  // The slot sent here is the strip's copy and may be out of date; wirePracticeIntents looks up
  // the current one by id before acting.
  actions.jump = [intents](const PracticeSlot& s) { Q_EMIT intents->slotJumpPressed(s); };
  actions.longPress = [intents](const PracticeSlot& s) { Q_EMIT intents->slotLongPressed(s); };
  actions.rename = [intents](const PracticeSlot& s) { Q_EMIT intents->slotRenamePressed(s); };
  actions.edit = [intents](const PracticeSlot& s) { Q_EMIT intents->slotEditPressed(s); };
  actions.remove = [intents](const PracticeSlot& s) { Q_EMIT intents->slotRemovePressed(s); };
  actions.closeHint = [intents] { Q_EMIT intents->slotsHintClosed(); };
  actions.scrolled = [intents](int value) { Q_EMIT intents->slotsScrolled(value); };
  actions.openProgress = [intents] { Q_EMIT intents->progressMatrixPressed(); };
  _strip = new SlotsStrip(std::move(model), std::move(actions), parent);
  return _strip;
}

// Returns null when the state hides the strip. refresh does not update this strip, so new angles,
// another active angle or a changed busy flag show with the next rebuild.
QWidget* PracticeLayoutView::buildAnglesStrip(const PracticeState& state, QWidget* parent) {
  const PracticeAnglesState& strip = state.angleStrip;
  if (!strip.shown) return nullptr;
  PracticeIntents* intents = _intents;
  AnglesStripActions actions;
  actions.choose = [intents](std::optional<QString> id) { Q_EMIT intents->angleChosen(std::move(id)); };
  actions.add = [intents](QString label) { Q_EMIT intents->angleAddPressed(std::move(label)); };
  actions.scrolled = [intents](int value) { Q_EMIT intents->anglesScrolled(value); };
  _angles = new AnglesStrip({strip.angles, strip.activeAngleId, strip.busy, strip.stripScroll}, std::move(actions),
                            parent);
  return _angles;
}

// Updates only the parts that follow the beats. The HUD lives on the stage and exists in each
// layout, while the beats strip is there only when the control area has built one.
void PracticeLayoutView::refreshBeats(const PracticeBeatsState& beats) {
  _countHud->refresh(beats);
  if (_beatsStrip) _beatsStrip->refresh(beats);
}

// Brings the existing widgets in line with the state without creating or removing any chrome.
// Parts missing from the current layout are skipped by the null checks, so it can run in
// fullscreen or with hidden controls. Repeating it with the same state leaves the same look.
void PracticeLayoutView::refresh(const PracticeState& state) {
  ++_refreshCount;
  _stage->refresh(state);
  refreshCompareStage(_stage, _intents, state);
  if (_compareBar) _compareBar->refresh(state.compare);
  _followStage->refresh(state);
  if (_followControls) _followControls->refresh(state.follow);
  refreshBeats(state.beats);
  refreshPracticeBeatsLoop(_beatsStrip, state);
  if (_beatsStrip) _beatsStrip->refreshGhost(state.ghost.on);
  if (_ghostBar) _ghostBar->refresh(state.ghost);
  if (_training) {
    // The text is set only when it differs, while the selected look is passed on each time.
    if (_training->text() != state.training.buttonLabel) _training->setText(state.training.buttonLabel);
    _training->setSelected(state.training.running);
  }
  // Keeps the chip labels in step with the pack between rebuilds: progress writes store the
  // active slot's current speed.
  if (_strip) _strip->refresh(state.slotStrip.slots, state.slotStrip.activeSlotId);
  if (_timeline) _timeline->refresh(state);
  refreshPlayButton(_play, state);
  const PracticeSession& s = state.session;
  // Comparing `selected` alone is not enough: a new button can already match the session and would
  // keep its placeholder icon. The missing property forces the first update, and after that the
  // icon is redrawn only on a change.
  if (_mirror && (_mirror->selected() != s.mirrored || _mirror->property("practiceBuilt").isNull())) {
    _mirror->setProperty("practiceBuilt", true);
    _mirror->setSelected(s.mirrored);
    _mirror->setIcon(glyphIcon(Glyph::flip, QColor::fromRgba(colors::ink)));
    _mirror->setText(s.mirrored ? QStringLiteral("镜面开") : QStringLiteral("镜面关"));
    // The tooltip describes what a click will do, whereas the label names the current state.
    _mirror->setToolTip(withShortcutHint(
        s.mirrored ? QStringLiteral("关闭镜面，恢复导入时的画面") : QStringLiteral("左右翻转画面，像照镜子一样跟练"),
        u"mirror"));
  }
  if (_speed) {
    const PracticeSpeedState& speed = state.speed;
    _speed->setLook(speed.percent, speed.busy, speed.enabled, speed.canSlowDown, speed.canSpeedUp);
  }
  const bool muted = state.muted;
  // The button counts as selected while the sound is off, so `selected` is compared with `muted`
  // and not with its opposite.
  if (_sound && (_sound->selected() != muted || _sound->property("practiceBuilt").isNull())) {
    _sound->setProperty("practiceBuilt", true);
    _sound->setSelected(muted);
    _sound->setIcon(glyphIcon(muted ? Glyph::soundOff : Glyph::soundOn, QColor::fromRgba(colors::ink)));
    _sound->setText(muted ? QStringLiteral("声音关") : QStringLiteral("声音开"));
    _sound->setToolTip(muted ? QStringLiteral("打开声音") : QStringLiteral("关闭声音"));
  }
  // Any loop mode other than none shows as on, so A/B and eight-count loops share this switch.
  // setChecked does not emit clicked, so following the session sends no intent back.
  if (_loopSwitch) _loopSwitch->setChecked(s.loopMode != PracticeLoopMode::none);
  if (_rangeText) _rangeText->setText(rangeTextFor(s));
  if (_preparation) {
    // With 3 seconds the button reads "开始前：准备 3 秒（非数拍）"; 0 gives the text for playing directly.
    const int seconds = state.preparationSeconds;
    _preparation->setText(seconds != 0 ? QStringLiteral("开始前：准备 ") + QString::number(seconds) +
                                             QStringLiteral(" 秒（非数拍）")
                                       : QStringLiteral("开始前：直接播放"));
  }
  if (_status) {
    const auto text = statusTextFor(state);
    // Without a status the label is hidden and not just emptied, so it takes no height in the
    // column.
    _status->setVisible(text.has_value());
    _status->setText(text.value_or(QString()));
    const bool looping = s.loopMode != PracticeLoopMode::none;
    // Style sheets are costly to apply: only when the colour changes.
    if (_status->property("looping").isNull() || _status->property("looping").toBool() != looping) {
      // Remembers which colour was applied last. On a new label the property is missing, so the
      // first refresh sets the colour whether or not a loop is on.
      _status->setProperty("looping", looping);
      _status->setStyleSheet(
          QStringLiteral("color:%1;").arg(colors::css(looping ? colors::secondary : colors::inkSecondary)));
    }
  }
}

}  // namespace vantelo
