#pragma once

// The frame every page of the window is shown in: the page background edge to edge, with the
// page content inside unchanged. A page without content gets an empty box.

#include <QWidget>

namespace vantelo {

class DesktopWindowFrame : public QWidget {
  Q_OBJECT

 public:
  explicit DesktopWindowFrame(QWidget* content, QWidget* parent = nullptr);
  QWidget* content() const { return _content; }

 private:
  QWidget* _content;
};

}  // namespace vantelo
