/*
 * Sends synthetic key events to a button and a text field and checks which ones reach a channel
 * handler as key names and which still act on the widget. The fixture plays the application's end
 * of the keys channel and collects names in `received`, while `setEnabled` calls travel through
 * the same channel to the monitor. A test that expects names has to enable the monitor first. The
 * test without the fixture asks `keyName` directly about events with scan codes.
 */
#include "keys/practice_key_monitor.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

struct Received {
  QStringList keys;
};

// Takes method and arguments by value so that the coroutine frame owns them; `into` is a plain
// pointer and must outlive the task. Calls other than keyDown get the same null answer but record
// nothing.
QCoro::Task<QVariant> recordKey(Received* into, QString method, QVariant arguments) {
  if (method == QLatin1String("keyDown")) into->keys << arguments.toMap().value(QStringLiteral("key")).toString();
  co_return QVariant();
}

class KeyMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    monitor = registerPracticeKeyMonitor(channels);
    monitor->setEnabled(false);
    channels.setApplicationHandler(QString::fromLatin1(kKeysChannel), [this](QString m, QVariant a) {
      return recordKey(&received, std::move(m), std::move(a));
    });
    auto* layout = new QVBoxLayout(&window);
    button = new QPushButton(QStringLiteral("b"), &window);
    field = new QLineEdit(&window);
    layout->addWidget(button);
    layout->addWidget(field);
    window.show();
    QApplication::setActiveWindow(&window);
    button->setFocus();
  }
  void TearDown() override { channels.setHandler(QString::fromLatin1(kKeysChannel), {}); }

  // Goes through the channel, not the monitor's own setter, so a test can pass values that are not
  // booleans. Awaiting the call lets the next line rely on the new state.
  void setEnabled(QVariant value) {
    test::await(channels.invoke(QString::fromLatin1(kKeysChannel), QStringLiteral("setEnabled"), value));
  }

  ChannelRegistry channels;
  PracticeKeyMonitor* monitor = nullptr;
  Received received;
  QWidget window;
  QPushButton* button = nullptr;
  QLineEdit* field = nullptr;
};

}  // namespace

TEST_F(KeyMonitorTest, KeysPassUntilEnabledThenAreSentAndSwallowed) {
  QSignalSpy pressed(button, &QPushButton::clicked);
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_EQ(pressed.count(), 1) << "before setEnabled Space reaches the focused button";
  EXPECT_TRUE(received.keys.isEmpty());

  setEnabled(true);
  EXPECT_TRUE(monitor->enabled());
  QTest::keyClick(button, Qt::Key_Space);
  QTest::keyClick(button, Qt::Key_Comma, Qt::ShiftModifier);
  QTest::keyClick(button, Qt::Key_Period, Qt::ControlModifier);
  // Z must not show up: four presses while enabled give three names, and Shift on comma or Ctrl on
  // period leaves the name as it is.
  QTest::keyClick(button, Qt::Key_Z);
  EXPECT_EQ(pressed.count(), 1) << "Space is swallowed while enabled";
  EXPECT_EQ(received.keys, (QStringList{"space", "comma", "period"}));
}

TEST_F(KeyMonitorTest, TextFieldKeepsTyping) {
  setEnabled(true);
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("a b,c."));
  EXPECT_EQ(field->text(), QStringLiteral("a b,c."));
  EXPECT_TRUE(received.keys.isEmpty());
}

TEST_F(KeyMonitorTest, AutoRepeatIsSentEveryTime) {
  setEnabled(true);
  for (int i = 0; i < 3; ++i) {
    // Built by hand because keyClick sends presses that are not marked as auto-repeat; the last
    // argument sets that mark.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(button, &repeat);
  }
  EXPECT_EQ(received.keys.size(), 3);
}

TEST_F(KeyMonitorTest, NonBooleanDisablesAndOtherMethodsAreNotImplemented) {
  setEnabled(true);
  setEnabled(QStringLiteral("yes"));
  EXPECT_FALSE(monitor->enabled());
  setEnabled(true);
  setEnabled(QVariant());
  EXPECT_FALSE(monitor->enabled());
  EXPECT_THROW(test::await(channels.invoke(QString::fromLatin1(kKeysChannel), QStringLiteral("other"), {})),
               MissingPluginException);
}

TEST_F(KeyMonitorTest, SecondRegistrationKeepsOneMonitor) {
  ChannelRegistry other;
  EXPECT_EQ(registerPracticeKeyMonitor(other), monitor);
  // Both registries' handlers append to the same list, so a press sent through each would show as
  // two names.
  other.setApplicationHandler(QString::fromLatin1(kKeysChannel), [this](QString m, QVariant a) {
    return recordKey(&received, std::move(m), std::move(a));
  });
  test::await(other.invoke(QString::fromLatin1(kKeysChannel), QStringLiteral("setEnabled"), true));
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_EQ(received.keys, QStringList{"space"}) << "one press, one call";
  registerPracticeKeyMonitor(channels);
}

TEST(KeyMonitorNames, PhysicalKeysWinOverLayout) {
  QKeyEvent spaceByScan(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, 65, 0x20, 0);
  // A semicolon with scan code 59 is comma, while Key_Comma with scan code 57 has no name: the key
  // code does not override the scan code.
  QKeyEvent commaByScan(QEvent::KeyPress, Qt::Key_Semicolon, Qt::NoModifier, 59, 0x3b, 0);
  QKeyEvent periodByScan(QEvent::KeyPress, Qt::Key_Colon, Qt::ShiftModifier, 60, 0x3a, 0);
  QKeyEvent otherScanWithCommaKey(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, 57, 0x2c, 0);
  EXPECT_EQ(PracticeKeyMonitor::keyName(spaceByScan), "space");
  EXPECT_EQ(PracticeKeyMonitor::keyName(commaByScan), "comma");
  EXPECT_EQ(PracticeKeyMonitor::keyName(periodByScan), "period");
  EXPECT_EQ(PracticeKeyMonitor::keyName(otherScanWithCommaKey), "");
}
