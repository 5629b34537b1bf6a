/*
 * Lets the user choose a video, name it and import it into the library, then opens the practice
 * screen for the new pack. The handlers change a few state members (chosen path, error text, busy
 * flag, byte counts, cancel token) and call rebuild(), which derives the widgets' visibility,
 * enabled state and changing texts from them. Choosing and importing are coroutines that can
 * outlive the screen, so each checks a guarded pointer after its wait before touching a member.
 * One import runs at a time, with the other controls disabled until it ends or is cancelled.
 */
#include "features/media_library/presentation/screens/import_video_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/fs/file_copy.h"
#include "core/fs/paths.h"
#include "core/logging.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "features/media_library/presentation/screens/practice_launcher.h"
#include "infrastructure/media/practice_video_picker.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/scroll_column_page.h"
#include "ui/widgets/va_app_bar.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

namespace {

// A numbered step: the number and "." in the accent colour, then the text.
QWidget* step(int number, const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* n = new QLabel(QString::number(number) + QStringLiteral("."), row);
  setTextRole(n, "accent");
  layout->addWidget(n);
  auto* t = new QLabel(text, row);
  t->setWordWrap(true);
  // The stretch gives the text all the width left by the number, and a long text wraps within it.
  layout->addWidget(t, 1);
  return row;
}

}  // namespace

ImportVideoScreen::ImportVideoScreen(AppScope scope, QWidget* parent) : QWidget(parent), _scope(std::move(scope)) {
  setObjectName(QStringLiteral("importVideoScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _appBar = new VaAppBar(QStringLiteral("添加练习视频"), this);
  layout->addWidget(_appBar);

  auto* scroll = new ScrollColumnPage({.maxWidth = 720, .outerMargins = {20, 12, 20, 24}, .spacing = 14}, this);
  QWidget* columnBox = scroll->column();
  QVBoxLayout* column = scroll->columnLayout();

  auto* panel = new QFrame(columnBox);
  setThemeKind(panel, "card");
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(20, 18, 20, 18);
  panelLayout->setSpacing(10);
  auto* heading = new QLabel(QStringLiteral("选一段你想跟着练的视频"), panel);
  setTextRole(heading, "title");
  panelLayout->addWidget(heading);
  panelLayout->addWidget(step(1, QStringLiteral("选择老师示范或已有的舞蹈视频"), panel));
  panelLayout->addWidget(step(2, QStringLiteral("名称会自动填好，也可以自己改"), panel));
  panelLayout->addWidget(step(3, QStringLiteral("添加后直接开始练习"), panel));
  auto* advice = new QLabel(
      QStringLiteral("刚开始学，建议选有讲解、全身清楚的基础动作视频。视频和练习记录保存在本机。"), panel);
  setTextRole(advice, "small");
  advice->setWordWrap(true);
  panelLayout->addWidget(advice);
  _chosenLine = new QLabel(panel);
  _chosenLine->setObjectName(QStringLiteral("chosenLine"));
  _chosenLine->setWordWrap(true);
  panelLayout->addWidget(_chosenLine);
  column->addWidget(panel);

  _choose = makeFilledButton(VaIcon::videoFile, QStringLiteral("选择视频"), columnBox);
  _choose->setObjectName(QStringLiteral("chooseVideoButton"));
  // The first choice and a later change share pick(); rebuild() shows only one of the two buttons,
  // depending on whether a path is held.
  connect(_choose, &QPushButton::clicked, this, [this] { pick(); });
  column->addWidget(_choose, 0, Qt::AlignLeft);
  _change = makeOutlinedButton(QStringLiteral("换一个视频"), columnBox);
  _change->setObjectName(QStringLiteral("changeVideoButton"));
  connect(_change, &QPushButton::clicked, this, [this] { pick(); });
  column->addWidget(_change, 0, Qt::AlignLeft);
  _nameLabel = new QLabel(QStringLiteral("视频名称（可选）"), columnBox);
  setTextRole(_nameLabel, "small");
  column->addWidget(_nameLabel);
  _name = new QLineEdit(columnBox);
  _name->setObjectName(QStringLiteral("nameField"));
  _name->setAccessibleName(QStringLiteral("视频名称（可选）"));
  _nameLabel->setBuddy(_name);
  connect(_name, &QLineEdit::returnPressed, this, [this] {
    if (!_busy) save();
  });
  column->addWidget(_name);
  _error = new QLabel(columnBox);
  _error->setObjectName(QStringLiteral("errorText"));
  setTextRole(_error, "warning");
  _error->setWordWrap(true);
  column->addWidget(_error);

  _confirm = makeFilledButton(QStringLiteral("添加并开始练习"), columnBox);
  _confirm->setObjectName(QStringLiteral("confirmButton"));
  _confirm->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The spinner sits inside the button through a layout of its own, centred where the caption was;
  // rebuild() empties the caption while the import runs.
  auto* confirmLayout = new QHBoxLayout(_confirm);
  confirmLayout->setContentsMargins(0, 0, 0, 0);
  _confirmSpinner = new BusyIndicator(_confirm, 20);
  confirmLayout->addWidget(_confirmSpinner, 0, Qt::AlignCenter);
  connect(_confirm, &QPushButton::clicked, this, [this] { save(); });
  column->addWidget(_confirm);
  _progress = new QProgressBar(columnBox);
  _progress->setObjectName(QStringLiteral("copyProgress"));
  // The range matches progressPerMille(), whose value is set on the bar directly.
  _progress->setRange(0, 1000);
  _progress->setTextVisible(false);
  _progress->setAccessibleName(QStringLiteral("复制进度"));
  column->addWidget(_progress);
  _progressLine = new QLabel(columnBox);
  _progressLine->setObjectName(QStringLiteral("copyProgressText"));
  setTextRole(_progressLine, "small");
  column->addWidget(_progressLine);
  _cancel = makeOutlinedButton(QStringLiteral("取消添加"), columnBox);
  _cancel->setObjectName(QStringLiteral("cancelImportButton"));
  connect(_cancel, &QPushButton::clicked, this, [this] { cancelImport(); });
  column->addWidget(_cancel, 0, Qt::AlignLeft);
  column->addStretch();

  layout->addWidget(scroll, 1);
  setFocusProxy(_choose);
  // Must come after all the widgets exist, since it touches nearly every one; it also hides those
  // that make no sense before a video is chosen.
  rebuild();
}

QCoro::Task<void> ImportVideoScreen::pick() {
  if (_busy) co_return;
  // The screen may be destroyed while the file dialog is open. The pointer then becomes null, and
  // it is checked after the wait before any member is used.
  QPointer<ImportVideoScreen> self(this);
  _errorText.clear();
  rebuild();
  try {
    const std::optional<PickedFile> picked = co_await pickPracticeVideo(_scope.fileDialogs,
                                                                        QStringLiteral("选择想跟着练的舞蹈视频"));
    if (!self || !picked) co_return;  // the screen closed, or the user cancelled: the choice stays
    // A picked file can come without a path; it is reported as an error and an earlier choice
    // stays in place.
    if (picked->path.isEmpty()) {
      _errorText = QStringLiteral("无法读取所选文件路径（请重试或换一个文件）");
      rebuild();
      co_return;
    }
    _chosenPath = picked->path;
    // A name the user typed is kept; a blank one is filled in from the file name.
    if (_name->text().trimmed().isEmpty()) _name->setText(path::basenameWithoutExtension(picked->path));
    rebuild();
  } catch (...) {
    logCaught(lcShell, "choosing a video");
    if (!self) co_return;
    _errorText = QStringLiteral("无法选择视频，请重试。");
    rebuild();
  }
}

// Runs one import from start to end. The busy flag is raised before the first wait, so a second
// click or Return finds it set and leaves at once. Success, cancellation and failure all meet
// after the try block, where the state is reset once.
QCoro::Task<void> ImportVideoScreen::save() {
  if (_busy) co_return;
  if (!_chosenPath) {
    _errorText = QStringLiteral("请先选择视频");
    rebuild();
    co_return;
  }
  QPointer<ImportVideoScreen> self(this);
  _busy = true;
  _errorText.clear();
  rebuild();
  // Path and name are copied into locals, so the import works on the values present when it
  // started.
  const QString path = *_chosenPath;
  const QString name = _name->text();
  std::optional<QString> packId;
  _copied = 0;
  // A negative size means no report has arrived yet, which keeps the progress bar hidden.
  _size = -1;
  _cancelToken = std::make_shared<CancelToken>();
  // Reports arrive on this screen's thread, the newest only, and not after it closed.
  std::shared_ptr<ProgressRelay> relay = ProgressRelay::create(this, [this](qint64 done, qint64 total) {
    // A report delivered after the import has ended must not change the counts or redraw.
    if (!_busy) return;
    _copied = done;
    _size = total;
    rebuild();
  });
  const std::shared_ptr<CancelToken> cancel = _cancelToken;
  try {
    const DancePack pack = co_await _scope.packs->importVideo(path, name, relay->sink(), cancel);
    // Set only when the import returned a pack, so after a cancellation or failure the screen
    // stays open with the chosen path kept for another try.
    packId = pack.id;
  } catch (const fs::CopyCancelled&) {
    // Only the text is stored here; the shared rebuild() below shows it.
    if (self) _errorText = QStringLiteral("已取消添加，练习库没有变化。");
  } catch (...) {
    logCaught(lcShell, "importing the video");
    if (self) _errorText = QStringLiteral("添加失败，请检查视频文件后重试。");
  }
  if (!self) co_return;  // the window closed during the import; the pack is in the library
  // Dropped before rebuild(), which would otherwise still read a cancelled token and caption the
  // cancel button as cancelling.
  _cancelToken.reset();
  _busy = false;
  rebuild();
  // Going back from the practice screen returns to the library, not here.
  if (packId) replaceWithPracticeScreen(Navigator::of(this), _scope, *packId);
}

void ImportVideoScreen::cancelImport() {
  if (!_busy || !_cancelToken) return;
  // This only signals the request. The screen stays busy until the import stops with CopyCancelled
  // and save() resets the state; meanwhile rebuild() disables the button and changes its caption.
  _cancelToken->cancel();
  rebuild();
}

// Returns -1 when there is nothing to show: no import is running or the size is unknown. An empty
// file counts as complete, which also avoids dividing by zero.
int ImportVideoScreen::progressPerMille() const {
  if (!_busy || _size < 0) return -1;
  if (_size == 0) return 1000;
  // Multiplying first keeps the fraction in integer arithmetic: 3 of 8 bytes gives 3000 / 8 = 375,
  // whereas 3 / 8 would already be 0.
  return static_cast<int>(_copied * 1000 / _size);
}

QString ImportVideoScreen::progressText() const {
  const int perMille = progressPerMille();
  if (perMille < 0) return {};
  const auto mb = [](qint64 bytes) { return QString::number(double(bytes) / 1048576.0, 'f', 1); };
  // Whole percent, rounded down: 1572864 of 3145728 bytes is 500 per mille and reads 50% with 1.5
  // / 3.0 MB, while 459 per mille reads 45%.
  return QStringLiteral("已复制 %1%（%2 / %3 MB）").arg(perMille / 10).arg(mb(_copied), mb(_size));
}

// Brings the widgets in line with the state members. It must run after each change to them, since
// nothing else refreshes the screen, and it can be repeated freely because it only reads that
// state.
void ImportVideoScreen::rebuild() {
  const bool chosen = _chosenPath.has_value();
  _appBar->backButton()->setEnabled(!_busy);
  _chosenLine->setVisible(chosen);
  if (chosen) _chosenLine->setText(QStringLiteral("已选：") + path::basename(*_chosenPath));
  _choose->setVisible(!chosen);
  _choose->setEnabled(!_busy);
  _change->setVisible(chosen);
  _change->setEnabled(!_busy);
  _nameLabel->setVisible(chosen);
  _name->setVisible(chosen);
  _name->setEnabled(!_busy);
  _error->setText(_errorText);
  _error->setVisible(!_errorText.isEmpty());
  _confirm->setVisible(chosen);
  _confirm->setEnabled(!_busy);
  _confirm->setText(_busy ? QString() : QStringLiteral("添加并开始练习"));
  // The caption is empty during an import, so the accessible name is what still tells a screen
  // reader the button's purpose.
  _confirm->setAccessibleName(QStringLiteral("添加并开始练习"));
  _confirmSpinner->setVisible(_busy);
  const int perMille = progressPerMille();
  _progress->setVisible(perMille >= 0);
  // The bar is left alone at -1, which lies outside its range of 0 to 1000.
  if (perMille >= 0) _progress->setValue(perMille);
  _progressLine->setText(progressText());
  _progressLine->setVisible(perMille >= 0);
  // The token exists only during an import, so its presence is tested first.
  const bool cancelling = _cancelToken && _cancelToken->cancelled();
  _cancel->setVisible(_busy);
  _cancel->setEnabled(_busy && !cancelling);
  _cancel->setText(cancelling ? QStringLiteral("正在取消…") : QStringLiteral("取消添加"));
  // Emitted on every call, so listeners also hear each progress report, not just the start and end
  // of an import.
  Q_EMIT changed();
}

}  // namespace vantelo
