// Records described by format strings, laid out in memory with natural alignment and in the file
// without padding.
//
// A format is a run of items, each an optional decimal count and a code: "C" bytes, "S" 16-bit,
// "L" 32-bit, "F" floats, "D" doubles, "{...}" a structure group (it only aligns), "(a|b)" a
// union group that occupies its largest alternative and is not read, "[...]" members that are in
// memory only. The running memory offset is counted from the start of the caller's buffer and
// carried across records; each record ends padded to the widest member of the whole format.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "io/buffered.h"
#include "platform/platform.h"

namespace metaink::io {
namespace {

// Counts above this make the member larger than any transfer can be.
constexpr std::uint64_t kMaxCount = std::numeric_limits<std::int32_t>::max() / sizeof(double);
// Groups nested deeper than this are refused rather than followed.
constexpr int kMaxNesting = 64;
constexpr std::uint64_t kWidest = 8;

struct Item {
  std::uint64_t count = 1;  // saturates above kMaxCount
  char code = 0;            // lower case; 0 at the end of the format
  const char* next = nullptr;
};

Item next_item(const char* at) {
  Item item;
  if (std::isdigit(static_cast<unsigned char>(*at))) {
    item.count = 0;
    for (; std::isdigit(static_cast<unsigned char>(*at)); ++at) {
      item.count = std::min(item.count * 10 + static_cast<std::uint64_t>(*at - '0'), kMaxCount + 1);
    }
  }
  item.code = platform::ascii_lower(*at);
  item.next = *at != '\0' ? at + 1 : at;
  return item;
}

// Whether every "(" and "{" has its own matching close before the terminator.
bool balanced(const char* format) {
  char open[kMaxNesting];
  int depth = 0;
  for (const char* at = format; *at != '\0'; ++at) {
    if (*at == '(' || *at == '{') {
      if (depth == kMaxNesting) return false;
      open[depth++] = *at;
    } else if (*at == ')' || *at == '}') {
      if (depth == 0 || open[--depth] != (*at == ')' ? '(' : '{')) return false;
    }
  }
  return depth == 0;
}

// The close that matches the group opened at `open`, or the terminator when there is none.
const char* group_end(const char* open) {
  int depth = 0;
  for (const char* at = open; *at != '\0'; ++at) {
    if (*at == '(' || *at == '{') ++depth;
    if ((*at == ')' || *at == '}') && --depth == 0) return at;
  }
  return open + std::strlen(open);
}

// The widest member between `begin` and `end`: 1, 2, 4 or 8.
std::uint64_t widest_member(const char* begin, const char* end) {
  std::uint64_t widest = 1;
  for (const char* at = begin; at < end && *at != '\0'; ++at) {
    switch (platform::ascii_lower(*at)) {
      case 'd':
        return kWidest;
      case 'f':
      case 'l':
        widest = std::max<std::uint64_t>(widest, 4);
        break;
      case 's':
        widest = std::max<std::uint64_t>(widest, 2);
        break;
      default:
        break;
    }
  }
  return widest;
}

std::uint64_t group_alignment(const char* open) { return widest_member(open, group_end(open)); }

std::uint64_t align(std::uint64_t offset, std::uint64_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

// The memory size of the union group opened at `open`: its largest alternative, each laid out
// from offset 0 without end padding.
std::uint64_t group_size(const char* open) {
  const char* close = group_end(open);
  std::uint64_t size = 0;
  std::uint64_t largest = 0;
  for (const char* at = open + 1; at < close;) {
    const Item item = next_item(at);
    at = item.next;
    switch (item.code) {
      case 'c':
        size += item.count;
        break;
      case 's':
        size = align(size, 2) + 2 * item.count;
        break;
      case 'l':
      case 'f':
        size = align(size, 4) + 4 * item.count;
        break;
      case 'd':
        size = align(size, 8) + 8 * item.count;
        break;
      case '{':
        size = align(size, group_alignment(at - 1));
        break;
      case '(':
        size = align(size, group_alignment(at - 1)) + group_size(at - 1);
        at = group_end(at - 1) + 1;
        break;
      case '|':
        largest = std::max(largest, size);
        size = 0;
        break;
      default:
        break;
    }
  }
  return std::max(largest, size);
}

// The status of a member transfer of `wanted` bytes: the count when all came, else 0, or -1.
std::int32_t whole(std::int32_t transferred, std::uint64_t wanted) {
  if (transferred < 0) return -1;
  return static_cast<std::uint64_t>(transferred) == wanted ? transferred : 0;
}

// Reading and writing walk a format the same way; they differ in what a member transfer does
// and in padding, which the reader zeroes in the caller's record and the writer skips.
struct Reading {
  VlsFile* file;
  unsigned char* record;
  static constexpr bool kKnowsUnions = true;
  void pad(std::uint64_t offset, std::uint64_t aligned) const {
    std::memset(record + offset, 0, aligned - offset);
  }
  std::int32_t member(char code, std::uint64_t offset, std::uint32_t count) const {
    unsigned char* at = record + offset;
    switch (code) {
      case 'c':
        return whole(vlsReadChar(file, at, count), count);
      case 's':
        return vlsReadShort(file, at, count);
      case 'l':
        return vlsReadLong(file, at, count);
      case 'f':
        return vlsReadFloat(file, at, count);
      default:
        return vlsReadDouble(file, at, count);
    }
  }
};

struct Writing {
  VlsFile* file;
  const unsigned char* record;
  static constexpr bool kKnowsUnions = false;  // "(", ")" and "P" are skipped as unknown
  void pad(std::uint64_t, std::uint64_t) const {}
  std::int32_t member(char code, std::uint64_t offset, std::uint32_t count) const {
    const unsigned char* at = record + offset;
    const auto n = static_cast<std::int32_t>(count);
    switch (code) {
      case 'c':
        return whole(vlsWrite(file, at, n), count);
      case 's':
        return vlsWriteShort(file, at, n);
      case 'l':
        return vlsWriteLong(file, at, n);
      case 'f':
        return vlsWriteFloat(file, at, n);
      default:
        return vlsWriteDouble(file, at, n);
    }
  }
};

// The number of records transferred, or the status (0 or -1) of the member that failed.
template <typename Transfer>
std::int32_t walk(const char* format, std::uint32_t records, const Transfer& transfer) {
  if (records == 0 || format == nullptr || transfer.record == nullptr || !balanced(format)) {
    return 0;
  }
  const std::uint64_t alignment = widest_member(format, format + std::strlen(format));
  std::uint64_t offset = 0;
  const auto align_to = [&](std::uint64_t width) {
    const std::uint64_t aligned = align(offset, width);
    transfer.pad(offset, aligned);
    offset = aligned;
  };
  std::int32_t status = 1;
  std::uint32_t done = 0;
  for (; done < records; ++done) {
    bool memory_only = false;
    for (const char* at = format; *at != '\0' && status > 0;) {
      const Item item = next_item(at);
      at = item.next;
      if (item.count > kMaxCount) return 0;
      const auto count = static_cast<std::uint32_t>(item.count);
      const char* const group = at - 1;
      switch (item.code) {
        case 's':
          offset += offset & 1;  // the skipped byte is neither written nor zeroed
          [[fallthrough]];
        case 'c':
          if (!memory_only) status = transfer.member(item.code, offset, count);
          offset += item.count * (item.code == 's' ? 2 : 1);
          break;
        case 'l':
        case 'f':
        case 'd': {
          const std::uint64_t width = item.code == 'd' ? 8 : 4;
          align_to(width);
          if (!memory_only) status = transfer.member(item.code, offset, count);
          offset += width * item.count;
          break;
        }
        case '{':
          align_to(group_alignment(group));
          break;
        case '(':
          if (!Transfer::kKnowsUnions) break;
          align_to(group_alignment(group));
          offset += group_size(group);
          at = group_end(group) + 1;
          break;
        case '[':
          memory_only = true;
          break;
        case ']':
          memory_only = false;
          break;
        default:  // ")", "P", "|", "}" and characters outside the language
          break;
      }
    }
    if (status < 1) return status;
    align_to(alignment);
  }
  return static_cast<std::int32_t>(done);
}

}  // namespace
}  // namespace metaink::io

using namespace metaink::io;

extern "C" {

int32_t GetPadWidth(const char* format) {
  if (format == nullptr) return 1;
  const char* end = *format == '(' || *format == '{' ? group_end(format) : nullptr;
  return static_cast<int32_t>(
      widest_member(format, end != nullptr ? end : format + std::strlen(format)));
}

int32_t vlsReadStruct(VlsFile* file, const char* format, void* destination, uint32_t records) {
  return walk(format, records, Reading{file, static_cast<unsigned char*>(destination)});
}

int32_t vlsWriteStruct(VlsFile* file, const char* format, const void* source, uint32_t records) {
  return walk(format, records, Writing{file, static_cast<const unsigned char*>(source)});
}

}  // extern "C"
