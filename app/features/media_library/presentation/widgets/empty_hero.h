#pragma once

// The first-use panel of an empty library: what the program is for, the three steps, and the
// buttons to choose a first video or read the three-step guide.

#include <QScrollArea>
#include <functional>

class QLabel;
class QPushButton;

namespace vantelo {

class EmptyHero : public QScrollArea {
  Q_OBJECT

 public:
  EmptyHero(std::function<void()> onImport, std::function<void()> onGuide, QWidget* parent = nullptr);

  QPushButton* importButton() const { return _import; }
  QPushButton* guideButton() const { return _guide; }
  QLabel* headline() const { return _headline; }
  // The texts shown, top to bottom (buttons included).
  QStringList texts() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* _headline;
  QPushButton* _import;
  QPushButton* _guide;
  QWidget* _column;
};

}  // namespace vantelo
