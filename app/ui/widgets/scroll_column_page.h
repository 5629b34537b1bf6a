#pragma once

// The body of a form-like screen (backup, import, settings): a frameless scroll area whose
// content is one column of at most a given width, centred in the window, with the shell's scroll
// body background. The screen fills column() through columnLayout().

#include <QMargins>
#include <QScrollArea>

class QVBoxLayout;

namespace vantelo {

struct ScrollColumnLook {
  int maxWidth = 880;
  QMargins outerMargins;   // around the column, inside the scroll body
  QMargins columnMargins;  // inside the column
  int spacing = 12;        // between the column's items
};

class ScrollColumnPage : public QScrollArea {
  Q_OBJECT

 public:
  explicit ScrollColumnPage(const ScrollColumnLook& look, QWidget* parent = nullptr);

  QWidget* column() const { return _column; }
  QVBoxLayout* columnLayout() const { return _columnLayout; }

 private:
  QWidget* _column = nullptr;
  QVBoxLayout* _columnLayout = nullptr;
};

}  // namespace vantelo
