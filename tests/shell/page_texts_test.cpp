// Every text of the shell's pages is drawn whole at the window sizes the program allows: the
// host's smallest window and the size it opens at on a usual screen.

#include <gtest/gtest.h>

#include "features/library_backup/presentation/library_backup_screen.h"
#include "features/media_library/presentation/screens/import_video_screen.h"
#include "features/media_library/presentation/screens/media_library_screen.h"
#include "features/settings/presentation/screens/settings_screen.h"
#include "shell_fixture.h"
#include "support/label_fit.h"
#include "ui/theme/vantelo_theme.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// emptyLibrary and library build the same MediaLibraryScreen; they differ only in whether three
// videos are imported beforehand.
enum class Page { emptyLibrary, library, import, settings, backup };

struct PageCase {
  const char* name;
  Page page;
  QSize window;
};

class PageTexts : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageTexts, EveryLabelIsShownWhole) {
  const PageCase& c = GetParam();
  applyVanteloTheme(*qApp);
  ShellFixture f;
  // The size under test is set before the page is pushed, so the page is laid out for that window.
  f.nav->resize(c.window);
  test::await(f.packs->load());
  if (c.page == Page::library) {
    for (const char* name : {"基础舞步 第一段", "second", "third"})
      test::await(f.packs->importVideo(f.sourceVideo(QString::fromUtf8(name) + ".mp4"), QString::fromUtf8(name)));
  }
  // Stays null for a Page value the switch does not handle, so a new enumerator needs its own case
  // before the push below.
  QWidget* page = nullptr;
  switch (c.page) {
    case Page::emptyLibrary:
    case Page::library:
      page = new MediaLibraryScreen(f.scope());
      break;
    case Page::import:
      page = new ImportVideoScreen(f.scope());
      break;
    case Page::settings:
      page = new SettingsScreen(f.scope());
      break;
    case Page::backup:
      page = new LibraryBackupScreen(f.scope());
      break;
  }
  f.nav->push(page);
  // Qt delivers layout requests through the event loop, so it has to run for a moment before label
  // sizes mean anything.
  QTest::qWait(50);
  const QStringList cut = labelsCutOff(page);
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

// Five pages at two sizes give ten cases. Both cases of a page carry the same name, so the size
// has to be told apart when the test is named.
std::vector<PageCase> cases() {
  std::vector<PageCase> all;
  const std::pair<const char*, Page> pages[] = {{"EmptyLibrary", Page::emptyLibrary},
                                                {"Library", Page::library},
                                                {"Import", Page::import},
                                                {"Settings", Page::settings},
                                                {"Backup", Page::backup}};
  for (const auto& [name, page] : pages) {
    all.push_back({name, page, QSize(720, 540)});
    all.push_back({name, page, QSize(1280, 800)});
  }
  return all;
}

// GoogleTest needs unique names made of letters, digits and underscores: "Library" at 720 wide
// becomes "LibraryMinimum", at 1280 "LibraryDefault". Any width other than 720 counts as Default,
// so a third size would repeat a name unless this lambda learns it too.
INSTANTIATE_TEST_SUITE_P(Pages, PageTexts, ::testing::ValuesIn(cases()), [](const auto& info) {
  return std::string(info.param.name) + (info.param.window.width() == 720 ? "Minimum" : "Default");
});

}  // namespace
