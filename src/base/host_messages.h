// How a message number reaches the host, shared by the binding's `_cmessage` and the driver:
// the callback's kind (severity), message id and flags for each number, and the call that
// confirms a positive abort query before it counts.
#pragma once

#include <cstdint>

#include "metaink/driver.h"

namespace metaink::base {

// The plain abort query: "does the host want the import cancelled?"
inline constexpr std::uint32_t kHostQueryKind = 0;
inline constexpr std::int32_t kHostQueryId = 0;

struct HostMessageRoute {
  std::uint32_t number;
  std::uint32_t kind;
  std::int32_t id;
  std::uint32_t flags;
};

// The route of message `number`; a number of no route is a plain notice (kind 1, id 0).
const HostMessageRoute& host_message_route(std::uint32_t number);

// Calls `callback` (0 when it is null). A non-zero answer to the plain abort query (kind 0,
// id 0) is asked again as a confirmation (kind 2, id 61, a zeroed 80-byte block), whose answer
// decides: a host that answers 0 to the confirmation does not cancel.
std::uint32_t call_host(HostCallback callback, std::uint64_t context, std::uint32_t kind,
                        std::int32_t id, std::uint32_t a, std::uint32_t b, std::uint32_t flags,
                        void* block);

}  // namespace metaink::base
