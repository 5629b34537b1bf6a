/*
 * Builds the action panel of a library card and answers the chosen action as a word. showPackMenu
 * hands showVaPanel a builder for the column of rows and waits for the result; a clicked row
 * closes the modal route it sits in with its word, and that value comes back as the result.
 * PackTile::openMenu compares these words literally, so a word changed here has to change there
 * too.
 */
#include "features/media_library/presentation/widgets/pack_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_icons.h"
#include "ui/widgets/va_panel.h"

namespace vantelo {

namespace {

// An empty `word` makes the row close the route without a value. A `centred` row has a stretch on
// both sides of its content; otherwise the texts take the width the icon leaves.
QPushButton* menuRow(QWidget* parent, std::optional<VaIcon> icon, const QString& title, const QString& subtitle,
                     QRgb colour, const QString& word, bool centred = false) {
  auto* row = new QPushButton(parent);
  row->setObjectName(QStringLiteral("menuRow"));
  row->setAccessibleName(title);
  row->setProperty("menuWord", word);
  row->setAutoDefault(false);
  row->setCursor(Qt::PointingHandCursor);
  row->setStyleSheet(QStringLiteral("QPushButton#menuRow { background: transparent; border: none; border-radius: 10px;"
                                    " min-height: 52px; }"
                                    "QPushButton#menuRow:hover, QPushButton#menuRow:focus { background-color: %1; }")
                         .arg(colors::css(colors::focus)));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 6, 16, 6);
  layout->setSpacing(14);
  if (centred) layout->addStretch();
  if (icon) {
    auto* iconLabel = new QLabel(row);
    iconLabel->setPixmap(vaIcon(*icon, QColor::fromRgba(colour), 22).pixmap(22, 22));
    layout->addWidget(iconLabel);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLabel = new QLabel(title, row);
  titleLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(colors::css(colour)));
  texts->addWidget(titleLabel, 0, centred ? Qt::AlignHCenter : Qt::AlignLeft);
  if (!subtitle.isEmpty()) {
    auto* sub = new QLabel(subtitle, row);
    setTextRole(sub, "small");
    texts->addWidget(sub);
  }
  layout->addLayout(texts, centred ? 0 : 1);
  if (centred) layout->addStretch();
  // Runs once the icon, title and subtitle labels exist, so it reaches them all: they lie over the
  // button, and a click on them has to land on the button.
  for (QLabel* label : row->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A push button takes its size hint from its own text and icon, both unset here, so the height
  // has to come from the layout.
  row->setMinimumHeight(layout->sizeHint().height());
  // The route is looked up on the click, because the row is built before its box is handed to the
  // panel.
  QObject::connect(row, &QPushButton::clicked, row, [row, word] {
    if (ModalRoute* route = ModalRoute::of(row)) route->closeWith(word.isEmpty() ? QVariant() : QVariant(word));
  });
  return row;
}

}  // namespace

QCoro::Task<QString> showPackMenu(QWidget* context) {
  const QVariant result = co_await showVaPanel(
      [] {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("packMenu"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(8, 12, 8, 12);
        column->setSpacing(2);
        column->addWidget(
            menuRow(box, VaIcon::rename, QStringLiteral("重命名"), {}, colors::ink, QStringLiteral("rename")));
        column->addWidget(menuRow(box, VaIcon::findInPage, QStringLiteral("重新定位示范视频"),
                                  QStringLiteral("文件被移走时可重新选择（仍存本机）"), colors::ink,
                                  QStringLiteral("relocate")));
        column->addWidget(
            menuRow(box, VaIcon::remove, QStringLiteral("删除"), {}, colors::error, QStringLiteral("delete")));
        column->addWidget(menuRow(box, std::nullopt, QStringLiteral("取消"), {}, colors::ink, QString(), true));
        return box;
      },
      context, {.isScrollControlled = true});
  // A result without a value, as the cancel row gives, becomes an empty text here.
  co_return result.toString();
}

}  // namespace vantelo
