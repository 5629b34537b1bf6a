/*
 * Turns channel messages into engine calls and engine failures into channel errors. A call must
 * carry a map with an owner before its method name is looked at. In activate and schedule, a
 * missing engine, a malformed field and an engine error all end in outputError, so the caller sees
 * one error code for them. The handler holds the engine through a QPointer, so a call after the
 * engine's deletion finds null instead of a dangling pointer.
 */
#include "beat_cues/beat_cue_bridge.h"

#include "beat_cues/beat_cue_engine.h"
#include "beat_cues/port_audio_output.h"
#include "core/channel/channel_registry.h"
#include "core/errors.h"

#include <QCoreApplication>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace vantelo::host {

namespace {

const QString kChannel = QStringLiteral("vantelo/beat_cues");

// Doubles and booleans are refused, so a revision of 3.7 or true is an error instead of being
// converted by toLongLong.
bool isInteger(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

bool isNumber(const QVariant& v) {
  return isInteger(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// A field of the wrong shape: answered like every other failure of the engine.
struct BadField {};

// All or nothing: one malformed item rejects the batch before the engine sees any click. A missing
// key yields an invalid QVariant, which fails the type checks too. Ranges are left to schedule.
std::vector<BeatCueClick> readEvents(const QVariant& value) {
  if (value.typeId() != QMetaType::QVariantList) throw BadField{};
  std::vector<BeatCueClick> events;
  for (const QVariant& item : value.toList()) {
    if (item.typeId() != QMetaType::QVariantMap) throw BadField{};
    const QVariantMap map = item.toMap();
    const QVariant index = map.value(QStringLiteral("index"));
    const QVariant delay = map.value(QStringLiteral("delayMs"));
    const QVariant accent = map.value(QStringLiteral("accent"));
    if (!isInteger(index) || !isNumber(delay) || accent.typeId() != QMetaType::Bool) throw BadField{};
    events.push_back({index.toLongLong(), delay.toDouble(), accent.toBool()});
  }
  return events;
}

[[noreturn]] void outputError(BeatCueEngine* engine, const QString& owner) {
  // Whatever was scheduled for this owner is withdrawn before the error is answered.
  if (engine) engine->stop(owner);
  throw PlatformException(QStringLiteral("beat_cue_output"), QStringLiteral("节拍声音暂不可用"));
}

QCoro::Task<QVariant> handleCall(QPointer<BeatCueEngine> engine, QString method, QVariant arguments) {
  const QVariantMap args = arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap();
  const QVariant ownerValue = args.value(QStringLiteral("owner"));
  const QString owner = ownerValue.typeId() == QMetaType::QString ? ownerValue.toString() : QString();
  // Checked ahead of the method, so even an unknown method gets this error when the owner is
  // missing.
  if (arguments.typeId() != QMetaType::QVariantMap || owner.isEmpty()) {
    throw PlatformException(QStringLiteral("arguments"), QStringLiteral("缺少节拍输出标识"));
  }
  if (method == QLatin1String("activate")) {
    try {
      if (!engine) throw BadField{};
      engine->activate(owner);
    } catch (const BeatCueError&) {
      outputError(engine, owner);
    } catch (const BadField&) {
      outputError(engine, owner);
    }
    co_return QVariant();
  }
  if (method == QLatin1String("schedule")) {
    try {
      if (!engine) throw BadField{};
      const QVariant revision = args.value(QStringLiteral("revision"));
      if (!isInteger(revision)) throw BadField{};
      const std::vector<BeatCueClick> events = readEvents(args.value(QStringLiteral("events")));
      // May throw after placing some clicks of the batch; outputError then withdraws those through
      // stop.
      engine->schedule(owner, revision.toLongLong(), events);
    } catch (const BeatCueError&) {
      outputError(engine, owner);
    } catch (const BadField&) {
      outputError(engine, owner);
    }
    co_return QVariant();
  }
  if (method == QLatin1String("stop")) {
    // Without an engine nothing can be scheduled, so stop succeeds quietly.
    if (engine) engine->stop(owner);
    co_return QVariant();
  }
  if (method == QLatin1String("status")) {
    if (!engine) outputError(engine, owner);
    co_return engine->status(owner);
  }
  throwNotImplemented(kChannel, method);
}

}  // namespace

void registerBeatCueBridge(ChannelRegistry& registry, BeatCueEngine* engine) {
  QPointer<BeatCueEngine> guarded(engine);
  registry.setHandler(kChannel, [guarded](QString method, QVariant arguments) {
    return handleCall(guarded, std::move(method), std::move(arguments));
  });
}

void registerBeatCueBridge(ChannelRegistry& registry) {
  PortAudioOutput::quietAlsa();
  // The factory runs on the first activate, so no device is opened here. The application object
  // must already exist, or the engine gets no parent to delete it.
  auto* engine = new BeatCueEngine([] { return std::make_unique<PortAudioOutput>(); }, QCoreApplication::instance());
  registerBeatCueBridge(registry, engine);
}

}  // namespace vantelo::host
