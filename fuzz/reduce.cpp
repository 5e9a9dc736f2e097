// Reduce data at each of its four compression factors (bits 0 and 1 of the options).
#include "decoding.h"
#include "io/codecs/lzw.h"

using namespace metaink::io::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  metaink::fuzz::InputSource input = metaink::fuzz::source_of(data, size);
  Reduce decoder;
  reduce_start(decoder, input.source(), 1 + (data[0] & 3));
  metaink::fuzz::drain_all(data[0], [&](std::uint8_t* to, std::size_t count, bool& running) {
    const std::size_t got = reduce_read(decoder, to, count);
    running = decoder.state == Status::kOk;
    return got;
  });
  return 0;
}
