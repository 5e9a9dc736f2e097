/*
 * Stands in for a driver: calls through the 32-bit and the 16-bit entry meet in one dispatcher,
 * which logs the operation and answers from the settings of the current recorder. The entries get
 * no pointer to a recorder, so they find it through one process-wide slot. Replacing that recorder
 * destroys the old one, and references to it end there. Attached follows the needed order: fresh
 * recorder, version, HostRecord, then the context that is opened on them.
 */
#include "support/recording_driver.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace metaink::test {
namespace {

std::unique_ptr<RecordingDriver>& current() {
  static std::unique_ptr<RecordingDriver> driver = std::make_unique<RecordingDriver>();
  return driver;
}

std::uint32_t handle(RecordingDriver& d, std::int16_t operation, void* block, std::uint32_t size,
                     element::Protocol protocol);

std::uint32_t long_entry(std::uint64_t driver, std::int16_t operation, void* block,
                         std::uint32_t size) {
  recorder().handles.push_back(driver);
  return handle(recorder(), operation, block, size, element::Protocol::k32);
}

std::uint32_t short_entry(std::int16_t operation, void* block, std::uint32_t size) {
  return handle(recorder(), operation, block, size, element::Protocol::k16);
}

std::uint32_t handle(RecordingDriver& d, std::int16_t operation, void* block, std::uint32_t size,
                     element::Protocol protocol) {
  d.operations.push_back(operation);
  switch (operation) {
    // The binding asks for the long entry by operation, and the block receives the function
    // pointer itself, copied as bytes.
    case DRIVER_OP_LONG_ENTRY: {
      DriverLongEntry entry = long_entry;
      std::memcpy(block, &entry, sizeof entry);
      return 0;
    }
    case DRIVER_OP_VERSION:
      std::memcpy(block, &d.version, sizeof d.version);
      return 0;
    case DRIVER_OP_OPEN: {
      auto* open = static_cast<DriverOpenBlock*>(block);
      // Copied before the answers go in, so `opened` shows the block as the binding filled it.
      d.opened = *open;
      if (d.fills_capabilities && open->capabilities)
        std::copy(d.capabilities.begin(), d.capabilities.end(), open->capabilities);
      open->driver_handle = d.instance;
      return d.open_status;
    }
    case DRIVER_OP_ELEMENT: {
      auto* bytes = static_cast<std::uint8_t*>(block);
      // The record is copied first, because a 32-bit reply then overwrites the same block. A
      // 16-bit reply waits for DRIVER_OP_REPLY, which finds it by `last_code`.
      d.elements.push_back({protocol, std::vector<std::uint8_t>(bytes, bytes + size)});
      d.last_code = d.elements.back().code();
      const auto reply = d.replies.find(d.last_code);
      if (protocol == element::Protocol::k32 && reply != d.replies.end())
        std::memcpy(bytes, reply->second.data(),
                    std::min<std::size_t>(reply->second.size(), size + 8));
      const auto refused = d.status_of.find(d.last_code);
      return refused != d.status_of.end() ? refused->second : d.element_status;
    }
    case DRIVER_OP_REPLY: {
      const auto reply = d.replies.find(d.last_code);
      if (reply == d.replies.end()) return 0;
      // This operation returns a byte count, not a status: a 10-byte reply to a 4-byte block
      // copies 4 and returns 4.
      const std::size_t n = std::min<std::size_t>(reply->second.size(), size);
      std::memcpy(block, reply->second.data(), n);
      return static_cast<std::uint32_t>(n);
    }
    default:
      return 0;
  }
}

}  // namespace

RecordingDriver& recorder() { return *current(); }

RecordingDriver& fresh_recorder() {
  current() = std::make_unique<RecordingDriver>();
  return *current();
}

// Reads no member: the entries report to whichever recorder is current when they are called.
HostRecord RecordingDriver::host(bool long_protocol) {
  HostRecord record{};
  if (long_protocol) {
    record.kind = HOST_KIND_LONG_ENTRY;
    record.long_entry = long_entry;
  } else {
    record.kind = HOST_KIND_SHORT_ENTRY;
    record.short_entry = short_entry;
  }
  return record;
}

std::vector<element::Code> RecordingDriver::codes() const {
  std::vector<element::Code> out;
  for (const auto& e : elements) out.push_back(e.code());
  return out;
}

Attached::Attached(bool long_protocol, std::uint32_t version) {
  driver = &fresh_recorder();
  // Version 0 asks for the default of the chosen protocol.
  driver->version = version ? version : (long_protocol ? DRIVER_VERSION_LONG_LAST : 0x1000000u);
  host = driver->host(long_protocol);
  ctx = C_OpenCGI();
  init_status = C_Init(ctx, "out.wmf", "", 1, 0, &host);
}

Attached::~Attached() {
  C_Term(ctx);
  C_CloseCGI(ctx);
}

}  // namespace metaink::test
