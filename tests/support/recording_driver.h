// A driver that records what the binding hands it, for tests of the binding and of everything
// that speaks to a driver. It is handed in through a HostRecord: kind 2 with its long entry
// (version 0x2000006, 32-bit records), or kind 0 with its short entry (a version below
// 0x2000000, 16-bit records). Its capability table and its replies are set by the test.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "element/reader.h"
#include "metaink/binding.h"
#include "metaink/driver.h"

namespace metaink::test {

struct RecordedElement {
  element::Protocol protocol;
  std::vector<std::uint8_t> bytes;  // the whole record as handed over

  element::Code code() const { return reader().code(); }
  element::RecordReader reader() const { return element::RecordReader::open(bytes, protocol); }
};

struct RecordingDriver {
  std::uint32_t version = DRIVER_VERSION_LONG_LAST;
  std::uint64_t instance = 0x1234;  // the handle it gives back at open
  std::array<std::uint32_t, DRIVER_CAPABILITY_COUNT> capabilities{};
  bool fills_capabilities = false;
  std::uint32_t element_status = 0;  // answer to every element
  // Answers by element code, in place of `element_status`: a driver that refuses some elements.
  std::map<element::Code, std::uint32_t> status_of;
  std::uint32_t open_status = 0;
  // Replies by element code: written over the record (32-bit) or given on the reply
  // operation after the element (16-bit).
  std::map<element::Code, std::vector<std::uint8_t>> replies;

  std::vector<std::int16_t> operations;
  std::vector<RecordedElement> elements;
  DriverOpenBlock opened{};
  std::vector<std::uint64_t> handles;  // the driver handle of each long-entry call
  element::Code last_code = 0;

  HostRecord host(bool long_protocol);
  std::vector<element::Code> codes() const;
  void clear() { elements.clear(); }
};

// The one recorder that the entries report to.
RecordingDriver& recorder();
// Makes a fresh recorder current and returns it.
RecordingDriver& fresh_recorder();

// A context attached to the recorder; closes both at the end.
struct Attached {
  BindingContext* ctx = nullptr;
  RecordingDriver* driver = nullptr;
  HostRecord host{};
  std::uint16_t init_status = 0;

  explicit Attached(bool long_protocol = true, std::uint32_t version = 0);
  ~Attached();
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

  const RecordedElement& last() const { return driver->elements.back(); }
  element::RecordReader read_last() const { return last().reader(); }
};

}  // namespace metaink::test
