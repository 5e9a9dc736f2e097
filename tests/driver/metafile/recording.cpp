/*
 * Builds a whole metafile in memory around the records a test writes. The constructor puts down a
 * zeroed head and seeds the running totals, the writers then append through `out`, and finish()
 * adds the end record and fills in the head in the copy it returns. The writers and the read-back
 * share one file position, so reading has to leave it at the end.
 */
#include "driver/metafile/recording.h"

#include <gtest/gtest.h>

#include "driver/metafile/records.h"

namespace metaink::driver::testing {
namespace {

constexpr std::uint32_t kWmfHeadBytes = 18;
constexpr std::uint32_t kEmfHeadBytes = 100;
constexpr std::uint32_t kEmfEofBytes = 20;

void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low word first, low byte first: 0x464D4520 becomes the bytes 20 45 4D 46, the " EMF" signature.
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

}  // namespace

Recording::Recording(Format format) {
  file = vlsOpenMemFile(VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
  out = mf_new_output(format == Format::kEmf ? MetafileFormat::kEmf : MetafileFormat::kWmf, file,
                      errors);
  // The head is a placeholder until the end; WMF counts it in the words only, EMF as a record.
  const Bytes head(format == Format::kEmf ? kEmfHeadBytes : kWmfHeadBytes, 0);
  vlsWrite(file, head.data(), static_cast<std::int32_t>(head.size()));
  if (format == Format::kEmf) {
    mf_count_record(out.get(), kEmfHeadBytes / 2);
  } else {
    // The head adds 9 words but leaves record_count alone, so a WMF count of 0 means no record
    // yet.
    out->total_words += kWmfHeadBytes / 2;
    out->largest_record = kWmfHeadBytes / 2;
  }
}

Recording::~Recording() { vlsCloseandDelete(file, nullptr); }

Bytes Recording::bytes() {
  Bytes all;
  // The position the writers have reached is the length to read; it is restored below so that
  // later records follow the earlier ones.
  const std::int32_t end = vlsSeek(file, 0, 1);
  vlsSeek(file, 0, 0);
  all.resize(static_cast<std::size_t>(end));
  if (end > 0) vlsRead(file, all.data(), end);
  vlsSeek(file, end, 0);
  return all;
}

metaink::testing::Metafile Recording::records() {
  const Bytes all = bytes();
  const std::size_t head = is_emf(*out) ? kEmfHeadBytes : kWmfHeadBytes;
  auto result = metaink::testing::read_records(std::span(all).subspan(head),
                                               is_emf(*out) ? Format::kEmf : Format::kWmf);
  if (!result.file) {
    ADD_FAILURE() << "records refused: " << result.error;
    return {};
  }
  return *result.file;
}

Bytes Recording::finish(const Box& bounds) {
  // A repeated call must not append a second end record; it only builds the head again from the
  // totals.
  if (!finished_) {
    finished_ = true;
    Bytes tail;
    if (is_emf(*out)) {
      for (std::uint32_t v : {14u, kEmfEofBytes, 0u, 16u, kEmfEofBytes}) put32(tail, v);
      mf_count_record(out.get(), kEmfEofBytes / 2);
    } else {
      put32(tail, 3);
      put16(tail, 0);
      // Three words cannot exceed the 9 of the head, so largest_record needs no update.
      out->total_words += 3;
    }
    vlsWrite(file, tail.data(), static_cast<std::int32_t>(tail.size()));
  }
  Bytes all = bytes();
  Bytes head;
  if (is_emf(*out)) {
    put32(head, 1);
    put32(head, kEmfHeadBytes);
    constexpr std::int32_t kFramePerUnit = 100;  // hundredths of a millimetre
    for (std::int32_t v : {bounds.left, bounds.top, bounds.right, bounds.bottom}) {
      put32(head, static_cast<std::uint32_t>(v));
    }
    for (std::int32_t v : {bounds.left, bounds.top, bounds.right, bounds.bottom}) {
      // The default right edge of 1000 gives 100000 here, which is 1000 mm.
      put32(head, static_cast<std::uint32_t>(v * kFramePerUnit));
    }
    put32(head, 0x464D4520u);
    put32(head, 0x10000u);
    put32(head, out->total_words * 2);
    put32(head, out->record_count);
    // EMF reserves handle 0 and counts it, so the number is 1 even without objects.
    put16(head, std::max<std::uint16_t>(out->object_count, 1));
    put16(head, 0);
    for (std::uint32_t v : {0u, 0u, 0u, 1000u, 1000u, 1000u, 1000u, 0u, 0u, 0u}) put32(head, v);
  } else {
    for (std::uint32_t v : {1u, 9u, 0x300u}) put16(head, v);
    put32(head, out->total_words);
    put16(head, out->object_count);
    put32(head, out->largest_record);
    put16(head, 0);
  }
  std::copy(head.begin(), head.end(), all.begin());
  return all;
}

std::vector<std::uint16_t> Recording::error_codes() const {
  std::vector<std::uint16_t> codes;
  for (std::int32_t i = 0; i < errors.stack.count; ++i) {
    codes.push_back(errors.stack.entries[static_cast<std::size_t>(i)].code);
  }
  return codes;
}

}  // namespace metaink::driver::testing
