/*
 * Looks up how a message number is presented to the host and makes the callback, putting a second
 * question when a plain abort query is answered with non-zero.
 */
#include "base/host_messages.h"

#include <algorithm>
#include <iterator>

namespace metaink::base {
namespace {

constexpr std::uint32_t kConfirmKind = 2;
constexpr std::int32_t kConfirmId = 61;
constexpr std::size_t kConfirmArguments = 10;  // 64-bit arguments, an 80-byte block

constexpr HostMessageRoute kRoutes[] = {
    {301, 1, 23, 0},  {32769, 1, 59, 2}, {32770, 1, 58, 0}, {32772, 1, 62, 0},
    {49153, 0, 0, 0}, {49154, 1, 60, 1}, {49155, 2, 9, 1},  {49156, 3, 18, 0},
};
constexpr HostMessageRoute kPlainNotice = {0, 1, 0, 0};

}  // namespace

const HostMessageRoute& host_message_route(std::uint32_t number) {
  const auto* found = std::find_if(std::begin(kRoutes), std::end(kRoutes),
                                   [&](const HostMessageRoute& r) { return r.number == number; });
  // Either way the reference is to a constant table entry, so it stays valid; the fallback's
  // number remains 0, not the number asked for.
  return found != std::end(kRoutes) ? *found : kPlainNotice;
}

std::uint32_t call_host(HostCallback callback, std::uint64_t context, std::uint32_t kind,
                        std::int32_t id, std::uint32_t a, std::uint32_t b, std::uint32_t flags,
                        void* block) {
  if (callback == nullptr) return 0;
  const std::uint32_t answer = callback(context, kind, id, a, b, flags, block);
  if (answer == 0 || kind != kHostQueryKind || id != kHostQueryId) return answer;
  // The confirmation gets its own block instead of the caller's; it lives on the stack, so it is
  // gone once this call returns.
  std::uint64_t zeros[kConfirmArguments] = {};
  return callback(context, kConfirmKind, kConfirmId, 0, 0, 0, zeros);
}

}  // namespace metaink::base
