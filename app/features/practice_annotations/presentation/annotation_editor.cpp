/*
 * Lets the user fill in one annotation and hands it back as a coroutine result. The widget fills
 * its fields from the existing annotation or from the default position, and trySave() passes their
 * raw text to annotationFromEditor(), which either yields an annotation or error texts.
 * showAnnotationEditor() wraps the widget in a dialog whose save button closes it just when
 * trySave() succeeds, then reads the result from the still living widget.
 */
#include "features/practice_annotations/presentation/annotation_editor.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_dialog.h"

namespace vantelo {

namespace {

constexpr int kContentWidth = 420;

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::inkSecondary)));
  return label;
}

QLabel* errorLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::error)));
  label->hide();
  return label;
}

// An empty text hides the label, so the same call both reports an error and clears an old one.
void showError(QLabel* label, const QString& text) {
  label->setText(text);
  label->setVisible(!text.isEmpty());
}

}  // namespace

// The default clock has millisecond steps scaled to microseconds, so two readings within the same
// millisecond are equal.
AnnotationEditor::AnnotationEditor(AnnotationEditorInput input, QWidget* parent)
    : QWidget(parent), _input(std::move(input)), _nowMicros([] { return QDateTime::currentMSecsSinceEpoch() * 1000; }) {
  setObjectName(QStringLiteral("annotation_editor"));
  setFixedWidth(kContentWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(6);
  // Refers to the stored input, because the parameter has already been moved from.
  const std::optional<PracticeAnnotation>& a = _input.existing;

  column->addWidget(fieldLabel(QStringLiteral("类别"), this));
  _kind = new QComboBox(this);
  _kind->setObjectName(QStringLiteral("annotation_kind"));
  // Each item carries its enum value as data, so selecting and saving don't depend on the row's
  // position in the box.
  for (AnnotationKind kind : kAllAnnotationKinds) _kind->addItem(annotationKindLabel(kind), int(kind));
  _kind->setCurrentIndex(_kind->findData(int(a ? a->kind() : AnnotationKind::note)));
  column->addWidget(_kind);

  column->addWidget(fieldLabel(QStringLiteral("备注 / 段落名称"), this));
  _label = new QLineEdit(a ? a->label() : QString(), this);
  _label->setObjectName(QStringLiteral("annotation_label"));
  _label->setPlaceholderText(QStringLiteral("备注 / 段落名称"));
  column->addWidget(_label);
  _labelError = errorLabel(this);
  _labelError->setObjectName(QStringLiteral("annotation_label_error"));
  column->addWidget(_labelError);

  column->addWidget(fieldLabel(QStringLiteral("起点（原视频秒数）"), this));
  // A new annotation gets the same position for start and end, which is valid for a note; other
  // kinds need a later end before they can be saved.
  _start = new QLineEdit(annotationSeconds(a ? a->startMs() : _input.defaultPositionMs), this);
  _start->setObjectName(QStringLiteral("annotation_start"));
  _start->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  column->addWidget(_start);
  column->addWidget(fieldLabel(QStringLiteral("终点（备注可等于起点）"), this));
  _end = new QLineEdit(annotationSeconds(a ? a->endMs() : _input.defaultPositionMs), this);
  _end->setObjectName(QStringLiteral("annotation_end"));
  _end->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  column->addWidget(_end);

  column->addWidget(fieldLabel(QStringLiteral("成员名称，用逗号分隔；未知留空"), this));
  // Joined with commas, the separator the field asks the user to type.
  _members = new QLineEdit(a ? a->members().join(QStringLiteral(",")) : QString(), this);
  _members->setObjectName(QStringLiteral("annotation_members"));
  _members->setPlaceholderText(QStringLiteral("成员名称，用逗号分隔；未知留空"));
  column->addWidget(_members);

  _error = errorLabel(this);
  _error->setObjectName(QStringLiteral("annotation_editor_error"));
  column->addWidget(_error);
  // The name is what is typed first.
  QTimer::singleShot(0, _label, [label = _label] { label->setFocus(Qt::OtherFocusReason); });
  // The label rule shows as soon as the field is edited, like a form's own check.
  connect(_label, &QLineEdit::textEdited, this, [this](const QString& text) {
    showError(_labelError, text.trimmed().isEmpty() ? QString::fromUtf8(kAnnotationLabelMissing) : QString());
  });
}

// Can be called repeatedly. Both error labels are set on each attempt, so messages from an earlier
// one disappear once their cause is fixed.
bool AnnotationEditor::trySave() {
  AnnotationEditorFields fields;
  fields.kind = AnnotationKind(_kind->currentData().toInt());
  fields.label = _label->text();
  fields.start = _start->text();
  fields.end = _end->text();
  fields.members = _members->text();
  // The existing annotation goes along with the fields, and the clock reading serves to name a new
  // one.
  const AnnotationEditorOutcome outcome = annotationFromEditor(fields, _input.existing, _input.sourceId,
                                                               _input.maxEndMs, _nowMicros());
  showError(_labelError, outcome.labelError);
  showError(_error, outcome.error);
  // Overwritten on each attempt, so a failed try also clears an earlier result.
  _result = outcome.annotation;
  return _result.has_value();
}

QCoro::Task<std::optional<PracticeAnnotation>> showAnnotationEditor(QWidget* context, AnnotationEditorInput input) {
  // Read before the input is moved into the editor; afterwards the optional's content could not be
  // relied on for the dialog title.
  const bool isNew = !input.existing;
  QPointer<AnnotationEditor> editor = new AnnotationEditor(std::move(input));
  auto* save = new QPushButton(QStringLiteral("保存"));
  save->setObjectName(QStringLiteral("annotation_editor_save"));
  setThemeKind(save, "filled");
  save->setAutoDefault(false);
  // "保存" closes only with a valid annotation; the dialog stays open otherwise.
  QObject::connect(save, &QPushButton::clicked, save, [save, editor] {
    if (!editor || !editor->trySave()) return;
    if (ModalRoute* route = ModalRoute::of(save)) route->closeWith(true);
  });
  auto* dialog = new VaDialog(isNew ? QStringLiteral("添加人工标注") : QStringLiteral("编辑标注"), editor.data(),
                              {VaDialog::actionButton(QStringLiteral("取消"), false), save}, 520);
  dialog->setObjectName(QStringLiteral("annotation_editor_dialog"));
  QCoro::Task<QVariant> shown = showVaDialog(context, dialog);
  const QVariant answer = co_await std::move(shown);
  // The route deletes the dialog only after this flow resumed: the editor's result is there.
  if (!answer.toBool() || !editor) co_return std::nullopt;
  co_return editor->result();
}

}  // namespace vantelo
