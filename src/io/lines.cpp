// Text lines in any of three line ends, and zero-terminated strings out of binary files.
//
// The reader accepts CR LF, CR and LF whatever the file's line format says; the writer ends each
// line with the file's format.
#include <limits>

#include "io/buffered.h"

namespace metaink::io {
namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;

struct LineEnd {
  unsigned char bytes[2];
  std::int32_t length;
};

LineEnd line_end(LineFormat format) {
  switch (format) {
    case LineFormat::kCr:
      return {{kCr, 0}, 1};
    case LineFormat::kLf:
      return {{kLf, 0}, 1};
    default:  // CR LF, also for any value outside the three
      return {{kCr, kLf}, 2};
  }
}

}  // namespace
}  // namespace metaink::io

using namespace metaink::io;

extern "C" {

int32_t vlsReadLine(VlsFile* file, char* destination, int32_t size) {
  if (size < 1 || destination == nullptr) return 0;
  destination[0] = '\0';
  if (file == nullptr) return -1;
  int32_t stored = 0;
  for (;;) {
    const int byte = read_byte(*file);
    if (byte < 0) return -1;  // a last line without a line end is stored all the same
    if (byte == kLf) return stored;
    if (byte == kCr) {
      const int next = read_byte(*file);
      if (next < 0) return -1;
      if (next != kLf) vlsSeek(file, -1, 1);
      return stored;
    }
    destination[stored++] = static_cast<char>(byte);
    // A full destination is returned unterminated; the rest of the line stays in the file.
    if (stored == size) return stored;
    destination[stored] = '\0';
  }
}

int32_t vlsWriteLine(VlsFile* file, const char* text, uint32_t length) {
  if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return -1;
  const int32_t result = vlsWrite(file, text, static_cast<int32_t>(length));
  if (file == nullptr) return result;
  const LineEnd end = line_end(file->line_format);
  for (int32_t i = 0; i < end.length; ++i) {
    const int32_t status = vlsWrite(file, &end.bytes[i], 1);
    if (status != 1) return status;
  }
  return result;
}

int32_t vlsSetLineFormat(VlsFile* file, uint16_t format) {
  if (file == nullptr) return -1;
  file->line_format = static_cast<LineFormat>(format);
  return 0;
}

int32_t vlsGetLineFormat(VlsFile* file) {
  if (file == nullptr) return -1;
  int32_t found = -1;
  for (;;) {
    const int byte = read_byte(*file);
    if (byte < 0) break;
    if (byte == kLf) {
      found = static_cast<int32_t>(LineFormat::kLf);
      break;
    }
    if (byte == kCr) {
      found = static_cast<int32_t>(read_byte(*file) == kLf ? LineFormat::kCrLf : LineFormat::kCr);
      break;
    }
  }
  vlsSeek(file, 0, 0);
  return found;
}

int32_t vlsReadString(VlsFile* file, char* destination, int16_t limit) {
  if (limit < 0 || destination == nullptr) return -1;
  int32_t read = 0;
  for (;;) {
    const int byte = file != nullptr ? read_byte(*file) : kNoByte;
    if (byte == kByteError) {
      destination[read] = '\0';
      return -1;
    }
    if (byte == kNoByte) {
      destination[read] = '\0';
      return read;
    }
    destination[read++] = static_cast<char>(byte);
    if (byte == 0) return read;
    if (read > limit) {
      destination[limit] = '\0';
      return -2;
    }
  }
}

}  // extern "C"
