#include "features/media_library/data/repositories/pack_index_text.h"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/json/json_io.h"
#include "core/logging.h"

namespace vantelo {

QList<DancePack> decodePackIndex(const QByteArray& text) {
  const Json decoded = parseJson(std::string_view(text.constData(), static_cast<size_t>(text.size())));
  if (!decoded.is_array()) throw FormatError(QStringLiteral("练习库索引格式无效"));
  QList<DancePack> packs;
  packs.reserve(static_cast<qsizetype>(decoded.size()));
  for (const Json& element : decoded) {
    packs.append(DancePack::fromJson(json::requireObject(element, "pack")));
  }
  return packs;
}

namespace {

// The packs [from, to) as the elements of the index list, comma-separated.
std::string encodePacks(const QList<DancePack>& packs, qsizetype from, qsizetype to) {
  std::string text;
  text.reserve(static_cast<std::size_t>(to - from) * 4096);
  for (qsizetype i = from; i < to; ++i) {
    if (i != from) text.push_back(',');
    appendJson(text, packs[i].toJson());
  }
  return text;
}

}  // namespace

QByteArray encodePackIndex(const QList<DancePack>& packs) {
  // The same text as the dump of one list of every pack, written one pack at a time: each
  // pack's document is released while it is still small and in the cache, instead of one large
  // document of the whole library being built, written and torn down (most of the time of a
  // persist went to allocating and freeing it). A large library is encoded in a few parts at
  // once, on threads of their own, and the parts are joined in order.
  constexpr qsizetype kPacksPerPart = 256;
  const qsizetype count = packs.size();
  const qsizetype parts = std::clamp<qsizetype>(
      std::min<qsizetype>(count / kPacksPerPart, static_cast<qsizetype>(std::thread::hardware_concurrency())), 1, 4);
  std::vector<std::string> texts(static_cast<std::size_t>(parts));
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(parts));
  const auto bounds = [&](qsizetype part) { return std::pair(count * part / parts, count * (part + 1) / parts); };
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(parts));  // no reallocation once threads run
  try {
    for (qsizetype part = 1; part < parts; ++part) {
      helpers.emplace_back([&, part] {
        try {
          const auto [from, to] = bounds(part);
          texts[static_cast<std::size_t>(part)] = encodePacks(packs, from, to);
        } catch (...) {
          errors[static_cast<std::size_t>(part)] = std::current_exception();
        }
      });
    }
  } catch (const std::system_error& error) {
    // No thread to be had: the parts not started are encoded here below.
    qCWarning(lcStorage, "Index encoding on one thread: %s", error.what());
  }
  const qsizetype started = static_cast<qsizetype>(helpers.size()) + 1;
  try {
    for (qsizetype part = 0; part < parts; ++part) {
      if (part != 0 && part < started) continue;
      const auto [from, to] = bounds(part);
      texts[static_cast<std::size_t>(part)] = encodePacks(packs, from, to);
    }
  } catch (...) {
    errors[0] = std::current_exception();
  }
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  std::size_t total = 2;
  for (const std::string& text : texts) total += text.size() + 1;
  QByteArray out;
  out.reserve(static_cast<qsizetype>(total));
  out.append('[');
  bool first = true;
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    if (!first) out.append(',');
    first = false;
    out.append(text.data(), static_cast<qsizetype>(text.size()));
  }
  out.append(']');
  return out;
}

}  // namespace vantelo
