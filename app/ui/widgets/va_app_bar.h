#pragma once

// The bar at the top of a pushed page: a back arrow that leaves the page (through the
// navigator, so a page's refusal is respected) and the page title.

#include <QFrame>

class QLabel;
class QToolButton;

namespace vantelo {

class VaAppBar : public QFrame {
  Q_OBJECT

 public:
  explicit VaAppBar(const QString& title, QWidget* parent = nullptr);
  QToolButton* backButton() const { return _back; }
  QLabel* title() const { return _title; }

 private:
  QToolButton* _back;
  QLabel* _title;
};

}  // namespace vantelo
