/*
 * Opens the settings screen in a navigator window and checks it from the outside, by its labels,
 * the clipboard, the snack bar and the page on top. The version card's question goes over a named
 * channel to a handler in the test that answers after a short sleep, so the tests pump the event
 * loop until the card has changed. The usage guide is opened from the settings screen and also on
 * its own, with a callback that counts imports.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "core/errors.h"
#include "features/library_backup/presentation/library_backup_screen.h"
#include "features/settings/presentation/screens/licence_page.h"
#include "features/settings/presentation/screens/settings_screen.h"
#include "features/settings/presentation/widgets/app_info_card.h"
#include "features/settings/presentation/widgets/usage_guide_sheet.h"
#include "features/storage_management/presentation/playback_cache_card.h"
#include "shell_fixture.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// The host's side of `appInfo`. A test may end while an answer is still on its way: the answer
// then finishes in a later test's event loop, so it holds its state itself instead of reaching
// into a fixture that is gone.
struct AppInfoHost {
  int calls = 0;
  std::function<QVariant()> answer = [] { return QVariant(); };
};

// Both parameters are taken by value because a coroutine keeps its own copies of them in its
// frame; a reference could dangle once the handler's call has returned.
QCoro::Task<QVariant> answerAppInfo(std::shared_ptr<AppInfoHost> host, QString method) {
  if (method == QLatin1String("appInfo")) {
    // Counted before the sleep, so a test can see that the question was asked while the answer is
    // still pending.
    ++host->calls;
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));  // the host answers later
    // Read after the sleep, so the function that is set at that moment gives the answer.
    co_return host->answer();
  }
  // Methods other than appInfo end here without being counted, so other traffic on the channel
  // can't raise the number of calls.
  throwNotImplemented(QString::fromLatin1("vantelo/local_files"), method);
}

// The two references are aliases into the shared host, so tests use them like plain members.
// Members are initialised in the order of declaration, so host has to stand before them.
struct SettingsFixture : ShellFixture {
  std::shared_ptr<AppInfoHost> host = std::make_shared<AppInfoHost>();
  int& appInfoCalls = host->calls;
  std::function<QVariant()>& appInfoAnswer = host->answer;

  SettingsFixture() {
    // The handler captures a copy of the shared pointer and not the fixture, so the host lives as
    // long as the handler or a running answer needs it.
    channels.setHandler(QStringLiteral("vantelo/local_files"),
                        [host = host](QString method, QVariant) { return answerAppInfo(host, std::move(method)); });
  }

  // The scope carries bare pointers to members of the fixture, so the screen must not outlive the
  // fixture.
  SettingsScreen* open() {
    auto* screen = new SettingsScreen(scope());
    nav->push(screen);
    return screen;
  }
};

}  // namespace

TEST(SettingsScreen, ShowsEveryCardInOrderWithThePlaybackCacheLines) {
  SettingsFixture f;
  SettingsScreen* screen = f.open();
  const QStringList texts = labelTexts(screen);
  const QStringList expectedInOrder = {
      QStringLiteral("设置"),
      QStringLiteral("使用说明"),
      QStringLiteral("导入 · 慢放 · A/B · 跟拍 · 并排对照"),
      QStringLiteral("备份与存储"),
      QStringLiteral("备份与恢复"),
      QStringLiteral("导出素材与录像，恢复前先核对"),
      QStringLiteral("练习播放缓存"),
      QStringLiteral("缓存用于加速练习，可重新生成；不会清理原素材和录像。"),
      QStringLiteral("当前平台尚未接入练习缓存管理。"),
      QStringLiteral("隐私（本地优先）"),
      QStringLiteral("反馈与许可"),
      QStringLiteral("反馈邮箱：feedback@vantelo.app"),
      QStringLiteral("练习默认"),
      QStringLiteral("慢放声音"),
      QStringLiteral("版本信息"),
      QStringLiteral("关于 Vantelo"),
      QStringLiteral("本地视频练习、跟拍与复盘。无账号也能使用基础练习功能。"),
  };
  qsizetype at = 0;
  for (const QString& expected : expectedInOrder) {
    // The search starts just behind the previous hit: a text found at index 4 moves the start to
    // 5. Other labels may stand in between, but one label can't serve for two expected texts.
    const qsizetype found = texts.indexOf(expected, at);
    // A missing text gives -1, which would put the start back to 0 and make the later searches
    // meaningless, so the test stops here.
    ASSERT_GE(found, 0) << expected.toStdString();
    at = found + 1;
  }
  EXPECT_TRUE(texts.contains(QStringLiteral(
      "Vantelo 默认在本机处理与保存舞段。视频与进度不会自动上传到云端。仅在进入跟拍时申请摄像头权限，不采集麦克风声音。"
      "相册和文件通过系统选择器导入，只读取你选择的素材。")));
  auto* cache = screen->findChild<PlaybackCacheCard*>();
  ASSERT_NE(cache, nullptr);
  // Compares the whole list, so an extra line in the card fails here, which the ordered search
  // above would let pass.
  EXPECT_EQ(cache->lines(), (QStringList{QStringLiteral("练习播放缓存"),
                                         QStringLiteral("缓存用于加速练习，可重新生成；不会清理原素材和录像。"),
                                         QStringLiteral("当前平台尚未接入练习缓存管理。")}));
}

TEST(SettingsScreen, VersionCardAsksOnceAndShowsTheAnswer) {
  SettingsFixture f;
  f.appInfoAnswer = [] {
    return QVariantMap{{"version", "0.1.0"}, {"build", "7"}, {"platform", "Linux"}, {"osVersion", "Debian 12"}};
  };
  SettingsScreen* screen = f.open();
  AppInfoCard* card = screen->appInfoCard();
  // The event loop has not been pumped since open() and the host sleeps for 20 ms, so the
  // placeholder must still be there.
  EXPECT_EQ(card->textLabel()->text(), QStringLiteral("正在读取版本…"));
  ASSERT_TRUE(waitUntil([&] { return card->copyButton()->isVisibleTo(card); }));
  EXPECT_EQ(card->textLabel()->text(), QStringLiteral("Vantelo 0.1.0 (7)\nLinux Debian 12"));
  EXPECT_EQ(f.appInfoCalls, 1);
  QTest::mouseClick(card->copyButton(), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Vantelo 0.1.0 (7)\nLinux Debian 12"));
  EXPECT_EQ(f.nav->snackBar()->text(), QStringLiteral("版本与系统信息已复制，不包含素材或个人路径"));
  // Leaving and opening the page again asks again.
  f.nav->maybePop();
  f.open();
  // The count rises before the host's sleep, so the test may end with the second answer still on
  // its way.
  ASSERT_TRUE(waitUntil([&] { return f.appInfoCalls == 2; }));
}

// An empty answer counts as a success with blank fields and can still be copied; a failed call
// shows its own text and offers no copy button.
TEST(SettingsScreen, VersionCardWithAnEmptyAnswerOrAFailure) {
  {
    SettingsFixture f;
    f.appInfoAnswer = [] { return QVariant(); };
    AppInfoCard* card = f.open()->appInfoCard();
    ASSERT_TRUE(waitUntil([&] { return card->copyButton()->isVisibleTo(card); }));
    // The product name, two blanks and empty parentheses; a second line of one blank.
    EXPECT_EQ(card->textLabel()->text(), QStringLiteral("Vantelo  ()\n "));
  }
  {
    SettingsFixture f;
    f.channels.setHandler(QStringLiteral("vantelo/local_files"), {});
    AppInfoCard* card = f.open()->appInfoCard();
    // Waits for the placeholder to go, since the copy button stays hidden after a failure and
    // would never end the wait.
    ASSERT_TRUE(waitUntil([&] { return card->textLabel()->text() != QStringLiteral("正在读取版本…"); }));
    EXPECT_EQ(card->textLabel()->text(), QStringLiteral("暂时无法读取版本信息"));
    EXPECT_FALSE(card->copyButton()->isVisibleTo(card));
  }
}

TEST(SettingsScreen, FeedbackAddressIsCopiedWithASnackBar) {
  SettingsFixture f;
  SettingsScreen* screen = f.open();
  auto* copy = screen->findChild<QPushButton*>("copyFeedbackButton");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->text(), QStringLiteral("复制反馈邮箱"));
  QTest::mouseClick(copy, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("feedback@vantelo.app"));
  EXPECT_EQ(f.nav->snackBar()->text(), QStringLiteral("反馈邮箱已复制"));
}

TEST(SettingsScreen, GuideFromSettingsOnlyClosesAndBackupAndLicencesArePushed) {
  SettingsFixture f;
  SettingsScreen* screen = f.open();
  QTest::mouseClick(screen->findChild<QPushButton*>("guideRow"), Qt::LeftButton);
  settle();
  auto* guide = qobject_cast<UsageGuideSheet*>(f.topRouteContent()->findChild<UsageGuideSheet*>());
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->confirmButton()->text(), QStringLiteral("知道了，去练习"));
  EXPECT_NE(guide->shortcutsToggle(), nullptr) << "the guide ends with the practice shortcut sheet";
  // The fixture's window is 800 high, so the sheet may take 704 at most.
  EXPECT_LE(f.topRouteContent()->height(), int(800 * 0.88));
  QTest::mouseClick(guide->confirmButton(), Qt::LeftButton);
  settle();
  // An open sheet would show up as the top route and a pushed page as the top page, so both are
  // checked to prove that the button only closed the guide.
  EXPECT_EQ(f.nav->topRoute(), nullptr);
  EXPECT_EQ(f.nav->topPage(), screen);

  QTest::mouseClick(screen->findChild<QPushButton*>("licencesButton"), Qt::LeftButton);
  auto* licences = qobject_cast<LicencePage*>(f.nav->topPage());
  ASSERT_NE(licences, nullptr);
  const QStringList texts = labelTexts(licences);
  EXPECT_TRUE(texts.contains(QStringLiteral("Vantelo")));
  EXPECT_EQ(licences->findChildren<QLabel*>("licenceEntry").size(), qsizetype(thirdPartyLicences().size()));
  for (const ThirdPartyLicence& entry : thirdPartyLicences()) EXPECT_FALSE(entry.licence.isEmpty());
  f.nav->maybePop();

  QTest::mouseClick(screen->findChild<QPushButton*>("backupRow"), Qt::LeftButton);
  EXPECT_NE(qobject_cast<LibraryBackupScreen*>(f.nav->topPage()), nullptr);
}

TEST(UsageGuideSheet, FromTheLibraryItLeadsToTheImportAfterClosing) {
  ShellFixture f;
  int imports = 0;
  bool closedBeforeImport = false;
  auto task = UsageGuideSheet::show(f.home, [&] {
    ++imports;
    // Noted at the moment of the call; looked at after the task has ended, the route would be gone
    // whichever came first.
    closedBeforeImport = f.nav->topRoute() == nullptr;
  });
  settle();
  auto* guide = f.topRouteContent()->findChild<UsageGuideSheet*>();
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->confirmButton()->text(), QStringLiteral("选择练习视频"));
  EXPECT_FALSE(guide->advancedSection()->isVisibleTo(guide));
  guide->advancedToggle()->click();
  EXPECT_TRUE(guide->advancedSection()->isVisibleTo(guide));
  EXPECT_EQ(guide->closeButton()->toolTip(), QStringLiteral("关闭指南"));
  QTest::mouseClick(guide->confirmButton(), Qt::LeftButton);
  test::await(std::move(task));
  EXPECT_EQ(imports, 1);
  EXPECT_TRUE(closedBeforeImport);
}

TEST(UsageGuideSheet, TheCloseButtonNeverStartsTheImport) {
  ShellFixture f;
  int imports = 0;
  auto task = UsageGuideSheet::show(f.home, [&] { ++imports; });
  settle();
  auto* guide = f.topRouteContent()->findChild<UsageGuideSheet*>();
  ASSERT_NE(guide, nullptr);
  QTest::mouseClick(guide->closeButton(), Qt::LeftButton);
  // Waiting for the task first gives the zero its meaning: the guide has run its course, so no
  // import can follow later.
  test::await(std::move(task));
  EXPECT_EQ(imports, 0);
}

TEST(SettingsScreen, TabMovesFromTheGuideRowToTheBackupRow) {
  SettingsFixture f;
  SettingsScreen* screen = f.open();
  f.nav->window()->activateWindow();
  settle();
  auto* guide = screen->findChild<QPushButton*>("guideRow");
  guide->setFocus();
  // Sent to whichever widget holds the focus, as a key press would be, and not to the row
  // directly.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QWidget* now = QApplication::focusWidget();
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->objectName(), QStringLiteral("backupRow")) << now->metaObject()->className();
}
