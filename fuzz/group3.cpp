// One-dimensional Group 3 fax data.
#include "io/codecs/group3.h"
#include "decoding.h"

using namespace metaink::io::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // source_of reads data[0] and takes size - 1, which would wrap on empty input.
  if (size < 1) return 0;
  metaink::fuzz::InputSource input = metaink::fuzz::source_of(data, size);
  Group3 decoder;
  group3_start(decoder, input.source());
  metaink::fuzz::drain_all(data[0], [&](std::uint8_t* to, std::size_t count, bool& running) {
    const std::size_t got = group3_read(decoder, to, count);
    // Taken after the read, since drain_all aborts when a short read leaves this true.
    running = decoder.state == Status::kOk;
    return got;
  });
  return 0;
}
