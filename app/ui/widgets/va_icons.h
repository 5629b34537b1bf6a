#pragma once

// Small line icons drawn in code, so the application looks the same without any icon theme
// installed on the desktop.

#include <QColor>
#include <QIcon>

namespace vantelo {

enum class VaIcon {
  plus,
  play,
  folderOpen,
  settings,
  help,
  film,
  more,
  check,
  close,
  back,
  copy,
  book,
  backup,
  restore,
  save,
  remove,
  rename,
  findInPage,
  chevronRight,
  videoFile,
  document,
  bookmarkAdd,
  playlist,
};

QIcon vaIcon(VaIcon icon, QColor color = QColor(0xFF202632), int size = 20);

}  // namespace vantelo
