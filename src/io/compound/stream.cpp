// Reads and seeks of compound-file storage and stream records.
#include "io/file.h"

namespace metaink::io {

// Only opening a compound-file storage sets the stream flag; a record that carries no
// compound tables has no stream to read or move in.
std::int32_t stream_read(VlsFile&, void*, std::int32_t) { return -1; }
std::int32_t stream_seek(VlsFile&, std::int32_t, std::uint32_t) { return -1; }

}  // namespace metaink::io
