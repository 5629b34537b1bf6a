#pragma once

// "标注与成员统计": the annotations of the video being practised as cards, the per-member
// statistics, and the entries to add, edit, delete and export them. The sheet works on its own
// copy of the entries; the pack changes only through the save action, one commit at a time, and
// a failed save keeps the list it tried (the pending list) until the sheet is opened again.

#include <QByteArray>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/practice_annotations/practice_annotation.h"
#include "features/practice_annotations/presentation/annotation_editor.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vantelo {

struct AnnotationSheetInput {
  // The annotations of the current source.
  QList<PracticeAnnotation> annotations;
  qint64 durationMs = 0;
  qint64 positionMs = 0;
  // "primary" or the active angle's id.
  QString sourceId;
  // Stores the full new list of this source's annotations; fails when the write fails.
  std::function<QCoro::Task<void>(QList<PracticeAnnotation>)> save;
  std::function<QCoro::Task<void>(qint64 ms)> seek;
  // The file-save dialog writing the given bytes under a suggested name and type; the written
  // path, none when cancelled; fails when the file cannot be written.
  std::function<QCoro::Task<std::optional<QString>>(QString name, QString type, QByteArray bytes)> saveFile;
};

// The dialogs the sheet awaits; empty members show the real ones.
struct AnnotationSheetDialogs {
  std::function<QCoro::Task<std::optional<PracticeAnnotation>>(QWidget*, AnnotationEditorInput)> editor;
  std::function<QCoro::Task<bool>(QWidget*)> confirmDelete;
};

inline constexpr char kAnnotationSaveFailed[] = "保存失败，记录仍保留在此，请重试";
inline constexpr char kAnnotationExportFailed[] = "导出失败，可重试；原记录未删除";

class AnnotationSheet : public QWidget {
  Q_OBJECT

 public:
  AnnotationSheet(AnnotationSheetInput input, QWidget* parent = nullptr);

  void setDialogs(AnnotationSheetDialogs dialogs);

  const QList<PracticeAnnotation>& entries() const { return _entries; }
  bool saving() const { return _saving; }
  const std::optional<QList<PracticeAnnotation>>& pending() const { return _pending; }
  const QString& error() const { return _error; }
  // A back request (Escape, the barrier) may close the sheet.
  bool mayClose() const { return !_saving && !_pending; }

  // --- What the dancer does ---
  // Opens the editor for a new annotation (none: add) or `existing`, then commits its answer.
  QCoro::Task<void> editEntry(std::optional<PracticeAnnotation> existing);
  // Asks, then commits the entries without it.
  QCoro::Task<void> deleteEntry(PracticeAnnotation annotation);
  // Saves `next` through the save action (see the class comment).
  QCoro::Task<void> commit(QList<PracticeAnnotation> next);
  QCoro::Task<void> exportCsv();
  // A card was tapped: the primary goes to its start and the sheet closes.
  QCoro::Task<void> tapEntry(PracticeAnnotation annotation);

  // --- Reading the drawing (tests) ---
  QPushButton* addButton() const { return _add; }
  QPushButton* exportButton() const { return _export; }
  QPushButton* doneButton() const { return _done; }
  QLabel* errorLabel() const { return _errorLabel; }
  QList<QWidget*> cards() const { return _cards; }
  QStringList statisticsLines() const;

 Q_SIGNALS:
  // The sheet wants to close (a card was tapped, "完成").
  void closeRequested();

 private:
  void refresh();
  void rebuildList();

  AnnotationSheetInput _input;
  AnnotationSheetDialogs _dialogs;
  QList<PracticeAnnotation> _entries;
  bool _saving = false;
  std::optional<QList<PracticeAnnotation>> _pending;
  QString _error;

  QPushButton* _add;
  QPushButton* _export;
  QPushButton* _done;
  QLabel* _errorLabel;
  QWidget* _list;
  QVBoxLayout* _listLayout;
  QList<QWidget*> _cards;
  QList<QLabel*> _statistics;
};

// Shows the sheet as a scroll-controlled panel (0.85 of the window's height) over `context` and
// completes when it closes.
QCoro::Task<void> showAnnotationSheet(QWidget* context, AnnotationSheetInput input);

}  // namespace vantelo
