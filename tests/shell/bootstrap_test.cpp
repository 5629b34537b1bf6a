/*
 * Starts the whole application through VanteloApplication and createRoot(), then checks which page
 * the root widget shows once loading ends. The storage root decides the outcome: a missing folder
 * gives the empty library, an index that can't be parsed gives an error page with a retry button,
 * and no root combined with an unusable HOME gives a refusal. The load finishes after show()
 * returns, so the tests wait for loading() to turn false before they look at error() or
 * homeContent().
 */
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/bootstrap.h"
#include "app/vantelo_app.h"
#include "features/media_library/presentation/screens/media_library_screen.h"
#include "shell_fixture.h"

using namespace vantelo;
using namespace vantelo::test;

TEST(Bootstrap, AFirstStartWithoutAnyFolderShowsAnEmptyLibrary) {
  QTemporaryDir dir;
  // Neither level exists yet, because the temporary folder is created empty.
  const QString root = dir.path() + QStringLiteral("/Documents/vantelo");
  ChannelRegistry channels;
  VanteloApplication application({.channels = &channels, .fileDialogs = nullptr, .storageRoot = root});
  std::unique_ptr<VanteloApp> app(application.createRoot());
  app->resize(1280, 800);
  app->show();
  EXPECT_TRUE(app->loading());
  ASSERT_TRUE(waitUntil([&] { return !app->loading(); }));
  EXPECT_TRUE(app->error().isEmpty());
  auto* library = qobject_cast<MediaLibraryScreen*>(app->homeContent());
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->body(), MediaLibraryScreen::Body::empty);
  // Starting and showing an empty library must not write an index by itself.
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/packs_index.json")));
}

TEST(Bootstrap, AMalformedIndexShowsTheErrorPageUntouchedAndRetryAfterTheFixLoads) {
  QTemporaryDir dir;
  const QString root = dir.path() + QStringLiteral("/vantelo");
  // The text stops right after a key's colon, so parsing itself fails, before any field could be
  // checked.
  const QByteArray broken = "[{\"id\": \"pack_1\", \"title\": ";
  writeFile(root + QStringLiteral("/packs_index.json"), broken);
  ChannelRegistry channels;
  VanteloApplication application({.channels = &channels, .fileDialogs = nullptr, .storageRoot = root});
  std::unique_ptr<VanteloApp> app(application.createRoot());
  app->show();
  ASSERT_TRUE(waitUntil([&] { return !app->loading(); }));
  EXPECT_EQ(app->error(), QStringLiteral("本地练习库读取失败，原文件保持不变。请检查备份后重试。"));
  EXPECT_EQ(readFile(root + QStringLiteral("/packs_index.json")), broken);
  writeFile(root + QStringLiteral("/packs_index.json"), "[]");
  auto* retry = app->homeContent()->findChild<QPushButton*>("retryButton");
  ASSERT_NE(retry, nullptr);
  QTest::mouseClick(retry, Qt::LeftButton);
  // Waiting for loading() alone could end before the retry has begun, while the first load's error
  // is still set.
  ASSERT_TRUE(waitUntil([&] { return !app->loading() && app->error().isEmpty(); }));
  EXPECT_NE(qobject_cast<MediaLibraryScreen*>(app->homeContent()), nullptr);
}

// Without a known home folder the library would land in "/Documents/vantelo", at the file
// system's root: the start refuses and says why on its error page.
class BootstrapWithoutHome : public ::testing::TestWithParam<std::optional<const char*>> {};

TEST_P(BootstrapWithoutHome, ShowsTheRefusalOnTheErrorPage) {
  const std::optional<QByteArray> home = GetParam() ? std::optional<QByteArray>(QByteArray(*GetParam())) : std::nullopt;
  // The variable is named so that it lives to the end of the test; a temporary would end with its
  // own statement, before the application starts.
  const ScopedEnv noHome("HOME", home);
  // Documents named by the user-dirs file are taken relative to HOME as well.
  QTemporaryDir config;
  // The folder is empty, so no user-dirs file of the machine running the test can supply a
  // Documents path.
  const ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toUtf8());
  ChannelRegistry channels;
  VanteloApplication application({.channels = &channels, .fileDialogs = nullptr, .storageRoot = std::nullopt});
  std::unique_ptr<VanteloApp> app(application.createRoot());
  app->show();
  ASSERT_TRUE(waitUntil([&] { return !app->loading(); }));
  EXPECT_TRUE(app->error().contains(QStringLiteral("HOME"))) << app->error().toStdString();
  EXPECT_NE(app->error(), VanteloApp::loadFailedText());
}

// HOME is tried absent, empty and relative. The explicit optional around "" keeps the empty string
// a value, distinct from nullopt.
INSTANTIATE_TEST_SUITE_P(Homes, BootstrapWithoutHome,
                         ::testing::Values(std::nullopt, std::optional<const char*>(""),
                                           std::optional<const char*>("relative/home")));
