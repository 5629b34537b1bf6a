#pragma once

// The panel a long press on a slot chip opens: edit, rename, delete (red) and a centred cancel.

#include <QWidget>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace vantelo {

enum class SlotPanelChoice { none, edit, rename, remove };

class SlotLongPressPanel : public QWidget {
  Q_OBJECT

 public:
  explicit SlotLongPressPanel(const QString& slotName, QWidget* parent = nullptr);

  QPushButton* editButton() const { return _edit; }
  QPushButton* renameButton() const { return _rename; }
  QPushButton* deleteButton() const { return _delete; }
  QPushButton* cancelButton() const { return _cancel; }

 private:
  QPushButton* _edit;
  QPushButton* _rename;
  QPushButton* _delete;
  QPushButton* _cancel;
};

// Shows the panel over `context` and awaits the choice (`none` for cancel or a dismissal).
QCoro::Task<SlotPanelChoice> showSlotLongPressPanel(QWidget* context, QString slotName);

}  // namespace vantelo
