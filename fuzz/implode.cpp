// Implode data, with either dictionary and with or without the literal tree (bits 0, 1).
#include "decoding.h"
#include "io/codecs/lzw.h"

using namespace metaink::io::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  metaink::fuzz::InputSource input = metaink::fuzz::source_of(data, size);
  Implode decoder;
  implode_start(decoder, input.source(), (data[0] & 1) != 0, (data[0] & 2) != 0);
  metaink::fuzz::drain_all(data[0], [&](std::uint8_t* to, std::size_t count, bool& running) {
    const std::size_t got = implode_read(decoder, to, count);
    running = decoder.state == Status::kOk;
    return got;
  });
  return 0;
}
