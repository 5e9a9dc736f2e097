// The host callback protocol, the message exports and the message boxes of the driver.
#include "driver/messages.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "base/host_messages.h"
#include "driver/d_setup/setup_record.h"
#include "driver/errors.h"
#include "driver/state.h"
#include "element/reader.h"
#include "metaink/setup.h"
#include "platform/export.h"
#include "platform/platform.h"
#include "platform/resources.h"

namespace metaink::driver {
namespace {

namespace p = metaink::platform;

struct Notice {
  std::uint32_t kind;
  std::int32_t id;
  std::uint32_t a;
};

// Indexed by the value of HostNotice, so the rows must stay in the order of its enumerators.
constexpr Notice kNotices[] = {
    {0, -2, 100},  // kDriverOpened
    {0, -7, 0},    // kBeforeNestedImport
    {0, -8, 0},    // kAfterNestedImport
};

constexpr std::size_t kMessageLength = 255;  // characters of a message box's text
constexpr std::string_view kExtraSeparator = "\n\n";
constexpr std::string_view kSetupMessageCaption = "d_setup";
constexpr std::uint32_t kPlainOkStyle = 0;
constexpr std::uint64_t kLowestAddress = 0x10000;

// Appends the text of `extra` to `out` until `out` holds `limit` characters.
void append_extra(std::string& out, std::uint64_t extra, std::size_t limit) {
  // Stops at a zero byte, after `most` bytes or when `out` is full. The count is tested before the
  // byte is read, so a block without a final zero is not read past its size.
  const auto append = [&](const char* text, std::size_t most) {
    for (std::size_t i = 0; i < most && out.size() < limit && text[i] != 0; ++i) out += text[i];
  };
  // `extra` is either a global memory handle or the address of a text. The handle is tried first,
  // because its block must be locked to reach the text and also tells its size.
  if (p::global_is_live(extra)) {
    const auto* text = static_cast<const char*>(p::global_lock(extra));
    if (text != nullptr) append(text, p::global_size(extra));
    p::global_unlock(extra);
    return;
  }
  // No text lies in the first 64 KB of an address space: such a value is a handle that is gone.
  if (extra < kLowestAddress) return;
  // An address comes without a size, so its text has to end in a zero byte unless it fills the
  // room left in `out`.
  append(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(extra)), limit);
}

}  // namespace

std::uint32_t host_callback(HostCallback callback, std::uint64_t context, std::uint32_t kind,
                            std::int32_t id, std::uint32_t a, std::uint32_t b, std::uint32_t flags,
                            void* block) {
  return base::call_host(callback, context, kind, id, a, b, flags, block);
}

// The host's answer is dropped, so a notice cannot cancel anything, unlike host_wants_cancel and
// send_message.
void notify_host(const HostRecord* host, HostNotice notice) {
  if (host == nullptr) return;
  const Notice& n = kNotices[static_cast<std::size_t>(notice)];
  host_callback(host->callback, host->callback_context, n.kind, n.id, n.a, 0, 0, nullptr);
}

bool host_wants_cancel(const HostRecord* host) {
  if (host == nullptr) return false;
  return host_callback(host->callback, host->callback_context, base::kHostQueryKind,
                       base::kHostQueryId, 0, 0, 0, nullptr) != 0;
}

std::uint32_t send_message(const HostRecord* host, std::uint32_t number,
                           const std::uint64_t (&arguments)[kMessageArguments]) {
  if (host == nullptr) return 0;
  const base::HostMessageRoute& route = base::host_message_route(number);
  // The callback takes a pointer that it may write through, so it gets a copy and the caller's
  // arguments stay as they were.
  std::uint64_t block[kMessageArguments];
  std::copy(std::begin(arguments), std::end(arguments), std::begin(block));
  const std::uint32_t answer = host_callback(host->callback, host->callback_context, route.kind,
                                             route.id, 0, 0, route.flags, block);
  // Any non-zero answer becomes kCancelled; the host's own value does not reach the caller.
  return answer != 0 ? kCancelled : 0;
}

std::string message_text(std::uint64_t module, std::int32_t number, std::uint64_t extra) {
  std::string text = p::numbered_message(module, number);
  if (text.size() > kMessageLength) text.resize(kMessageLength);
  if (extra != 0) {
    text += kExtraSeparator;
    // The separator counts towards the limit. After a text of 100 characters 153 are left for
    // `extra`; after one of 254 a single line break fits and nothing of `extra`.
    if (text.size() > kMessageLength) text.resize(kMessageLength);
    append_extra(text, extra, kMessageLength);
  }
  return text;
}

void show_setup_message(std::span<const std::uint8_t> record) {
  auto in = element::RecordReader::open(record, element::Protocol::k32);
  in.word();  // the value that C_Setup sends with its text
  std::string_view text = in.string();
  // Without a zero byte `find` gives npos, and the size or the limit decides: 300 characters are
  // cut to 255.
  text = text.substr(0, std::min({text.find('\0'), text.size(), kMessageLength}));
  p::message_box(std::string(text), std::string(kSetupMessageCaption), kPlainOkStyle);
}

}  // namespace metaink::driver

namespace d = metaink::driver;

// Gathers the ten single arguments into the array that send_message passes on. The result is 0
// without an open driver or a host, just as when the host lets the work go on.
METAINK_EXPORT uint32_t message(uint32_t number, uint64_t a0, uint64_t a1, uint64_t a2, uint64_t a3,
                                uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7, uint64_t a8,
                                uint64_t a9) {
  const d::Driver* open = d::open_driver();
  if (open == nullptr) return 0;
  const uint64_t arguments[d::kMessageArguments] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9};
  return d::send_message(open->state.host, number, arguments);
}

METAINK_EXPORT uint32_t escape(void) {
  d::Driver* open = d::open_driver();
  if (open == nullptr || !d::host_wants_cancel(open->state.host)) return 0;
  // The cancel is kept in the driver's errors as well as returned to the caller.
  d::push_error(open->state.errors, d::DriverError::kCancelled);
  return d::kCancelled;
}

METAINK_EXPORT int32_t ResourceMessageBox(uint64_t module, int32_t number, uint64_t extra,
                                          const char* caption, uint16_t style) {
  // Numbers 0 and -1 show no box and give 0, the same result as when memory runs out below.
  if (number == 0 || number == -1) return 0;
  try {
    return metaink::platform::message_box(d::message_text(module, number, extra),
                                          caption != nullptr ? caption : "", style);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

METAINK_EXPORT int32_t AltFontsAvailable(void) { return 0; }
