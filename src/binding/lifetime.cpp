// Opening and closing contexts, attaching drivers, and the error-stack inquiries.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "base/host_messages.h"
#include "binding/context.h"
#include "binding/convert.h"
#include "binding/element_io.h"
#include "binding/layer.h"
#include "platform/export.h"
#include "platform/modules.h"

namespace metaink::binding {
namespace {

namespace p = metaink::platform;

constexpr std::uint32_t kCapabilityDefault0 = 200;
constexpr std::size_t kCapabilityOverlay = 75;
constexpr std::uint32_t kCapabilityOverlayDefault = 0xE000003E;
// Entries preset to all ones before the driver is opened. The driver gets the same table in its
// open block and may overwrite them.
constexpr std::size_t kNativeEverywhere[] = {1,  2,  3,  4,  9,  10, 11, 12, 13, 14, 15, 16, 17, 23,
                                             27, 28, 29, 32, 33, 36, 37, 40, 41, 44, 45, 51, 58};
constexpr std::uint32_t kAllStates = 0xFFFFFFFFu;
// Compared with the upper 16 bits of the driver's version; from this value on the driver is driven
// through 32-bit records.
constexpr std::uint16_t kHighVersionLong = 0x200;
constexpr std::size_t kMaxFileName = 264;
constexpr const char* kDriverEntryName = "dd_entry";

// The joined path: directory, a backslash unless it ends in one or a colon, and the file name.
// False (buffer unchanged) when it does not fit.
bool join_path(char (&out)[kPathSize], const char* directory, const char* file) {
  // The path is built in a zeroed local buffer and copied out whole at the end. That keeps `out`
  // untouched on failure and leaves the result terminated.
  char joined[kPathSize] = {};
  std::size_t size = directory ? strnlen(directory, kPathSize) : 0;
  // No terminator within kPathSize characters means the directory cannot fit.
  if (size >= kPathSize) return false;
  if (size > 0) {
    std::memcpy(joined, directory, size);
    const char last = joined[size - 1];
    // "C:" and "x" join to "C:x", while "C:\d" and "x" join to "C:\d\x". A directory of kPathSize
    // - 1 characters still has room for the backslash, but is then refused by the next length
    // check.
    if (last != '\\' && last != ':') joined[size++] = '\\';
  }
  const std::size_t name = file ? strnlen(file, kMaxFileName + 1) : 0;
  // The test is >= so that one byte stays free for the terminator.
  if (size + name >= kPathSize) return false;
  if (name) std::memcpy(joined + size, file, name);
  std::memcpy(out, joined, kPathSize);
  return true;
}

// Replaces the table of an earlier attachment with a fresh one holding the defaults. Pointers
// taken from the old table are dead after this call.
bool reset_capabilities(Context& c) {
  if (c.capability_handle) p::global_free(c.capability_handle);
  // Cleared before the allocation, so that a failure leaves null and not a pointer into freed
  // memory.
  c.capabilities = nullptr;
  c.capability_handle = p::global_alloc(DRIVER_CAPABILITY_COUNT * sizeof(std::uint32_t));
  if (c.capability_handle == 0) return false;
  c.capabilities = static_cast<std::uint32_t*>(p::global_lock(c.capability_handle));
  c.capabilities[0] = kCapabilityDefault0;
  for (std::size_t entry : kNativeEverywhere) c.capabilities[entry] = kAllStates;
  c.capabilities[kCapabilityOverlay] = kCapabilityOverlayDefault;
  std::memset(c.capability_flags, 1, sizeof c.capability_flags);
  return true;
}

void free_capabilities(Context& c) {
  if (c.capability_handle) p::global_free(c.capability_handle);
  c.capability_handle = 0;
  c.capabilities = nullptr;
}

// Forgets the driver without telling it; close_driver does that first. The entries are cleared
// before the library is closed because they may point into its code. The protocol, the driver
// handle and the capability table are left as they are.
void detach(Context& c) {
  c.short_entry = nullptr;
  c.long_entry = nullptr;
  if (c.library) p::library_close(c.library);
  c.library = nullptr;
  c.current_code = 0;
  c.host_context = 0;
  c.host_callback = nullptr;
  c.layer_fronted = false;
}

// On the long entry when the host gave one, else on the short entry.
std::uint32_t ask_version(std::uint64_t handle, DriverShortEntry short_entry,
                          DriverLongEntry long_entry) {
  // A driver that writes nothing is taken to report version 0, since the return value of the entry
  // is not looked at.
  std::uint32_t version = 0;
  if (long_entry)
    long_entry(handle, DRIVER_OP_VERSION, &version, sizeof version);
  else if (short_entry)
    short_entry(DRIVER_OP_VERSION, &version, sizeof version);
  return version;
}

// The protocol, the slot functions and the cursor must change together. The cursor is set last
// because the header it skips depends on the protocol just stored.
void use_protocol(Context& c, Protocol protocol) {
  c.protocol = protocol;
  if (protocol == Protocol::k32)
    install_slots32(c);
  else
    install_slots16(c);
  c.cursor = header_size(c);
}

}  // namespace

// Closes by exactly one route. With flag 0 a fronted layer is ended through its own `term`, and
// the driver's entry is not called from here; any other flag goes straight to the driver. With
// nothing attached the status is 0, so a second call does no harm.
std::uint16_t close_driver(Context& c, std::uint16_t flag) {
  std::uint16_t status = 0;
  if (flag == 0 && c.layer_fronted && layer_services().term) {
    status = layer_services().term(0);
  } else if (c.protocol == Protocol::k32 && c.long_entry) {
    status = static_cast<std::uint16_t>(c.long_entry(c.driver_handle, DRIVER_OP_CLOSE, nullptr, 0));
  } else if (c.protocol == Protocol::k16 && c.short_entry) {
    status = static_cast<std::uint16_t>(c.short_entry(DRIVER_OP_CLOSE, nullptr, 0));
  }
  // Must come after the close call, which still needs the entry and the loaded library.
  detach(c);
  return status;
}

}  // namespace metaink::binding

using namespace metaink::binding;
namespace element = metaink::element;

METAINK_EXPORT BindingContext* C_OpenCGI(void) {
  Context* c = create_context();
  if (c == nullptr) return nullptr;
  // A context is handed out only with its record buffer in place; otherwise it is destroyed and
  // the caller gets null.
  if (!allocate_record(*c, kRecordBufferSize)) {
    destroy_context(*c);
    return nullptr;
  }
  return c;
}

METAINK_EXPORT uint16_t C_CloseCGI(BindingContext* ctx) {
  if (ctx) destroy_context(*ctx);
  return 0;
}

// Attaches a driver in stages: fresh capabilities, choice of an entry, version, protocol, and last
// the open call. Nothing is stored in the entry fields before the protocol is known to have an
// entry. If the open call itself fails, the driver stays attached and C_Term detaches it.
METAINK_EXPORT uint16_t C_Init(BindingContext* ctx, const char* output_name,
                               const char* driver_name, uint16_t mode, uint64_t handle,
                               HostRecord* host) {
  if (ctx == nullptr) return kErrorNoDriver;
  Context& c = *ctx;
  if (!reset_capabilities(c)) return kErrorMemory;
  // An empty record stands in for a missing host, so the reads below need no null checks.
  const HostRecord none{};
  const HostRecord& record = host ? *host : none;
  c.host_context = record.callback_context;
  c.host_callback = record.callback;
  DriverShortEntry short_entry = nullptr;
  DriverLongEntry long_entry = nullptr;
  // The record's kind decides which entry is read; an entry filled in under another kind is
  // ignored. A nested import uses the embedded kind and so arrives with the outer context's long
  // entry.
  if (record.kind == HOST_KIND_SHORT_ENTRY || record.kind == HOST_KIND_SHORT_ENTRY_ALT)
    short_entry = record.short_entry;
  if (record.kind == HOST_KIND_LONG_ENTRY || record.kind == HOST_KIND_EMBEDDED)
    long_entry = record.long_entry;

  std::uint16_t result = kErrorNoDriver;
  void* library = nullptr;
  // Runs once. A `break` leaves for the cleanup below with kErrorNoDriver still in `result`.
  do {
    if (!join_path(c.path, c.driver_directory, driver_name)) break;
    // A path means a driver file. Its short entry replaces one given by the host, while a long
    // entry from the host is kept.
    if (c.path[0] != 0) {
      library = p::library_open(c.path);
      if (library == nullptr) break;
      short_entry =
          reinterpret_cast<DriverShortEntry>(p::library_symbol(library, kDriverEntryName));
      if (short_entry == nullptr && long_entry == nullptr) break;
    } else if (short_entry == nullptr && long_entry == nullptr) {
      // The library's own driver is used only when there is neither a path nor an entry from the
      // host.
      short_entry = builtin_driver();
    }
    if (short_entry == nullptr && long_entry == nullptr) break;
    const std::uint32_t version = ask_version(c.driver_handle, short_entry, long_entry);
    Protocol protocol = c.protocol;
    // A version above the limit, compared as signed numbers, says nothing about the protocol, and
    // the context keeps the one it has.
    if (static_cast<std::int32_t>(version) <= static_cast<std::int32_t>(DRIVER_VERSION_LONG_LAST)) {
      // Version 0x02000000 has the upper half 0x200 and gives 32-bit records; 0x01FFFFFF has 0x1FF
      // and gives 16-bit ones.
      protocol = (version >> 16) >= kHighVersionLong ? Protocol::k32 : Protocol::k16;
    }
    // A 32-bit driver found through its short entry is asked for the long one. If it writes
    // nothing, `fetched` stays null and the next check gives up.
    if (protocol == Protocol::k32 && long_entry == nullptr && short_entry != nullptr) {
      void* fetched = nullptr;
      short_entry(DRIVER_OP_LONG_ENTRY, &fetched, sizeof fetched);
      long_entry = reinterpret_cast<DriverLongEntry>(fetched);
    }
    // A protocol whose entry is missing cannot carry a single element.
    if ((protocol == Protocol::k32 && long_entry == nullptr) ||
        (protocol == Protocol::k16 && short_entry == nullptr))
      break;

    c.long_entry = long_entry;
    c.short_entry = short_entry;
    // The earlier library goes only now, when the context's entries no longer point into it.
    if (c.library && c.library != library) p::library_close(c.library);
    c.library = library;
    // The context owns the library from here on; clearing the local keeps the cleanup after the
    // loop from closing it.
    library = nullptr;
    c.driver_handle = handle;
    // The version chooses the protocol both ways: a context once driven through 32-bit records
    // goes back to 16-bit ones for an older driver.
    if (protocol != c.protocol) use_protocol(c, protocol);

    DriverOpenBlock block{};
    block.module = p::module_handle();
    block.context = &c;
    block.output_name = output_name;
    block.driver_name = driver_name;
    block.driver_directory = c.driver_directory;
    block.third_path = c.third_path;
    block.driver_path = c.path;
    block.second_path = c.second_path;
    block.reply_size = c.record_size;
    block.text_size = c.text_size;
    block.driver_handle = handle;
    block.host = host;
    block.capabilities = c.capabilities;
    block.capability_flags = c.capability_flags;
    // Mode 0 puts the layer in front and leaves attaching the real driver to it. Only a successful
    // start is marked, so that close_driver does not end a layer that never began.
    if (mode == 0 && layer_services().init) {
      result = layer_services().init(block);
      c.layer_fronted = result == 0;
    } else if (c.protocol == Protocol::k32) {
      result =
          static_cast<std::uint16_t>(c.long_entry(handle, DRIVER_OP_OPEN, &block, sizeof block));
    } else {
      result = static_cast<std::uint16_t>(c.short_entry(DRIVER_OP_OPEN, &block, sizeof block));
    }
    // A 32-bit driver may put a handle of its own in the block. It is passed back with the later
    // close call.
    if (c.protocol == Protocol::k32) c.driver_handle = block.driver_handle;
  } while (false);
  if (library) p::library_close(library);
  // Done on failure as well, once the capability table has been renewed.
  std::memset(c.sent, 0, sizeof c.sent);
  return result;
}

// The driver is closed before the capability table is freed, because it was given a pointer to
// that table at open. The context itself survives and can go through C_Init again.
METAINK_EXPORT uint16_t C_Term(BindingContext* ctx) {
  if (ctx == nullptr) return 0;
  const std::uint16_t status = close_driver(*ctx, 0);
  free_capabilities(*ctx);
  // Detached, the context is as new: the next driver's version chooses its protocol afresh.
  if (ctx->protocol != Protocol::k16) use_protocol(*ctx, Protocol::k16);
  return status;
}

METAINK_EXPORT uint16_t C_OpenDevice(BindingContext* ctx, const char* name) {
  return send(ctx, element::kBeginMetafile, text(name));
}

METAINK_EXPORT uint16_t C_CloseDevice(BindingContext* ctx) {
  return send(ctx, element::kEndMetafile);
}

// This is the context's own table and not a copy, so it must not be used after C_CloseCGI.
METAINK_EXPORT void** C_GetGDSFAddr(BindingContext* ctx) { return ctx ? ctx->functions : nullptr; }

METAINK_EXPORT uint16_t C_InterpItem(BindingContext* ctx, const void* header, const void* data) {
  (void)header;
  (void)data;
  (void)ctx;
  return 0;
}

// Returns the number of characters copied, without the terminator. A longer value is cut: with
// size 4, "12345" gives "123" and 3. The fallback is used only when the key is not found, not when
// its value is empty.
METAINK_EXPORT uint32_t C_InqCGIDefault(const char* section, const char* key, const char* fallback,
                                        char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  // Terminated before anything that can run out of memory, so that the early return still leaves
  // an empty string.
  buffer[0] = 0;
  try {
    // The library's own INI lies beside its file, under the name its profile has everywhere.
    std::string path = p::module_file_name();
    // Either kind of slash ends the directory. With none, the path is the bare profile name.
    const auto slash = path.find_last_of("/\\");
    path.resize(slash == std::string::npos ? 0 : slash + 1);
    path += p::module_profile_name();
    const auto found = p::ini_read(path, section ? section : "", key ? key : "");
    const std::string value = found ? *found : std::string(fallback ? fallback : "");
    const std::size_t copied = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), copied);
    buffer[copied] = 0;
    return static_cast<uint32_t>(copied);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

METAINK_EXPORT uint16_t C_Setup(BindingContext* ctx, uint16_t value, const char* text_value) {
  send(ctx, element::kSetup, word(value), text(text_value));
  return 0;
}

// Stores the three directories with a closing separator: "C:\drv" becomes "C:\drv\", and null
// becomes an empty string. C_Init reads them, so they must be set before it. The returned pointer
// leads into the context and lives as long as it does.
METAINK_EXPORT const char* _cspaths(BindingContext* ctx, const char* driver_directory,
                                    const char* second, const char* third) {
  if (ctx == nullptr) return nullptr;
  // A directory that does not fit is not stored.
  const auto store_dir = [](char(&out)[kPathSize], const char* directory) {
    char joined[kPathSize] = {};
    // Joining with an empty file name only adds the separator. On failure the old directory is
    // emptied and not kept.
    if (join_path(joined, directory, ""))
      std::memcpy(out, joined, kPathSize);
    else
      out[0] = 0;
  };
  store_dir(ctx->driver_directory, driver_directory);
  store_dir(ctx->second_path, second);
  store_dir(ctx->third_path, third);
  return ctx->third_path;
}

// Returns 0 when no host is listening, which is also the case after a driver has been detached.
METAINK_EXPORT uint32_t _cmessage(BindingContext* ctx, uint32_t code, void* argument) {
  if (ctx == nullptr || ctx->host_callback == nullptr) return 0;
  // Through the same call as the driver's messages, so that an abort query is confirmed.
  const metaink::base::HostMessageRoute& route = metaink::base::host_message_route(code);
  return metaink::base::call_host(ctx->host_callback, ctx->host_context, route.kind, route.id, 0, 0,
                                  route.flags, argument);
}

METAINK_EXPORT uint16_t CTile(BindingContext* ctx) {
  (void)ctx;
  return 0;
}

// Each output pointer may be null. The status is that of the sending, not of the reply.
METAINK_EXPORT uint16_t CInqErrorStack(BindingContext* ctx, int32_t* count_out, uint32_t* top,
                                       int32_t* overflow) {
  if (!usable(ctx)) return kErrorNoDriver;
  Context& c = *ctx;
  const std::uint16_t status = send(ctx, element::kInquireErrorStack);
  c.slots.begin_reply(c, element::kInquireErrorStack);
  std::int32_t values[4] = {};
  c.slots.get_ints(c, 4, values);
  c.slots.end_reply(c);
  if (count_out) *count_out = values[0];
  // The second value goes to the upper half and the third to the lower: 5 and 1054 give
  // 0x0005041E.
  if (top) *top = (static_cast<std::uint32_t>(values[1] & 0xFFFF) << 16) | (values[2] & 0xFFFF);
  if (overflow) *overflow = values[3];
  return status;
}

// Gathers up to n errors, the binding's own before the driver's. Only the 16-bit protocol asks the
// driver; with 32-bit records the own error is all there is.
METAINK_EXPORT void CPopErrorStack(BindingContext* ctx, int32_t n, int32_t* count_out,
                                   uint32_t* entries) {
  if (count_out) *count_out = 0;
  if (ctx == nullptr) return;
  Context& c = *ctx;
  std::int32_t given = 0;
  // The binding's own first error comes first.
  if (c.first_error != 0 && n > 0 && entries) {
    entries[given++] = c.first_error | (static_cast<std::uint32_t>(c.current_code) << 16);
  }
  // Remembered before the error is cleared in the next step.
  const bool had_own = c.first_error != 0;
  c.first_error = 0;
  // Through the layer the front's error is the output's, which must not come back.
  if (c.layer_fronted && layer_services().clear_output_error) layer_services().clear_output_error();
  if (c.protocol == Protocol::k16 && usable(ctx)) {
    // A slot already taken by the own error is not asked for again: with n = 3 the driver is asked
    // for 2.
    const std::int32_t wanted = n - given;
    send(ctx, element::kPopErrorStack, integer(wanted));
    c.slots.begin_reply(c, element::kPopErrorStack);
    std::int32_t driver_count = 0;
    c.slots.get_ints(c, 1, &driver_count);
    // Restores the sign at the width of the context's integers: with 8 bits 0xFF becomes -1, and
    // the loop does not run.
    driver_count = c.precision.integer == 8 ? static_cast<std::int8_t>(driver_count & 0xFF)
                                            : static_cast<std::int16_t>(driver_count & 0xFFFF);
    // Bounded by n as well, so a driver that reports more than was asked cannot write past the
    // caller's array.
    for (std::int32_t i = 0; i < driver_count && given < n; ++i) {
      std::int32_t pair[2] = {};
      c.slots.get_ints(c, 2, pair);
      // Without an array the pairs are still read and counted.
      if (entries)
        entries[given] = (static_cast<std::uint32_t>(pair[0] & 0xFFFF) << 16) | (pair[1] & 0xFFFF);
      ++given;
    }
    c.slots.end_reply(c);
  } else if (!had_own) {
    given = 0;
  }
  if (count_out) store_integer(c.precision.integer, count_out, given);
}

METAINK_EXPORT uint16_t CEmptyErrorStack(BindingContext* ctx) {
  return send(ctx, element::kEmptyErrorStack);
}
