#pragma once

// One cell of the eight-count strip: a beat cell ("1" … "8") or its half-beat "an" cell. It
// draws itself between its plain look (outlined, dark text) and its highlighted look (filled
// accent, white, slightly larger text, thicker border), and a change of highlight moves between
// the two over 50 ms instead of jumping, so the count reads as a pulse rather than a flicker.

#include <QPushButton>
#include <QVariantAnimation>

namespace vantelo {

class EightCountCell : public QPushButton {
  Q_OBJECT

 public:
  enum class Kind { beat, half };
  static constexpr int kHighlightMs = 50;

  EightCountCell(Kind kind, const QString& text, QWidget* parent = nullptr);

  // The target look; the drawn look follows over kHighlightMs.
  void setHighlighted(bool on);
  bool highlighted() const { return _on; }
  // How far the drawn look is towards the highlighted one: 0 plain … 1 highlighted.
  double level() const { return _level; }
  Kind kind() const { return _kind; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind _kind;
  bool _on = false;
  double _level = 0.0;
  QVariantAnimation _fade;
};

}  // namespace vantelo
