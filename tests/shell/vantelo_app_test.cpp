/*
 * Takes the application's root widget through its start: a spinner, the recovery, the load, and
 * then the home or an error page with a retry. The recovery, the load and the builder of the home
 * are callbacks from the test, which record their calls or fail on demand. A gate can hold a step
 * open, so that the state in between can be checked. The steps are coroutines and move on only
 * while the event loop runs, so the tests pump it until a condition holds.
 */
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "app/vantelo_app.h"
#include "core/errors.h"
#include "support/label_fit.h"
#include "support/test_support.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/busy_indicator.h"

using namespace vantelo;

namespace {

// Lets the test decide when an awaited step finishes.
struct Gate : QObject {
  Q_OBJECT
 public:
  bool open = false;
  // Looks at the flag every 5 ms, so opening the gate takes effect at a later turn of the event
  // loop and not at once. The coroutine reads the gate itself, which therefore has to outlive the
  // wait.
  QCoro::Task<void> wait() {
    while (!open) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  }
};

// Tries the condition before each pause and once more at the end, so even a limit of 0 gives it
// one try. Only the pauses are counted, so the real time can be longer.
bool waitUntil(const std::function<bool()>& done, int ms = 2000) {
  for (int waited = 0; waited < ms; waited += 5) {
    if (done()) return true;
    QTest::qWait(5);
  }
  return done();
}

}  // namespace

TEST(VanteloApp, ShowsTheSpinnerThenRunsRecoveryBeforeLoadThenTheHome) {
  std::vector<QString> order;
  Gate gate;
  VanteloApp app(
      [&]() -> QCoro::Task<void> {
        order.push_back("beforeLoad");
        co_await gate.wait();
      },
      [&]() -> QCoro::Task<void> {
        order.push_back("load");
        co_return;
      },
      [](QWidget* parent) {
        auto* home = new QLabel(QStringLiteral("home"), parent);
        home->setObjectName("home");
        return home;
      });
  app.resize(1280, 800);
  app.show();
  EXPECT_TRUE(app.loading());
  EXPECT_NE(app.homeContent()->findChild<BusyIndicator*>(), nullptr);
  // The recovery has begun and now stands at the closed gate, so the root must still be loading
  // and the load must not have started.
  ASSERT_TRUE(waitUntil([&] { return !order.empty(); }));
  EXPECT_TRUE(app.loading());
  gate.open = true;
  ASSERT_TRUE(waitUntil([&] { return !app.loading(); }));
  EXPECT_EQ(order, (std::vector<QString>{"beforeLoad", "load"}));
  EXPECT_EQ(app.homeContent()->objectName(), QStringLiteral("home"));
  EXPECT_TRUE(app.error().isEmpty());
}

TEST(VanteloApp, AnyFailureShowsTheErrorPageAndRetryLoadsAgain) {
  struct Case {
    bool recoveryFails;
    bool loadFails;
  };
  for (Case c : {Case{true, false}, Case{false, true}}) {
    int attempts = 0;
    // Captured by reference, so clearing it later lets the same callbacks succeed on the retry.
    bool fail = true;
    VanteloApp app(
        [&]() -> QCoro::Task<void> {
          // Counted in the recovery, so the expected 2 attempts show that a retry starts with the
          // recovery again, even when only the load had failed.
          ++attempts;
          if (c.recoveryFails && fail)
            throw LibraryBackupException(QStringLiteral("journal"), QStringLiteral("恢复日志不一致"));
          co_return;
        },
        [&]() -> QCoro::Task<void> {
          if (c.loadFails && fail) throw StateError(QStringLiteral("练习库读取失败，禁止覆盖原索引"));
          co_return;
        },
        [](QWidget* parent) { return new QLabel(QStringLiteral("library"), parent); });
    app.show();
    ASSERT_TRUE(waitUntil([&] { return !app.loading(); }));
    // Both failures lead to the same fixed text; the exception's own message is not shown here.
    EXPECT_EQ(app.error(), QStringLiteral("本地练习库读取失败，原文件保持不变。请检查备份后重试。"));
    auto* text = app.homeContent()->findChild<QLabel*>("errorText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), VanteloApp::loadFailedText());
    auto* retry = app.homeContent()->findChild<QPushButton*>("retryButton");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("重新读取"));
    fail = false;
    QTest::mouseClick(retry, Qt::LeftButton);
    // The page is not loading before the retry begins either, so the error must be gone as well
    // before the wait may end.
    ASSERT_TRUE(waitUntil([&] { return !app.loading() && app.error().isEmpty(); }));
    EXPECT_EQ(attempts, 2);
    // The builder makes the home a label itself, whereas the error text was a label inside the
    // content.
    EXPECT_NE(qobject_cast<QLabel*>(app.homeContent()), nullptr);
  }
}

// The error page's texts are drawn whole at the window sizes the program allows: the host's
// smallest window and the size it opens at on a usual screen.
struct PageSizeCase {
  const char* name;
  QSize size;
};

class ErrorPageAtWindowSize : public ::testing::TestWithParam<PageSizeCase> {};

TEST_P(ErrorPageAtWindowSize, EveryTextIsShownWhole) {
  applyVanteloTheme(*qApp);
  VanteloApp app([]() -> QCoro::Task<void> { co_return; },
                 []() -> QCoro::Task<void> { throw StateError(QStringLiteral("index unreadable")); },
                 [](QWidget* parent) { return new QLabel(QStringLiteral("library"), parent); });
  app.resize(GetParam().size);
  app.show();
  ASSERT_TRUE(waitUntil([&] { return !app.loading(); }));
  // The loading state may end before the new page has its final layout, so the event loop gets
  // some time before anything is measured.
  QTest::qWait(20);
  auto* text = app.homeContent()->findChild<QLabel*>("errorText");
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(text->isVisible());
  // The height a wrapped text needs depends on its width; a label lower than this would cut off
  // lines.
  EXPECT_GE(text->height(), text->heightForWidth(text->width()));
  // The smaller of the two counts: a text that would like 400 must get 400, one that would like
  // 900 only 560.
  EXPECT_GE(text->width(), std::min(text->sizeHint().width(), 560)) << "the text may use its full width";
  auto* retry = app.homeContent()->findChild<QPushButton*>("retryButton");
  ASSERT_NE(retry, nullptr);
  EXPECT_GE(retry->height(), retry->minimumSizeHint().height());
  EXPECT_GE(retry->width(), retry->minimumSizeHint().width());
  const QStringList cut = test::labelsCutOff(&app);
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
  const QString artifacts = test::binDir() + QStringLiteral("/e2e-artifacts");
  QDir().mkpath(artifacts);
  // The picture is there to be looked at. The result of saving is not checked, so a failed write
  // does not fail the test.
  app.grab().save(
      artifacts +
      QStringLiteral("/library_error_page_%1x%2.png").arg(GetParam().size.width()).arg(GetParam().size.height()));
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, ErrorPageAtWindowSize,
                         ::testing::Values(PageSizeCase{"Minimum", QSize(720, 540)},
                                           PageSizeCase{"Default", QSize(1280, 800)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VanteloApp, ALoadFinishingAfterTheRootIsGoneIsDropped) {
  Gate gate;
  int loads = 0;
  int built = 0;
  auto* app = new VanteloApp([&]() -> QCoro::Task<void> { co_await gate.wait(); },
                             [&]() -> QCoro::Task<void> {
                               ++loads;
                               co_return;
                             },
                             [&](QWidget* parent) {
                               ++built;
                               return new QWidget(parent);
                             });
  // Gives the recovery time to reach the gate, so the root is deleted in the middle of its start.
  QTest::qWait(20);
  delete app;
  gate.open = true;
  // Several looks at the gate fit into 30 ms, so the recovery can end before the counts are
  // checked.
  QTest::qWait(30);
  // The recovery finished after the root was gone: neither the load nor the home ran.
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(built, 0);
}

TEST(VanteloApp, TheHomeIsMadeWhileTheLoadRunsAndShownOnlyWhenItSucceeds) {
  struct Case {
    const char* name;
    bool loadFails;
  };
  for (Case c : {Case{"succeeds", false}, Case{"fails", true}}) {
    SCOPED_TRACE(c.name);
    Gate gate;
    int built = 0;
    // Becomes null by itself when the widget is destroyed, so the test can watch a discarded home
    // without touching freed memory.
    QPointer<QWidget> made;
    VanteloApp app([]() -> QCoro::Task<void> { co_return; },
                   [&]() -> QCoro::Task<void> {
                     // The load fails only after the gate, so the home has already been built when
                     // the error comes.
                     co_await gate.wait();
                     if (c.loadFails) throw StateError(QStringLiteral("练习库读取失败，禁止覆盖原索引"));
                   },
                   [&](QWidget* parent) {
                     ++built;
                     made = new QLabel(QStringLiteral("home"), parent);
                     return made.data();
                   });
    app.resize(1280, 800);
    app.show();
    // The home exists while the load runs, hidden behind the spinner.
    ASSERT_TRUE(waitUntil([&] { return built == 1; }));
    // Having a home doesn't end the loading; only the outcome of the load does.
    EXPECT_TRUE(app.loading());
    EXPECT_NE(app.homeContent()->findChild<BusyIndicator*>(), nullptr);
    ASSERT_FALSE(made.isNull());
    EXPECT_FALSE(made->isVisible());
    gate.open = true;
    ASSERT_TRUE(waitUntil([&] { return !app.loading(); }));
    if (c.loadFails) {
      EXPECT_EQ(app.error(), VanteloApp::loadFailedText());
      EXPECT_NE(app.homeContent(), made.data());
      // The home made for the failed load goes away.
      EXPECT_TRUE(waitUntil([&] { return made.isNull(); }));
    } else {
      // The same home is shown, not a second one.
      EXPECT_EQ(app.homeContent(), made.data());
      EXPECT_TRUE(made->isVisible());
      EXPECT_EQ(built, 1);
    }
  }
}

#include "vantelo_app_test.moc"
