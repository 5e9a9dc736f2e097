#include "support/metafile_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace metaink::testing {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableBytes = 22;
constexpr std::size_t kWmfHeaderBytes = 18;
constexpr std::uint32_t kWmfHeaderWords = 9;
constexpr std::size_t kEmfMinHeaderBytes = 88;
constexpr std::uint32_t kEmfSignature = 0x464D4520u;
constexpr std::uint32_t kStockBit = 0x80000000u;

// Little-endian reads from a span whose length the caller has checked.
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2))
                                                       << 16;
}

struct Refusal {
  std::string why;
};

// WMF functions and EMF types the checks look at.
namespace wmf {
constexpr std::uint32_t kEof = 0x0000, kSaveDc = 0x001E, kRestoreDc = 0x0127,
                        kSelectObject = 0x012D, kDeleteObject = 0x01F0, kSelectPalette = 0x0234,
                        kPolygon = 0x0324, kPolyline = 0x0325, kEscape = 0x0626,
                        kStretchDib = 0x0F43;
constexpr std::uint32_t kCreates[] = {0x00F7, 0x0142, 0x01F9, 0x02FA, 0x02FB, 0x02FC, 0x06FF};
}  // namespace wmf
namespace emf {
constexpr std::uint32_t kHeader = 1, kEof = 14, kSaveDc = 33, kRestoreDc = 34, kSelectObject = 37,
                        kDeleteObject = 40, kSelectPalette = 48, kBeginPath = 59, kEndPath = 60,
                        kCloseFigure = 61, kStretchDiBits = 81;
constexpr std::uint32_t kCreates[] = {38, 39, 49, 82, 93, 94, 95};
constexpr std::uint32_t kPoints16[] = {85, 86, 87, 88, 89};
}  // namespace emf

bool contains(std::span<const std::uint32_t> set, std::uint32_t v) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// Splits `bytes` into records; the EOF record must be the last.
std::vector<MetaRecord> split(std::span<const std::uint8_t> bytes, std::size_t start, Format format,
                              bool want_eof) {
  std::vector<MetaRecord> records;
  std::size_t at = start;
  bool ended = false;
  while (at < bytes.size()) {
    if (ended) throw Refusal{"bytes after the EOF record at " + std::to_string(at)};
    const std::size_t head = format == Format::kWmf ? 6 : 8;
    if (bytes.size() - at < head) throw Refusal{"a record header runs past the end"};
    std::size_t size = 0;
    MetaRecord r;
    r.offset = at;
    if (format == Format::kWmf) {
      size = std::size_t{le32(bytes, at)} * 2;
      r.type = le16(bytes, at + 4);
    } else {
      r.type = le32(bytes, at);
      size = le32(bytes, at + 4);
      if (size % 4 != 0) throw Refusal{"an EMF record size is not a multiple of 4"};
    }
    if (size < head) throw Refusal{"a record is shorter than its header"};
    if (size > bytes.size() - at) throw Refusal{"a record runs past the end"};
    r.data.assign(bytes.begin() + at + head, bytes.begin() + at + size);
    ended = r.type == (format == Format::kWmf ? wmf::kEof : emf::kEof) &&
            (format == Format::kEmf || size == 6);
    records.push_back(std::move(r));
    at += size;
  }
  if (want_eof && !ended) throw Refusal{"no EOF record at the end"};
  return records;
}

std::uint32_t words_of(const MetaRecord& r, Format format) {
  return static_cast<std::uint32_t>((r.data.size() + (format == Format::kWmf ? 6 : 8)) / 2);
}

// Point records hold exactly their count; image and escape offsets lie inside the record.
void check_record_fields(const MetaRecord& r, Format format) {
  const std::size_t n = r.data.size();
  auto need = [&](bool ok, const char* what) {
    if (!ok) throw Refusal{std::string(what) + " at offset " + std::to_string(r.offset)};
  };
  if (format == Format::kWmf) {
    if (r.type == wmf::kPolyline || r.type == wmf::kPolygon) {
      need(n >= 2 && r.i16(0) >= 0 && n == 2 + 4 * static_cast<std::size_t>(r.i16(0)),
           "a point count that disagrees with the record size");
    } else if (r.type == wmf::kEscape) {
      need(n >= 4 && r.u16(2) <= n - 4, "an escape longer than its record");
    } else if (r.type == wmf::kStretchDib) {
      need(n >= 22 + 40 && r.u32(22) == 40, "a bitmap without its header");
    }
    return;
  }
  if (contains(emf::kPoints16, r.type)) {
    need(n >= 20 && n == 20 + 4 * std::size_t{r.u32(16)},
         "a point count that disagrees with the record size");
    if (r.u32(16) > 0) {
      // The bounds hold every point.
      for (std::size_t i = 0; i < r.u32(16); ++i) {
        const std::int32_t x = r.i16(20 + 4 * i), y = r.i16(22 + 4 * i);
        need(x >= r.i32(0) && x <= r.i32(8) && y >= r.i32(4) && y <= r.i32(12),
             "a point outside the record's bounds");
      }
    }
  } else if (r.type == emf::kStretchDiBits) {
    need(n >= 72, "a short STRETCHDIBITS");
    const std::size_t record = n + 8;
    const std::uint64_t info_end = std::uint64_t{r.u32(40)} + r.u32(44);
    const std::uint64_t bits_end = std::uint64_t{r.u32(48)} + r.u32(52);
    need(r.u32(40) >= 80 && info_end <= record && bits_end <= record && r.u32(48) >= info_end,
         "image offsets outside the record");
  }
}

// The object table, saves and paths as a player would keep them.
struct Player {
  Format format = Format::kWmf;
  std::uint32_t table_size = 0;
  std::vector<bool> live;
  std::int64_t saves = 0;
  bool in_path = false;

  void fail(const MetaRecord& r, const std::string& why) {
    throw Refusal{why + " at offset " + std::to_string(r.offset)};
  }
  // The parameter that a record of this kind must have.
  void need(const MetaRecord& r, std::size_t bytes) {
    if (r.size() < bytes) fail(r, "a record without its parameters");
  }
  void play(const MetaRecord& r) {
    if (format == Format::kWmf) {
      play_wmf(r);
    } else {
      play_emf(r);
    }
  }
  void play_wmf(const MetaRecord& r) {
    if (contains(wmf::kCreates, r.type)) {
      auto free = std::find(live.begin(), live.end(), false);
      if (free == live.end()) fail(r, "an object beyond the declared table");
      *free = true;
    } else if (r.type == wmf::kSelectObject || r.type == wmf::kDeleteObject ||
               r.type == wmf::kSelectPalette) {
      need(r, 2);
      const std::uint16_t index = r.u16(0);
      if (index >= live.size() || !live[index]) fail(r, "a use of an object that is not live");
      if (r.type == wmf::kDeleteObject) live[index] = false;
    } else {
      if (r.type == wmf::kRestoreDc) need(r, 2);
      play_saves(r, r.type == wmf::kSaveDc, r.type == wmf::kRestoreDc ? r.i16(0) : 0);
    }
  }
  void play_emf(const MetaRecord& r) {
    if (contains(emf::kCreates, r.type)) {
      need(r, 4);
      const std::uint32_t ih = r.u32(0);
      if (ih == 0 || ih >= live.size()) fail(r, "an object beyond the declared handle count");
      if (live[ih]) fail(r, "an object made over a live one");
      live[ih] = true;
    } else if (r.type == emf::kSelectObject || r.type == emf::kSelectPalette ||
               r.type == emf::kDeleteObject) {
      need(r, 4);
      const std::uint32_t ih = r.u32(0);
      if ((ih & kStockBit) != 0 && r.type != emf::kDeleteObject) return;
      if (ih == 0 || ih >= live.size() || !live[ih]) fail(r, "a use of an object that is not live");
      if (r.type == emf::kDeleteObject) live[ih] = false;
    } else if (r.type == emf::kBeginPath) {
      if (in_path) fail(r, "a path begun inside a path");
      in_path = true;
    } else if (r.type == emf::kEndPath) {
      if (!in_path) fail(r, "a path ended that was not begun");
      in_path = false;
    } else if (r.type == emf::kCloseFigure) {
      if (!in_path) fail(r, "a figure closed outside a path");
    } else {
      if (r.type == emf::kRestoreDc) need(r, 4);
      play_saves(r, r.type == emf::kSaveDc, r.type == emf::kRestoreDc ? r.i32(0) : 0);
    }
  }
  void play_saves(const MetaRecord& r, bool save, std::int32_t restore) {
    if (save) ++saves;
    if (restore < 0) {
      saves += restore;
      if (saves < 0) fail(r, "a restore without a save");
    } else if (restore > 0) {
      if (restore > saves) fail(r, "a restore of a level never saved");
      saves = restore - 1;
    }
  }
  void finish() {
    if (saves != 0) throw Refusal{"saves and restores do not balance"};
    if (in_path) throw Refusal{"a path that is never ended"};
  }
};

Metafile read_wmf(std::span<const std::uint8_t> bytes) {
  Metafile file;
  file.format = Format::kWmf;
  std::size_t start = 0;
  if (bytes.size() >= 4 && le32(bytes, 0) == kPlaceableKey) {
    if (bytes.size() < kPlaceableBytes) throw Refusal{"a short placeable header"};
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= le16(bytes, i);
    if (sum != le16(bytes, 20)) throw Refusal{"a wrong placeable checksum"};
    PlaceableHeader p;
    p.left = static_cast<std::int16_t>(le16(bytes, 6));
    p.top = static_cast<std::int16_t>(le16(bytes, 8));
    p.right = static_cast<std::int16_t>(le16(bytes, 10));
    p.bottom = static_cast<std::int16_t>(le16(bytes, 12));
    p.inch = le16(bytes, 14);
    if (p.inch == 0) throw Refusal{"a placeable header without units per inch"};
    file.placeable = p;
    start = kPlaceableBytes;
  }
  const auto body = bytes.subspan(start);
  if (body.size() < kWmfHeaderBytes) throw Refusal{"a short WMF header"};
  const std::uint16_t type = le16(body, 0);
  if ((type != 1 && type != 2) || le16(body, 2) != kWmfHeaderWords) {
    throw Refusal{"not a WMF header"};
  }
  if (le16(body, 4) != 0x0100 && le16(body, 4) != 0x0300) throw Refusal{"an unknown WMF version"};
  if (body.size() % 2 != 0) throw Refusal{"an odd WMF length"};
  file.size_words = le32(body, 6);
  file.objects = le16(body, 10);
  file.max_record = le32(body, 12);
  if (file.size_words != body.size() / 2) throw Refusal{"the header's size is not the file's"};
  file.records = split(body, kWmfHeaderBytes, Format::kWmf, true);
  std::uint32_t largest = 0;
  Player player;
  player.format = Format::kWmf;
  player.live.assign(file.objects, false);
  for (MetaRecord& r : file.records) {
    r.offset += start;
    largest = std::max(largest, words_of(r, Format::kWmf));
    check_record_fields(r, Format::kWmf);
    player.play(r);
  }
  player.finish();
  if (file.max_record < largest || file.max_record > std::max(largest, kWmfHeaderWords)) {
    throw Refusal{"the header's largest record is not the largest"};
  }
  return file;
}

Metafile read_emf(std::span<const std::uint8_t> bytes) {
  Metafile file;
  file.format = Format::kEmf;
  if (bytes.size() < kEmfMinHeaderBytes || le32(bytes, 0) != emf::kHeader) {
    throw Refusal{"not an EMF header"};
  }
  if (le32(bytes, 40) != kEmfSignature) throw Refusal{"no EMF signature"};
  const std::uint32_t header_size = le32(bytes, 4);
  if (header_size < kEmfMinHeaderBytes || header_size > bytes.size()) {
    throw Refusal{"a wrong EMF header size"};
  }
  EmfHeader& h = file.emf;
  for (int i = 0; i < 4; ++i) {
    h.bounds[i] = static_cast<std::int32_t>(le32(bytes, 8 + 4 * i));
    h.frame[i] = static_cast<std::int32_t>(le32(bytes, 24 + 4 * i));
  }
  h.bytes = le32(bytes, 48);
  h.records = le32(bytes, 52);
  h.handles = le16(bytes, 56);
  h.palette_entries = le32(bytes, 68);
  for (int i = 0; i < 2; ++i) {
    h.device[i] = static_cast<std::int32_t>(le32(bytes, 72 + 4 * i));
    h.millimetres[i] = static_cast<std::int32_t>(le32(bytes, 80 + 4 * i));
  }
  if (h.bytes != bytes.size()) throw Refusal{"the header's byte count is not the file's"};
  if (h.handles == 0) throw Refusal{"a handle count of 0"};
  file.records = split(bytes, header_size, Format::kEmf, true);
  if (h.records != file.records.size() + 1) throw Refusal{"the header's record count is wrong"};
  const MetaRecord& eof = file.records.back();
  if (eof.size() < 12 || eof.u32(eof.size() - 4) != eof.size() + 8) {
    throw Refusal{"an EOF record without its final size"};
  }
  if (eof.u32(0) > 0 && std::uint64_t{eof.u32(4)} + 4ull * eof.u32(0) > eof.size() + 8) {
    throw Refusal{"an EOF palette outside its record"};
  }
  Player player;
  player.format = Format::kEmf;
  player.live.assign(h.handles, false);
  for (const MetaRecord& r : file.records) {
    if (r.type == emf::kHeader) throw Refusal{"a second header"};
    check_record_fields(r, Format::kEmf);
    player.play(r);
  }
  player.finish();
  return file;
}

}  // namespace

std::uint8_t MetaRecord::u8(std::size_t at) const {
  if (at >= data.size()) {
    ADD_FAILURE() << "byte " << at << " read beyond a record of " << data.size() << " bytes";
    return 0;
  }
  return data[at];
}
std::uint16_t MetaRecord::u16(std::size_t at) const {
  return static_cast<std::uint16_t>(u8(at) | u8(at + 1) << 8);
}
std::int16_t MetaRecord::i16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
std::uint32_t MetaRecord::u32(std::size_t at) const {
  return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
}
std::int32_t MetaRecord::i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }

std::vector<const MetaRecord*> Metafile::all(std::uint32_t type) const {
  std::vector<const MetaRecord*> found;
  for (const MetaRecord& r : records) {
    if (r.type == type) found.push_back(&r);
  }
  return found;
}

const MetaRecord& Metafile::only(std::uint32_t type) const {
  static const MetaRecord kNone;
  const auto found = all(type);
  if (found.size() != 1) {
    ADD_FAILURE() << found.size() << " records of type 0x" << std::hex << type;
    return kNone;
  }
  return *found[0];
}

std::vector<std::uint32_t> Metafile::types() const {
  std::vector<std::uint32_t> out;
  const std::uint32_t eof = format == Format::kWmf ? wmf::kEof : emf::kEof;
  for (const MetaRecord& r : records) {
    if (r.type != eof) out.push_back(r.type);
  }
  return out;
}

ReadResult read_metafile(std::span<const std::uint8_t> bytes) {
  try {
    const bool emf =
        bytes.size() >= 44 && le32(bytes, 0) == emf::kHeader && le32(bytes, 40) == kEmfSignature;
    return {emf ? read_emf(bytes) : read_wmf(bytes), {}};
  } catch (const Refusal& refusal) {
    return {std::nullopt, refusal.why};
  }
}

ReadResult read_records(std::span<const std::uint8_t> bytes, Format format) {
  try {
    Metafile file;
    file.format = format;
    file.records = split(bytes, 0, format, false);
    for (const MetaRecord& r : file.records) check_record_fields(r, format);
    return {std::move(file), {}};
  } catch (const Refusal& refusal) {
    return {std::nullopt, refusal.why};
  }
}

Metafile must_read(std::span<const std::uint8_t> bytes) {
  ReadResult result = read_metafile(bytes);
  if (!result.file) {
    ADD_FAILURE() << "the metafile is refused: " << result.error;
    return {};
  }
  return std::move(*result.file);
}

std::vector<Pair> points_of(const MetaRecord& r, Format format) {
  std::vector<Pair> points;
  const bool wmf = format == Format::kWmf;
  const std::size_t count = wmf ? static_cast<std::uint16_t>(r.i16(0)) : r.u32(16);
  const std::size_t first = wmf ? 2 : 20;
  for (std::size_t i = 0; i < count; ++i) {
    points.emplace_back(r.i16(first + 4 * i), r.i16(first + 4 * i + 2));
  }
  return points;
}

}  // namespace metaink::testing
