// The application's local files client against fake host handlers.

#include <QVariantMap>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "infrastructure/storage/local_file_bridge.h"
#include "support/test_support.h"

namespace vantelo {
namespace {

// A host handler answering every call with a fixed reply (or error), recording the calls.
class LocalFileBridgeTest : public ::testing::Test {
 protected:
  // Makes each later call on the channel yield this reply. The handler set last is the one that
  // counts, so a test can call this or fail() again to change the host's behaviour midway.
  void answer(QVariant reply) {
    // The lambda is a plain function that hands its captures to a static coroutine as arguments.
    // Were the lambda itself the coroutine, its captures would live in the closure and not in the
    // coroutine frame, and could be gone when the body resumes.
    _registry.setHandler(QStringLiteral("vantelo/local_files"), [this, reply](QString method, QVariant arguments) {
      return reply_(this, reply, std::move(method), std::move(arguments));
    });
  }
  void fail(QString code, QString message) {
    _registry.setHandler(QStringLiteral("vantelo/local_files"),
                         [this, code, message](QString method, QVariant arguments) {
                           return throw_(this, code, message, std::move(method), std::move(arguments));
                         });
  }
  // All values are taken by copy so that they live in the coroutine frame; only the fixture is a
  // raw pointer, and it outlives the calls because each test awaits them.
  static QCoro::Task<QVariant> reply_(LocalFileBridgeTest* self, QVariant reply, QString method, QVariant arguments) {
    self->_methods << method;
    self->_arguments << arguments;
    co_return reply;
  }
  // Records the call before throwing, so a failed call still shows up in _methods and _arguments.
  static QCoro::Task<QVariant> throw_(LocalFileBridgeTest* self, QString code, QString message, QString method,
                                      QVariant arguments) {
    self->_methods << method;
    self->_arguments << arguments;
    throw PlatformException(code, message);
    // Never reached, but a co_return is what makes this function a coroutine. Without it the
    // exception would leave the handler call directly and not be carried by the task to whoever
    // awaits it.
    co_return QVariant();
  }

  ChannelRegistry _registry;
  // Declared after the registry because it is built from the registry's address; members are
  // destroyed in reverse order, so the bridge also goes first.
  LocalFileBridge _bridge{&_registry};
  QStringList _methods;
  QVariantList _arguments;
};

TEST_F(LocalFileBridgeTest, AppInfoPassesTheHostMapOn) {
  const QVariantMap info{{"version", "0.1.0"}, {"build", "7"}, {"platform", "Linux"}, {"osVersion", "Debian 12"}};
  answer(info);
  EXPECT_EQ(test::await(_bridge.appInfo()), info);
  EXPECT_EQ(_methods, QStringList{"appInfo"});
  // An invalid QVariant is how a call without arguments arrives at the handler, as opposed to an
  // empty map.
  EXPECT_FALSE(_arguments.at(0).isValid()) << "no arguments are sent";
}

// Covers both a reply with no value and one of the wrong type: a string is not converted, it
// counts as no information.
TEST_F(LocalFileBridgeTest, AppInfoWithoutAMapIsEmpty) {
  answer(QVariant());
  EXPECT_TRUE(test::await(_bridge.appInfo()).isEmpty());
  answer(QStringLiteral("1.0"));
  EXPECT_TRUE(test::await(_bridge.appInfo()).isEmpty());
}

// An empty expected value means that the reply held no usable number, which is different from zero
// bytes free.
struct SpaceCase {
  const char* name;
  QVariant reply;
  std::optional<qint64> expected;
};

class AvailableSpaceTest : public LocalFileBridgeTest, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(AvailableSpaceTest, ReadsTheIntegerUnderAvailableBytes) {
  answer(GetParam().reply);
  EXPECT_EQ(test::await(_bridge.availableSpace()), GetParam().expected);
  EXPECT_EQ(_methods, QStringList{"availableSpace"});
}

// The first value does not fit in 32 bits, while 42 is stored as a plain int, so both integer
// widths must be read. "lots" and 1.5 must give nothing: a general numeric conversion would turn
// 1.5 into a whole number.
INSTANTIATE_TEST_SUITE_P(
    Replies, AvailableSpaceTest,
    ::testing::Values(SpaceCase{"bytes", QVariantMap{{"availableBytes", qint64(123456789012)}}, qint64(123456789012)},
                      SpaceCase{"small_int", QVariantMap{{"availableBytes", 42}}, qint64(42)},
                      SpaceCase{"empty_map", QVariantMap{}, std::nullopt},
                      SpaceCase{"no_reply", QVariant(), std::nullopt},
                      SpaceCase{"not_an_integer", QVariantMap{{"availableBytes", "lots"}}, std::nullopt},
                      SpaceCase{"a_fraction", QVariantMap{{"availableBytes", 1.5}}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExportCase {
  const char* name;
  QVariant reply;
  bool expected;
};

class ExportFileTest : public LocalFileBridgeTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportFileTest, TrueOnlyWhenTheHostSaved) {
  answer(GetParam().reply);
  EXPECT_EQ(test::await(_bridge.exportFile(QStringLiteral("/home/u/tmp/a.vantelobackup"))), GetParam().expected);
  EXPECT_EQ(_methods, QStringList{"exportFile"});
  // The path travels in a map under "path", not as a bare string; the host side depends on that
  // shape.
  EXPECT_EQ(_arguments.at(0), QVariant(QVariantMap{{"path", "/home/u/tmp/a.vantelobackup"}}));
}

// A reply without a value counts as not saved, the same as an explicit false.
INSTANTIATE_TEST_SUITE_P(Replies, ExportFileTest,
                         ::testing::Values(ExportCase{"saved", true, true}, ExportCase{"cancelled", false, false},
                                           ExportCase{"nothing", QVariant(), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The host's code and its message must arrive unchanged, non-ASCII text included. ADD_FAILURE does
// not end the test, so the remaining codes are still tried after one goes wrong.
TEST_F(LocalFileBridgeTest, HostErrorsReachTheCaller) {
  for (const char* code : {"busy", "arguments", "source", "export_failed"}) {
    fail(QString::fromLatin1(code), QStringLiteral("保存备份失败，原资料保持不变"));
    try {
      test::await(_bridge.exportFile(QStringLiteral("/x")));
      ADD_FAILURE() << "no error for " << code;
    } catch (const PlatformException& error) {
      EXPECT_EQ(error.code(), QString::fromLatin1(code));
      EXPECT_EQ(error.message(), QStringLiteral("保存备份失败，原资料保持不变"));
    }
  }
  // The two calls that turn an odd reply into an empty result must still not swallow an error.
  fail(QStringLiteral("io"), QStringLiteral("disk"));
  EXPECT_THROW(test::await(_bridge.availableSpace()), PlatformException);
  EXPECT_THROW(test::await(_bridge.appInfo()), PlatformException);
}

// Two ways of having no host give the same exception: a registry in which no handler was set, and
// no registry at all.
TEST_F(LocalFileBridgeTest, NoHostIsAMissingPlugin) {
  EXPECT_THROW(test::await(_bridge.appInfo()), MissingPluginException);
  LocalFileBridge detached(nullptr);
  EXPECT_THROW(test::await(detached.exportFile(QStringLiteral("/x"))), MissingPluginException);
}

}  // namespace
}  // namespace vantelo
