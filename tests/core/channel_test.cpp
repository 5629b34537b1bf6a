/*
 * Checks that a call on a named channel reaches the handler registered under that name, that what
 * the handler returns or throws comes out at the awaiting caller, and how error objects read as
 * text. Each channel test builds its own registry and passes the channel a pointer to it, so no
 * handler carries over.
 */
#include "core/channel/channel_registry.h"
#include "core/channel/method_channel.h"
#include "core/errors.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace vantelo;

namespace {
// Parameters are taken by value, so the coroutine frame owns them. A throw in the body is kept in
// the task and rethrown on await.
QCoro::Task<QVariant> echoHandler(QString method, QVariant args) {
  if (method == QStringLiteral("echo")) co_return args;
  if (method == QStringLiteral("fail")) throw PlatformException(QStringLiteral("bad_args"), QStringLiteral("参数无效"));
  throwNotImplemented(QStringLiteral("vantelo/test"), method);
}
}  // namespace

TEST(Channel, CallsTheRegisteredHandler) {
  ChannelRegistry registry;
  registry.setHandler(QStringLiteral("vantelo/test"), echoHandler);
  MethodChannel channel(QStringLiteral("vantelo/test"), &registry);
  QVariantMap args{{QStringLiteral("a"), 1}};
  EXPECT_EQ(test::await(channel.invokeMethod(QStringLiteral("echo"), args)).toMap(), args);
}

TEST(Channel, ErrorRepliesAndMissingHandlers) {
  ChannelRegistry registry;
  registry.setHandler(QStringLiteral("vantelo/test"), echoHandler);
  MethodChannel channel(QStringLiteral("vantelo/test"), &registry);
  try {
    test::await(channel.invokeMethod(QStringLiteral("fail")));
    FAIL();
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.code(), QStringLiteral("bad_args"));
    EXPECT_EQ(e.message(), QStringLiteral("参数无效"));
  }
  // The handler exists but rejects "other"; the caller sees the same exception type as for a
  // channel without a handler.
  EXPECT_THROW(test::await(channel.invokeMethod(QStringLiteral("other"))), MissingPluginException);
  MethodChannel none(QStringLiteral("vantelo/none"), &registry);
  EXPECT_THROW(test::await(none.invokeMethod(QStringLiteral("echo"))), MissingPluginException);
  // Setting an empty handler unregisters the name.
  registry.setHandler(QStringLiteral("vantelo/test"), {});
  EXPECT_FALSE(registry.hasHandler(QStringLiteral("vantelo/test")));
}

TEST(Errors, TextForms) {
  EXPECT_EQ(StateError(QStringLiteral("找不到舞段：p")).text(), QStringLiteral("Bad state: 找不到舞段：p"));
  // The constructor takes the message first, yet the text puts the argument's name first.
  EXPECT_EQ(ArgumentError(QStringLiteral("must be finite and positive"), QStringLiteral("scale")).text(),
            QStringLiteral("Invalid argument (scale): must be finite and positive"));
  EXPECT_EQ(errorText(std::make_exception_ptr(StateError(QStringLiteral("x")))), QStringLiteral("Bad state: x"));
}
