/*
 * Shows content in a modal route and waits for the value the route closes with: a centred box
 * where usesDesktopPanels() is true, a bottom sheet elsewhere. The content comes from a builder;
 * PanelBox frames it and passes on its height for a given width. The options for colour, corner
 * radius and scroll control count only for the sheet.
 */
#include "ui/widgets/va_panel.h"

#include <QFrame>
#include <QSysInfo>
#include <QVBoxLayout>

#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/navigator.h"

namespace vantelo {

namespace {

// The rounded box a panel's content sits in; its height follows the content.
class PanelBox : public QFrame {
 public:
  PanelBox(QWidget* content, const QString& css) : _content(content) {
    // The style sheets select QFrame#vaPanel, so this name gives the box its background and keeps
    // the rule off other frames inside the content.
    setObjectName(QStringLiteral("vaPanel"));
    setStyleSheet(css);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // QWidget::heightForWidth() gives -1 for a widget whose height does not depend on its width,
    // so the size hint is used there.
    return _content->hasHeightForWidth() ? _content->heightForWidth(width) : _content->sizeHint().height();
  }

 private:
  QWidget* _content;
};

}  // namespace

bool usesDesktopPanels(const QWidget*) {
  const QString os = QSysInfo::productType();
  // On Linux productType() names the distribution, so the kernel type is tested instead.
  return QSysInfo::kernelType() == QLatin1String("linux") || os == QLatin1String("windows") ||
         os == QLatin1String("macos") || os == QLatin1String("osx");
}

QCoro::Task<QVariant> showVaPanel(std::function<QWidget*()> builder, QWidget* context, VaPanelOptions options) {
  QWidget* host = Navigator::of(context);
  if (!host) host = context->window();
  QWidget* content = builder();
  ModalRoute* route = nullptr;
  if (!usesDesktopPanels(context)) {
    const QColor background = options.backgroundColor.value_or(QColor::fromRgba(colors::surface));
    const int radius = options.topCornerRadius.value_or(20);
    auto* box = new PanelBox(content, QStringLiteral("QFrame#vaPanel { background-color: %1; "
                                                     "border-top-left-radius: %2px; border-top-right-radius: %2px; }")
                                          .arg(background.name(QColor::HexArgb))
                                          .arg(radius));
    // With scroll control the caller's factor limits the height, or the full height when none is
    // given.
    route = new ModalRoute(host, box, ModalRoute::Placement::bottomSheet, true);
    // A sheet that is not scroll-controlled takes at most half of the window.
    route->setMaxHeightFactor(options.isScrollControlled ? options.maxHeightFactor.value_or(1.0) : 0.5);
  } else {
    // The desktop form ignores the sheet's colour and shape: always the surface colour.
    auto* box = new PanelBox(content, QStringLiteral("QFrame#vaPanel { background-color: %1; border-radius: 20px; }")
                                          .arg(colors::css(colors::surface)));
    route = new ModalRoute(host, box, ModalRoute::Placement::centred, true);
    route->setMaxContentWidth(720);
    // The caller can lower the limit but not raise it: 0.6 stays 0.6, while 1.0 or no value gives
    // 0.85.
    route->setMaxHeightFactor(std::min(0.85, options.maxHeightFactor.value_or(0.85)));
  }
  co_return co_await route->result();
}

}  // namespace vantelo
