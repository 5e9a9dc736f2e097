// Speed of the file library against its yardsticks: the inflate decoder against zlib, and a
// compound file's stream against the plain file.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench.h"
#include "io/codecs/inflate.h"
#include "metaink/io.h"
#include "platform/platform.h"

namespace metaink::bench {

// Uses the steady clock, so that a change of the system time during a run cannot distort the
// result.
double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Needs `runs` of at least 1, since the median is read at index runs / 2: for 7 runs that is index
// 3, the fourth smallest. Taking turns spreads a slow spell of the machine over both sides.
void report(const char* name, const std::function<void()>& ours,
            const std::function<void()>& yardstick, int runs) {
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    a.push_back(seconds(ours));
    b.push_back(seconds(yardstick));
  }
  std::nth_element(a.begin(), a.begin() + runs / 2, a.end());
  std::nth_element(b.begin(), b.begin() + runs / 2, b.end());
  const double x = a[runs / 2], y = b[runs / 2];
  std::printf("%s %.2f %.4f %.4f\n", name, x / y, x, y);
  // Pushes the line out as soon as its case ends, even when stdout is a pipe and so buffered in
  // blocks.
  std::fflush(stdout);
}

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace p = platform;
namespace c = io::codecs;

// The same bytes on every call, as the seed is fixed. Stretches of 1 to 200 bytes are noise when
// `kind` is 0 and otherwise single characters picked from the sentence, so the data is neither all
// repetitive nor all incompressible.
Bytes sample(std::size_t size) {
  Bytes data;
  data.reserve(size);
  std::uint32_t state = 1;
  static constexpr char kWords[] = "the quick brown fox jumps over a lazy dog ";
  while (data.size() < size) {
    state = state * 1103515245u + 12345u;
    const std::uint32_t kind = (state >> 16) % 3;
    const std::size_t n = 1 + (state >> 8) % 200;
    for (std::size_t i = 0; i < n && data.size() < size; ++i) {
      state = state * 1103515245u + 12345u;
      // The sentence has 42 characters, so the remainder leaves out its terminating zero.
      data.push_back(kind == 0 ? static_cast<std::uint8_t>(state >> 16)
                               : static_cast<std::uint8_t>(kWords[(state >> 16) % 42]));
    }
  }
  return data;
}

Bytes compress(const Bytes& data) {
  // `size` goes in as the room available, the worst case for this input, and comes back as the
  // length used, to which `out` is then cut.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
  out.resize(size);
  return out;
}

// Feeds the decoder from memory. `at` moves on with each read, and a read at the end gives 0.
struct Span {
  const Bytes* bytes;
  std::size_t at = 0;
  static std::int32_t read(void* context, std::uint8_t* to, std::int32_t count) {
    auto& self = *static_cast<Span*>(context);
    const std::size_t n = std::min<std::size_t>(self.bytes->size() - self.at, count);
    std::copy_n(self.bytes->data() + self.at, n, to);
    self.at += n;
    return static_cast<std::int32_t>(n);
  }
};

void bench_inflate() {
  const Bytes data = sample(64u << 20);
  const Bytes coded = compress(data);
  Bytes out(1 << 16);
  report(
      "inflate",
      [&] {
        // Each run needs a fresh span and decoder, because decoding uses them up.
        Span span{&coded};
        c::Inflate z;
        c::inflate_start(z, {&span, &Span::read}, true);
        // Ends at the first short read. The 64 MB fill the 64 KB buffer exactly 1024 times, so it
        // takes one more call to see the end.
        while (c::inflate_read(z, out.data(), out.size()) == out.size()) {
        }
      },
      [&] {
        z_stream z{};
        inflateInit(&z);
        z.next_in = const_cast<Bytef*>(coded.data());
        z.avail_in = static_cast<uInt>(coded.size());
        int status = Z_OK;
        // All the input is handed over at once, so only the output is renewed. The end of the
        // stream stops the loop, and so does an error.
        while (status == Z_OK) {
          z.next_out = out.data();
          z.avail_out = static_cast<uInt>(out.size());
          status = inflate(&z, Z_NO_FLUSH);
        }
        inflateEnd(&z);
      });
}

// The caller deletes the file.
std::string temp_with(const Bytes& bytes) {
  const std::string path = p::temp_file_create("bench");
  VlsFile* file = vlsOpen(path.c_str(), nullptr, VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
  vlsWrite(file, bytes.data(), static_cast<std::int32_t>(bytes.size()));
  vlsClose(file);
  return path;
}

void write_compound(const std::string& path, const Bytes& data) {
  VlsFile* out = vlsOpen(path.c_str(), nullptr, VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
  VlsFile* root = vlsCreateStorage(out, nullptr, "Root Entry");
  VlsFile* stream = vlsCreateStream(root, "data");
  for (std::size_t at = 0; at < data.size(); at += 65536) {
    vlsWrite(stream, data.data() + at,
             static_cast<std::int32_t>(std::min<std::size_t>(65536, data.size() - at)));
  }
  // Closed from the inside out: stream, storage, then file.
  vlsCloseStream(stream);
  vlsCloseStorage(root);
  vlsClose(out);
}

// In 4 KB reads, as a reader of records asks.
void read_all(VlsFile* file) {
  Bytes buffer(4096);
  while (vlsRead(file, buffer.data(), static_cast<std::int32_t>(buffer.size())) > 0) {
  }
}

void bench_compound() {
  const Bytes data = sample(64u << 20);
  const std::string plain = temp_with(data);
  const std::string ole = p::temp_file_create("bench");
  write_compound(ole, data);
  // Both sides make the same 4 KB reads of the same data, so the ratio is the price of the
  // compound layer, opening and closing included.
  report(
      "compound-read",
      [&] {
        VlsFile* file = vlsOpen(ole.c_str(), nullptr, VLS_MODE_READ);
        VlsFile* root = vlsOpenStorage(file, "");
        VlsFile* stream = vlsOpenStream(root, "data");
        read_all(stream);
        vlsCloseStream(stream);
        vlsCloseStorage(root);
        vlsClose(file);
      },
      [&] {
        VlsFile* file = vlsOpen(plain.c_str(), nullptr, VLS_MODE_READ);
        read_all(file);
        vlsClose(file);
      });
  // Linear writing: 64 MB takes four times as long as 16 MB.
  const Bytes quarter(data.begin(), data.begin() + (16 << 20));
  // Linear cost gives a ratio near 1; quadratic cost would give 16 units against 4, a ratio of 4.
  // These runs overwrite `ole`, so the read case has to come first.
  report(
      "compound-write-64MB-vs-4x16MB", [&] { write_compound(ole, data); },
      [&] {
        for (int i = 0; i < 4; ++i) write_compound(ole, quarter);
      });
  p::file_delete(p::utf8_to_utf16(plain));
  p::file_delete(p::utf8_to_utf16(ole));
}

// Lines ended by a lone CR make each line read step back one byte in the decoder.
void bench_seek_back() {
  std::string cr, lf;
  for (int i = 0; i < 200000; ++i) {
    const std::string line = "line number " + std::to_string(i);
    cr += line + "\r";
    lf += line + "\n";
  }
  const std::string cr_path = temp_with(compress(Bytes(cr.begin(), cr.end())));
  const std::string lf_path = temp_with(compress(Bytes(lf.begin(), lf.end())));
  auto lines = [](const std::string& path) {
    VlsFile* file = vlsOpen(path.c_str(), nullptr, VLS_MODE_READ);
    vlsNewIOFormatLib(file, nullptr);
    // Added before the first read, so that the lines come out decoded.
    vlsAddIOFormat(file, VLS_FORMAT_ZLIB);
    // The longest line, "line number 199999", has 18 characters and fits with room to spare.
    char line[64];
    while (vlsReadLine(file, line, sizeof line) >= 0) {
    }
    vlsClose(file);
  };
  // Our decoder is on both sides here, so the ratio shows only what the line ending costs.
  report(
      "decoder-lines-lone-cr-vs-lf", [&] { lines(cr_path); }, [&] { lines(lf_path); });
  p::file_delete(p::utf8_to_utf16(cr_path));
  p::file_delete(p::utf8_to_utf16(lf_path));
}

}  // namespace

// The options are ignored: these cases do the same work in a quick run and a full one.
void io_cases(const Options&) {
  bench_inflate();
  bench_compound();
  bench_seek_back();
}

}  // namespace metaink::bench
