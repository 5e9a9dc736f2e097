// Record format strings: the pad width of the format and of its groups, and records read from
// a file and written back by the format.
//
// The input is a byte of choices (records, byte order, float format), the format up to a zero
// byte, and the file's bytes. The caller's buffer is as large as any reading of the format can
// make it: eight bytes, and eight more of padding, for every member a count could stand for.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "metaink/io.h"

namespace {

constexpr std::uint64_t kMostBuffer = std::uint64_t{1} << 20;

std::uint64_t buffer_bound(const std::string& format) {
  std::uint64_t bound = 8;
  for (std::size_t at = 0; at < format.size();) {
    std::uint64_t count = 1;
    if (std::isdigit(static_cast<unsigned char>(format[at]))) {
      count = 0;
      for (; at < format.size() && std::isdigit(static_cast<unsigned char>(format[at])); ++at) {
        count = count * 10 + static_cast<std::uint64_t>(format[at] - '0');
        if (count > kMostBuffer) return kMostBuffer + 1;
      }
    } else {
      ++at;
    }
    bound += count * 8 + 8;
    if (bound > kMostBuffer) return bound;
  }
  return bound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choices = data[0];
  const auto* text = reinterpret_cast<const char*>(data + 1);
  const std::size_t length = strnlen(text, size - 1);
  const std::string format(text, length);
  const std::size_t start = std::min(size, length + 2);
  const std::uint32_t records = 1 + (choices & 3);
  const std::uint64_t bound = buffer_bound(format) * records;
  if (bound > kMostBuffer) return 0;

  const std::int32_t width = GetPadWidth(format.c_str());
  if (width != 1 && width != 2 && width != 4 && width != 8) std::abort();
  for (std::size_t at = 0; at < format.size(); ++at) {
    if (format[at] == '(' || format[at] == '{') {
      const std::int32_t group = GetPadWidth(format.c_str() + at);
      if (group != 1 && group != 2 && group != 4 && group != 8) std::abort();
    }
  }

  std::vector<std::uint8_t> buffer(bound);
  VlsFile* file = vlsOpenMemFile(VLS_MODE_READ_WRITE | VLS_MODE_CREATE);
  VlsFile* copy = vlsOpenMemFile(VLS_MODE_READ_WRITE | VLS_MODE_CREATE);
  if (file != nullptr && copy != nullptr) {
    vlsSetDataFormat(file, (choices >> 2) & 1, (choices >> 3) & 1);
    vlsSetDataFormat(copy, (choices >> 2) & 1, (choices >> 3) & 1);
    const auto bytes = static_cast<std::int32_t>(size - start);
    if (vlsWrite(file, data + start, bytes) == bytes && vlsSeek(file, 0, 0) == 0) {
      const std::int32_t read = vlsReadStruct(file, format.c_str(), buffer.data(), records);
      if (read < 0 || static_cast<std::uint32_t>(read) > records) std::abort();
      const std::int32_t written = vlsWriteStruct(copy, format.c_str(), buffer.data(), records);
      if (written < 0 || static_cast<std::uint32_t>(written) > records) std::abort();
    }
  }
  if (file != nullptr) vlsCloseandDelete(file, nullptr);
  if (copy != nullptr) vlsCloseandDelete(copy, nullptr);
  return 0;
}
