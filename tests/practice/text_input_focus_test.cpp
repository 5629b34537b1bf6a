// Which focused widgets count as typing text, asked by both the practice screen's own keys and
// the host's key monitor: the table of field kinds, and the monitor's behaviour on each.

#include "ui/widgets/text_input_focus.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
#include "keys/practice_key_monitor.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

struct FieldCase {
  const char* name;
  // Gets the window as parent, so the window owns the field and deletes it.
  std::function<QWidget*(QWidget* parent)> make;
  bool textInput;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// A template because the text edits, line edits and spin boxes each have their own setReadOnly()
// and share no base class that declares it.
template <typename T>
T* readOnly(T* widget) {
  widget->setReadOnly(true);
  return widget;
}

QComboBox* combo(QWidget* parent, bool editable) {
  auto* box = new QComboBox(parent);
  box->addItems({QStringLiteral("a"), QStringLiteral("b")});
  // Being editable is what gives the box a line edit; without it lineEdit() is null.
  box->setEditable(editable);
  return box;
}

// The field kinds come with a counterpart that cannot be typed into, so the class of a widget
// alone is not enough to decide.
const FieldCase kCases[] = {
    {"line_edit", [](QWidget* p) { return new QLineEdit(p); }, true},
    {"read_only_line_edit", [](QWidget* p) { return readOnly(new QLineEdit(p)); }, false},
    {"text_edit", [](QWidget* p) { return new QTextEdit(p); }, true},
    {"read_only_text_edit", [](QWidget* p) { return readOnly(new QTextEdit(p)); }, false},
    {"plain_text_edit", [](QWidget* p) { return new QPlainTextEdit(p); }, true},
    {"read_only_plain_text_edit", [](QWidget* p) { return readOnly(new QPlainTextEdit(p)); }, false},
    {"spin_box", [](QWidget* p) { return new QSpinBox(p); }, true},
    {"read_only_double_spin_box", [](QWidget* p) { return readOnly(new QDoubleSpinBox(p)); }, false},
    {"editable_combo_box", [](QWidget* p) { return combo(p, true); }, true},
    {"non_editable_combo_box", [](QWidget* p) { return combo(p, false); }, false},
    {"push_button", [](QWidget* p) { return new QPushButton(QStringLiteral("b"), p); }, false},
};

// Notes the names of pressed keys and ignores other methods on the channel. The list is written
// through a pointer, so it must outlive the handler.
QCoro::Task<QVariant> recordKey(QStringList* into, QString method, QVariant arguments) {
  if (method == QLatin1String("keyDown")) *into << arguments.toMap().value(QStringLiteral("key")).toString();
  co_return QVariant();
}

class TextInputFocusTest : public ::testing::TestWithParam<FieldCase> {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    field = GetParam().make(&window);
    layout->addWidget(field);
    window.show();
    // focusWidget() reports a widget in the active window, so the window is shown and activated
    // before the field takes the focus.
    QApplication::setActiveWindow(&window);
    field->setFocus();
  }

  QWidget window;
  QWidget* field = nullptr;
};

}  // namespace

TEST_P(TextInputFocusTest, FieldKindDecidesWhetherKeysAct) {
  EXPECT_EQ(isTextInput(field), GetParam().textInput);
  // Without any focused widget the next check would pass for the fields that expect false, for the
  // wrong reason.
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(textInputHasFocus(), GetParam().textInput);
  // An editable combo box types into its own line edit, which may hold the focus instead.
  if (auto* box = qobject_cast<QComboBox*>(field); box && box->lineEdit()) {
    EXPECT_TRUE(isTextInput(box->lineEdit()));
  }
  // Moves the focus off the field, so the answer must follow the current focus and not remember
  // the field.
  field->clearFocus();
  window.setFocus();
  EXPECT_FALSE(textInputHasFocus()) << "the window itself takes no text";
}

TEST_P(TextInputFocusTest, HostKeyMonitorSendsKeysExactlyWhenNotTyping) {
  ChannelRegistry channels;
  QStringList keys;
  PracticeKeyMonitor* monitor = registerPracticeKeyMonitor(channels);
  channels.setApplicationHandler(QString::fromLatin1(kKeysChannel), [&keys](QString m, QVariant a) {
    // The work is done in a free function that gets its arguments by value, so the coroutine does
    // not depend on this lambda's captures.
    return recordKey(&keys, std::move(m), std::move(a));
  });
  monitor->setEnabled(true);
  // The keys go to whichever widget holds the focus, as real typing would; for an editable combo
  // box that may be its line edit.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Period);
  EXPECT_EQ(keys, GetParam().textInput ? QStringList{} : (QStringList{"space", "period"}));
  // The handler refers to keys, which is declared after channels and so is destroyed first. The
  // monitor is stopped and the handler removed before that happens.
  monitor->setEnabled(false);
  channels.setHandler(QString::fromLatin1(kKeysChannel), {});
}

INSTANTIATE_TEST_SUITE_P(Fields, TextInputFocusTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Null is a normal question here: QApplication::focusWidget() returns it when nothing has the
// focus.
TEST(TextInputFocus, NoWidgetIsNoTextInput) { EXPECT_FALSE(isTextInput(nullptr)); }
