// Reads and seeks of compound-file storage and stream records.
#include "io/file.h"

namespace metaink::io {

// Only the compound-file open sets the stream flag, and it installs these with real bodies;
// a record without compound tables has no stream to read.
std::int32_t stream_read(VlsFile& file, void*, std::int32_t) {
  return file.stream.shared == nullptr ? -1 : -1;
}
std::int32_t stream_seek(VlsFile& file, std::int32_t, std::uint32_t) {
  return file.stream.shared == nullptr ? -1 : -1;
}

}  // namespace metaink::io
