/*
 * Turns WMF or EMF bytes into a list of records and refuses input whose structure does not hold
 * together. `read_metafile` picks the format from the first bytes; `read_wmf` or `read_emf` then
 * checks the header, cuts the rest with `split`, and passes each record through
 * `check_record_fields` and a `Player`, whose `finish` must come last. The decoders serve twice:
 * as checks during reading, and later behind `polygons_of`, `text_of` and `image_of`. A broken
 * rule is thrown as a `Refusal`, while a `MetaRecord` accessor that runs past the data fails the
 * running test and yields 0, so the decoders compare sizes before they read fields.
 */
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
// The last header field that `read_emf` reads, the second `millimetres` value, ends at byte 80 + 4
// + 4 = 88, so this minimum covers its fixed reads.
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

// Internal to this source: `read_metafile` and `read_records` turn it into `ReadResult::error`,
// and `decoded` turns it into a test failure. A new public function that calls a decoder needs one
// of these catches, or the exception escapes into the test.
struct Refusal {
  std::string why;
};

// WMF functions and EMF types the checks look at.
namespace wmf {
constexpr std::uint32_t kEof = 0x0000, kSaveDc = 0x001E, kRestoreDc = 0x0127,
                        kSelectObject = 0x012D, kDeleteObject = 0x01F0, kSelectPalette = 0x0234,
                        kPolygon = 0x0324, kPolyline = 0x0325, kEscape = 0x0626,
                        kStretchDib = 0x0F43, kTextOut = 0x0521, kExtTextOut = 0x0A32,
                        kPolyPolygon = 0x0538;
// Each of these types takes a slot in the object table. A creating type left out of the list would
// make `Player` refuse the later selection of its object, or match it to the wrong slot.
constexpr std::uint32_t kCreates[] = {0x00F7, 0x0142, 0x01F9, 0x02FA, 0x02FB, 0x02FC, 0x06FF};
}  // namespace wmf
namespace emf {
constexpr std::uint32_t kHeader = 1, kEof = 14, kSaveDc = 33, kRestoreDc = 34, kSelectObject = 37,
                        kDeleteObject = 40, kSelectPalette = 48, kBeginPath = 59, kEndPath = 60,
                        kCloseFigure = 61, kStretchDiBits = 81;
constexpr std::uint32_t kCreates[] = {38, 39, 49, 82, 93, 94, 95};
constexpr std::uint32_t kPoints16[] = {85, 86, 87, 88, 89};
constexpr std::uint32_t kPolyPoly16[] = {90, 91};
constexpr std::uint32_t kExtTextOutA = 83, kExtTextOutW = 84;
}  // namespace emf

bool contains(std::span<const std::uint32_t> set, std::uint32_t v) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// Splits `bytes` into records; the EOF record must be the last.
std::vector<MetaRecord> split(std::span<const std::uint8_t> bytes, std::size_t start, Format format,
                              bool want_eof) {
  // Offsets count from the start of `bytes`, so a caller that passes a subspan has to shift them
  // itself. With `want_eof` false the sequence may be empty or stop without an EOF record, but
  // nothing may follow an EOF record in either case.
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
      // WMF sizes count 16-bit words and include the 6-byte header; EMF sizes count bytes and
      // include the 8-byte header. A WMF size of 5 is thus 10 bytes, 4 of them parameters.
      size = std::size_t{le32(bytes, at)} * 2;
      r.type = le16(bytes, at + 4);
    } else {
      r.type = le32(bytes, at);
      size = le32(bytes, at + 4);
      if (size % 4 != 0) throw Refusal{"an EMF record size is not a multiple of 4"};
    }
    // Also what guarantees progress: a size of 0 would leave `at` where it is and loop forever,
    // and a size below `head` would give `assign` a reversed range.
    if (size < head) throw Refusal{"a record is shorter than its header"};
    // Compares with the bytes left instead of adding `size` to `at`, so a huge size cannot wrap
    // the sum.
    if (size > bytes.size() - at) throw Refusal{"a record runs past the end"};
    r.data.assign(bytes.begin() + at + head, bytes.begin() + at + size);
    // A WMF record of type 0 ends the file only when it is a bare header of 6 bytes; with
    // parameters it is kept as an ordinary record, and an EOF must still follow.
    ended = r.type == (format == Format::kWmf ? wmf::kEof : emf::kEof) &&
            (format == Format::kEmf || size == 6);
    records.push_back(std::move(r));
    at += size;
  }
  if (want_eof && !ended) throw Refusal{"no EOF record at the end"};
  return records;
}

// Adds back the header that `split` removed, because the largest-record field of a WMF header
// counts whole records. A record with 4 bytes of parameters is (4 + 6) / 2 = 5 words.
std::uint32_t words_of(const MetaRecord& r, Format format) {
  return static_cast<std::uint32_t>((r.data.size() + (format == Format::kWmf ? 6 : 8)) / 2);
}

[[noreturn]] void refuse(const MetaRecord& r, const std::string& what) {
  throw Refusal{what + " at offset " + std::to_string(r.offset)};
}

// The decoders below refuse a record whose fields disagree with its size.
std::vector<std::vector<Pair>> decode_polygons(const MetaRecord& r, Format format) {
  // The ring counts come first and the points of all rings follow without gaps. A WMF record with
  // rings of 3 and 4 points has its points at 2 + 2 * 2 = 6 and must be 6 + 4 * 7 = 34 bytes long.
  const std::size_t n = r.size();
  std::vector<std::size_t> counts;
  std::size_t at = 0;
  if (format == Format::kWmf) {
    if (n < 2) refuse(r, "a short PolyPolygon");
    const std::size_t rings = r.u16(0);
    if (n < 2 + 2 * rings) refuse(r, "ring counts past the record's end");
    for (std::size_t i = 0; i < rings; ++i) counts.push_back(r.u16(2 + 2 * i));
    at = 2 + 2 * rings;
  } else {
    if (n < 24) refuse(r, "a short POLYPOLYGON16");
    const std::size_t rings = r.u32(16);
    // Divides the space left instead of multiplying `rings`, and runs before the loop, so a false
    // count is refused before `counts` grows.
    if (rings > (n - 24) / 4) refuse(r, "ring counts past the record's end");
    std::size_t total = 0;
    for (std::size_t i = 0; i < rings; ++i) {
      counts.push_back(r.u32(24 + 4 * i));
      total += counts.back();
    }
    if (total != r.u32(20)) refuse(r, "ring counts that disagree with the point count");
    at = 24 + 4 * rings;
  }
  std::size_t total = 0;
  for (std::size_t c : counts) total += c;
  // The first test bounds `total`, so that 4 * total in the second cannot wrap. The second demands
  // an exact fit: spare bytes after the last point are refused too.
  if (total > (n - at) / 4 || n != at + 4 * total) {
    refuse(r, "a point count that disagrees with the record size");
  }
  std::vector<std::vector<Pair>> rings;
  for (std::size_t c : counts) {
    auto& ring = rings.emplace_back();
    for (std::size_t i = 0; i < c; ++i, at += 4) ring.emplace_back(r.i16(at), r.i16(at + 2));
  }
  return rings;
}

Text decode_text(const MetaRecord& r, Format format) {
  const std::size_t n = r.size();
  Text text;
  if (format == Format::kWmf) {
    constexpr std::uint16_t kRectOptions = 0x0006;  // opaque or clipped: a rectangle follows
    std::size_t count = 0, at = 0;
    // TextOut stores the count, the string padded to an even length, then y before x. For 3
    // characters the string fills bytes 2 to 5 with its padding, y is at 6 and x at 8, and the
    // record needs at least 10 bytes.
    if (r.type == wmf::kTextOut) {
      if (n < 2) refuse(r, "a short TextOut");
      count = static_cast<std::uint16_t>(r.i16(0));
      at = 2;
      const std::size_t end = at + (count + 1) / 2 * 2;
      if (n < end + 4) refuse(r, "a TextOut string past the record's end");
      text.at = {r.i16(end + 2), r.i16(end)};
    } else {
      if (n < 8) refuse(r, "a short ExtTextOut");
      text.at = {r.i16(2), r.i16(0)};
      count = static_cast<std::uint16_t>(r.i16(4));
      // The string starts at byte 8, or at 16 when either option bit says that a rectangle of four
      // 16-bit values precedes it.
      at = 8 + ((r.u16(6) & kRectOptions) != 0 ? 8 : 0);
      if (n < at + count) refuse(r, "an ExtTextOut string past the record's end");
    }
    text.bytes.assign(r.data.begin() + at, r.data.begin() + at + count);
    return text;
  }
  // The fixed fields end with the advance offset at bytes 64 to 67, so this one test covers the
  // fixed reads below.
  if (n < 68) refuse(r, "a short EXTTEXTOUT");
  text.at = {r.i32(28), r.i32(32)};
  const std::uint64_t chars = r.u32(36);
  const std::uint64_t width = r.type == emf::kExtTextOutW ? 2 : 1;
  const std::uint64_t from = r.u32(40);
  // Offsets in the record count from its start, while `data` begins 8 bytes later, hence the 8
  // taken off. An offset below 8 would wrap. Ten wide characters at offset 76 end at 76 - 8 + 20 =
  // 88, which must not exceed `n`. The 64-bit types keep the product from overflowing.
  if (from < 8 || from - 8 + chars * width > n)
    refuse(r, "an EXTTEXTOUT string outside its record");
  const std::uint64_t dx = r.u32(64);
  // An offset of 0 means that there are no advances; otherwise 4 bytes for each character must
  // fit, whatever the character width.
  if (dx != 0 && (dx < 8 || dx - 8 + chars * 4 > n)) refuse(r, "advances outside the record");
  for (std::uint64_t i = 0; i < chars; ++i) {
    const std::size_t at = static_cast<std::size_t>(from - 8 + i * width);
    if (width == 1) {
      text.bytes.push_back(static_cast<char>(r.u8(at)));
    } else {
      const char16_t c = r.u16(at);
      // `wide` keeps the exact code unit, because `bytes` loses everything from 256 up to '?'.
      // Both strings stay the same length for a wide record.
      text.wide.push_back(c);
      text.bytes.push_back(c < 256 ? static_cast<char>(c) : '?');
    }
  }
  return text;
}

Image decode_image(const MetaRecord& r, Format format) {
  constexpr std::size_t kBitmapHeader = 40;
  const std::size_t n = r.size();
  Image image;
  std::size_t info = 0, bits = 0, bits_size = 0;
  if (format == Format::kWmf) {
    if (n < 22 + kBitmapHeader) refuse(r, "a bitmap without its header");
    // The WMF fields run backwards: height at 14, width at 16, y at 18, x at 20, and the bitmap
    // follows at 22. The sums are made in `int`, so two 16-bit values cannot overflow.
    image.destination = {r.i16(20), r.i16(18), r.i16(20) + r.i16(16), r.i16(18) + r.i16(14)};
    info = 22;
  } else {
    if (n < 72) refuse(r, "a short STRETCHDIBITS");
    // Added in 64 bits so that a corner past the 32-bit range is seen and refused below; adding in
    // 32 bits would be signed overflow.
    const std::int64_t right = std::int64_t{r.i32(16)} + r.i32(64);
    const std::int64_t bottom = std::int64_t{r.i32(20)} + r.i32(68);
    if (right != static_cast<std::int32_t>(right) || bottom != static_cast<std::int32_t>(bottom))
      refuse(r, "a destination beyond the device plane");
    image.destination = {r.i32(16), r.i32(20), static_cast<std::int32_t>(right),
                         static_cast<std::int32_t>(bottom)};
    // The tests for 8 come first because 8 is then subtracted to turn a record offset into an
    // index in `data`. Widening the size to 64 bits keeps the sum from wrapping.
    if (r.u32(40) < 8 || r.u32(44) < kBitmapHeader ||
        r.u32(40) - 8 + std::uint64_t{r.u32(44)} > n) {
      refuse(r, "a bitmap header outside its record");
    }
    info = r.u32(40) - 8;
    if (r.u32(48) < 8 || r.u32(48) - 8 + std::uint64_t{r.u32(52)} > n) {
      refuse(r, "bits outside their record");
    }
    bits = r.u32(48) - 8;
    bits_size = r.u32(52);
  }
  if (r.u32(info) != kBitmapHeader) refuse(r, "a bitmap header of another size");
  image.width = r.i32(info + 4);
  image.height = r.i32(info + 8);
  image.bit_count = r.u16(info + 14);
  if (r.u32(info + 16) != 0) refuse(r, "a compressed bitmap");
  constexpr std::uint16_t kDepths[] = {1, 4, 8, 16, 24, 32};
  // The row arithmetic and `Image::pixel` rely on this: the last case of the pixel switch takes
  // whatever is not listed there as 1 bit.
  if (std::find(std::begin(kDepths), std::end(kDepths), image.bit_count) == std::end(kDepths)) {
    refuse(r, "a bitmap of no valid depth");
  }
  const std::uint32_t used = r.u32(info + 32);
  // A used count of 0 means the full palette of the depth: 16 entries for 4 bits, 256 for 8, none
  // above 8. A nonzero count is taken as given even at higher depths, since those entries still
  // sit between the header and the WMF bits.
  const std::size_t entries = used != 0 ? used : image.bit_count <= 8 ? 1u << image.bit_count : 0;
  const std::size_t palette = info + kBitmapHeader;
  if (palette + 4 * entries > n) refuse(r, "a palette past the record's end");
  // An entry is stored as blue, green, red and a spare byte, so a little-endian read gives
  // 0x00RRGGBB once the top byte is masked off.
  for (std::size_t i = 0; i < entries; ++i)
    image.palette.push_back(r.u32(palette + 4 * i) & 0xFFFFFF);
  if (format == Format::kWmf) {
    // The WMF record has no field for where the bits start; they follow the palette and run to the
    // record's end. The EMF branch took both values from the record.
    bits = palette + 4 * entries;
    bits_size = n - bits;
  }
  if (image.width < 0) refuse(r, "a bitmap of negative width");
  // Rows are padded to 32 bits: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4 gives 12
  // bytes. Width was found not negative just above, so the cast keeps its value.
  const std::uint64_t stride =
      (std::uint64_t{static_cast<std::uint32_t>(image.width)} * image.bit_count + 31) / 32 * 4;
  // Widened before the negation, as the most negative 32-bit height has no positive 32-bit
  // counterpart.
  const std::uint64_t rows = image.height < 0 ? -std::int64_t{image.height} : image.height;
  if (stride * rows > bits_size) refuse(r, "rows beyond the bitmap's bits");
  // Keeps just the rows, so bytes after them, such as padding in a WMF record, do not reach
  // `Image::bits`.
  image.bits.assign(r.data.begin() + bits, r.data.begin() + bits + stride * rows);
  return image;
}

// Point records hold exactly their count; image and escape offsets lie inside the record.
void check_record_fields(const MetaRecord& r, Format format) {
  const std::size_t n = r.data.size();
  // The conditions below put the size test first and rely on `&&` to stop there: reading a field
  // of a too short record would fail the test outright instead of producing a refusal.
  auto need = [&](bool ok, const char* what) {
    if (!ok) throw Refusal{std::string(what) + " at offset " + std::to_string(r.offset)};
  };
  if (format == Format::kWmf) {
    if (r.type == wmf::kPolyline || r.type == wmf::kPolygon) {
      // Three points need exactly 2 + 4 * 3 = 14 bytes. The count is signed here, so one with its
      // top bit set is refused.
      need(n >= 2 && r.i16(0) >= 0 && n == 2 + 4 * static_cast<std::size_t>(r.i16(0)),
           "a point count that disagrees with the record size");
    } else if (r.type == wmf::kEscape) {
      // The byte count may be smaller than the space after it, which leaves room for padding, but
      // not larger.
      need(n >= 4 && r.u16(2) <= n - 4, "an escape longer than its record");
    } else if (r.type == wmf::kStretchDib) {
      // The decoded value is dropped; the call is made for the refusals it throws. The same holds
      // for the other decoder calls in this function.
      decode_image(r, format);
    } else if (r.type == wmf::kPolyPolygon) {
      decode_polygons(r, format);
    } else if (r.type == wmf::kTextOut || r.type == wmf::kExtTextOut) {
      decode_text(r, format);
    }
    return;
  }
  if (contains(emf::kPolyPoly16, r.type)) decode_polygons(r, format);
  if (r.type == emf::kExtTextOutA || r.type == emf::kExtTextOutW) decode_text(r, format);
  if (contains(emf::kPoints16, r.type)) {
    need(n >= 20 && n == 20 + 4 * std::size_t{r.u32(16)},
         "a point count that disagrees with the record size");
    if (r.u32(16) > 0) {
      // The bounds hold every point.
      for (std::size_t i = 0; i < r.u32(16); ++i) {
        const std::int32_t x = r.i16(20 + 4 * i), y = r.i16(22 + 4 * i);
        // Bounds are inclusive on all four sides. An empty record skips the loop, so its bounds
        // are not looked at.
        need(x >= r.i32(0) && x <= r.i32(8) && y >= r.i32(4) && y <= r.i32(12),
             "a point outside the record's bounds");
      }
    }
  } else if (r.type == emf::kStretchDiBits) {
    decode_image(r, format);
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
      // A WMF creation names no slot: the object goes to the lowest free one. After three
      // creations and a deletion of 1, the next object is 1 again. Later indices only make sense
      // if this order is kept.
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
      // The parameter is checked and read only for a restore, since other records may be empty.
      // They reach `play_saves` with false and 0, which changes nothing.
      if (r.type == wmf::kRestoreDc) need(r, 2);
      play_saves(r, r.type == wmf::kSaveDc, r.type == wmf::kRestoreDc ? r.i16(0) : 0);
    }
  }
  void play_emf(const MetaRecord& r) {
    if (contains(emf::kCreates, r.type)) {
      need(r, 4);
      const std::uint32_t ih = r.u32(0);
      // EMF creations name their own slot. Slot 0 is never usable, so a handle count of 4 allows
      // the handles 1 to 3.
      if (ih == 0 || ih >= live.size()) fail(r, "an object beyond the declared handle count");
      if (live[ih]) fail(r, "an object made over a live one");
      live[ih] = true;
    } else if (r.type == emf::kSelectObject || r.type == emf::kSelectPalette ||
               r.type == emf::kDeleteObject) {
      need(r, 4);
      const std::uint32_t ih = r.u32(0);
      // Stock objects live outside the table, so selecting one needs no slot. Deleting one falls
      // through to the range test and is refused there, as the 16-bit handle count keeps the table
      // far smaller.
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
  // A negative value goes back that many saves; a positive one names a level and drops it and
  // those above it. With 3 saves open, -2 leaves 1, and 2 also leaves 2 - 1 = 1.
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
  // Only meaningful after the last record, because open saves and an open path are normal in the
  // middle of a file.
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
    // The checksum is the XOR of the ten 16-bit words before it, at bytes 0 to 19; it is itself
    // stored at byte 20.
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
  // From here on positions count from the standard header, with or without a placeable header
  // before it. The size in words covers this part only.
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
    // `split` counted from `body`; with a placeable header this adds 22. It comes before the
    // checks so that their messages give the position in the file.
    r.offset += start;
    largest = std::max(largest, words_of(r, Format::kWmf));
    check_record_fields(r, Format::kWmf);
    player.play(r);
  }
  player.finish();
  // The field may exceed the largest record only up to the header's own 9 words. If the largest
  // record has 5 words, 5 to 9 are accepted; if it has 20, only 20 is.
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
  // The header counts as a record in its own field, but `split` started after it, hence the 1.
  if (h.records != file.records.size() + 1) throw Refusal{"the header's record count is wrong"};
  // `back` is valid because `split` refuses a list without an EOF record.
  const MetaRecord& eof = file.records.back();
  // The last 4 bytes of the EOF record repeat its whole size. The smallest one has 12 bytes of
  // parameters and ends with 20.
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

// The wider reads are all built from this one, so its bounds check covers them. A 32-bit read that
// starts 2 bytes before the end reports 2 failures and keeps its low half.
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

// The pointers lead into `records`, so they hold only while this `Metafile` lives and its records
// are not changed. Do not call this on a temporary and keep the result.
std::vector<const MetaRecord*> Metafile::all(std::uint32_t type) const {
  std::vector<const MetaRecord*> found;
  for (const MetaRecord& r : records) {
    if (r.type == type) found.push_back(&r);
  }
  return found;
}

const MetaRecord& Metafile::only(std::uint32_t type) const {
  // Static so that the reference stays valid after a failure; reading a field from this empty
  // record fails the test again and gives 0.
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
    // Both marks are needed, and 44 bytes are the least that hold them. A WMF of type 1 starts
    // with the words 1 and 9, which read as 0x00090001, not 1. Anything else goes to `read_wmf`,
    // which refuses what it does not know.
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
    // Runs no `Player`: a fragment has no header to declare a table, and its saves or paths may be
    // left open.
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
  // Trusts the count in the record, which the readers have already matched to the size for these
  // types. The type is not checked here, so another record gives meaningless points or failed
  // reads.
  const std::size_t count = wmf ? static_cast<std::uint16_t>(r.i16(0)) : r.u32(16);
  const std::size_t first = wmf ? 2 : 20;
  for (std::size_t i = 0; i < count; ++i) {
    points.emplace_back(r.i16(first + 4 * i), r.i16(first + 4 * i + 2));
  }
  return points;
}

namespace {

// A decoder's result, or a failed test.
template <typename Decode>
auto decoded(Decode decode) -> std::optional<decltype(decode())> {
  try {
    return decode();
  } catch (const Refusal& refusal) {
    ADD_FAILURE() << refusal.why;
    return std::nullopt;
  }
}

}  // namespace

std::vector<std::vector<Pair>> polygons_of(const MetaRecord& r, Format format) {
  return decoded([&] { return decode_polygons(r, format); })
      .value_or(std::vector<std::vector<Pair>>{});
}

std::optional<Box> box_of(const MetaRecord& r, Format format) {
  constexpr std::uint32_t kWmfBoxes[] = {0x041B, 0x0418, 0x061C, 0x0416, 0x0415};
  constexpr std::uint32_t kEmfBoxes[] = {43, 42, 44, 30, 29};
  if (format == Format::kWmf) {
    if (!contains(kWmfBoxes, r.type) || r.size() < 8) return std::nullopt;
    // WMF stores the box backwards as bottom, right, top, left in the last 8 bytes. A RoundRect
    // has 12 bytes, so its box starts at 4. EMF stores left to bottom from byte 0, which is why
    // its branch needs no such step.
    const std::size_t at = r.size() - 8;  // a RoundRect's corner size comes first
    return Box{r.i16(at + 6), r.i16(at + 4), r.i16(at + 2), r.i16(at)};
  }
  if (!contains(kEmfBoxes, r.type) || r.size() < 16) return std::nullopt;
  return Box{r.i32(0), r.i32(4), r.i32(8), r.i32(12)};
}

std::optional<Text> text_of(const MetaRecord& r, Format format) {
  const bool text = format == Format::kWmf
                        ? r.type == wmf::kTextOut || r.type == wmf::kExtTextOut
                        : r.type == emf::kExtTextOutA || r.type == emf::kExtTextOutW;
  if (!text) return std::nullopt;
  return decoded([&] { return decode_text(r, format); });
}

std::optional<Image> image_of(const MetaRecord& r, Format format) {
  if (r.type != (format == Format::kWmf ? wmf::kStretchDib : emf::kStretchDiBits)) {
    return std::nullopt;
  }
  return decoded([&] { return decode_image(r, format); });
}

std::uint32_t Image::pixel(std::int32_t x, std::int32_t y) const {
  // The bounds use the real row count, since `height` is negative for an image stored top row
  // first.
  const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
  if (x < 0 || y < 0 || x >= width || y >= rows) {
    ADD_FAILURE() << "pixel " << x << ", " << y << " outside a " << width << " x " << rows
                  << " image";
    return 0;
  }
  const std::size_t stride = (static_cast<std::size_t>(width) * bit_count + 31) / 32 * 4;
  // With a positive height the bottom row is stored first: in a 4-row image, y = 0 is stored row
  // 3. The stride must match the one in `decode_image`, which sized `bits`.
  const std::size_t row = static_cast<std::size_t>(height > 0 ? rows - 1 - y : y);
  const std::uint8_t* p = bits.data() + row * stride;
  const auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r << 16 | g << 8 | b;
  };
  const auto entry = [&](std::size_t index) -> std::uint32_t {
    if (index >= palette.size()) {
      ADD_FAILURE() << "palette index " << index << " beyond " << palette.size() << " entries";
      return 0;
    }
    return palette[index];
  };
  switch (bit_count) {
    case 32:
      return rgb(p[4 * x + 2], p[4 * x + 1], p[4 * x]);
    case 24:
      return rgb(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
    case 16: {
      const std::uint32_t v = p[2 * x] | p[2 * x + 1] << 8;  // 5-5-5
      // Scales 5 bits to 8 so that 31 becomes 255; 16 becomes 16 * 255 / 31 = 131, rounded down.
      return rgb((v >> 10 & 31) * 255 / 31, (v >> 5 & 31) * 255 / 31, (v & 31) * 255 / 31);
    }
    case 8:
      return entry(p[x]);
    case 4:
      // The left pixel of each pair is in the high half of the byte.
      return entry(x % 2 == 0 ? p[x / 2] >> 4 : p[x / 2] & 15);
    default:
      // The leftmost pixel is the top bit: x = 10 is in byte 1, shifted down by 7 - 2 = 5.
      return entry(p[x / 8] >> (7 - x % 8) & 1);
  }
}

}  // namespace metaink::testing
