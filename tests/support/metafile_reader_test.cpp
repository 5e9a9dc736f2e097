#include "support/metafile_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "driver/metafile/recording.h"
#include "driver/metafile/records.h"

namespace metaink::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using driver::testing::Recording;

void set16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}

// A small valid file: a pen made, selected and deleted, a save and its restore, a polyline.
Bytes sample(Format format) {
  Recording rec(format);
  const auto pen = static_cast<std::uint32_t>(driver::mf_create_pen(rec.output(), 0, 1, 0));
  driver::mf_select_object(rec.output(), pen);
  driver::mf_save_dc(rec.output());
  const std::vector<driver::DevicePair> line = {{1, 2}, {30, 40}};
  driver::mf_polyline(rec.output(), line);
  driver::mf_restore_dc(rec.output(), -1);
  driver::mf_delete_object(rec.output(), pen);
  return rec.finish();
}

// Offsets in the sample files. WMF: header 18, pen 16 bytes, select 8, save 6, polyline 16.
constexpr std::size_t kWmfSelect = 18 + 16, kWmfPolyline = kWmfSelect + 8 + 6;
// EMF: header 100, pen 28, select 12, save 8, polyline 36.
constexpr std::size_t kEmfPen = 100, kEmfSave = kEmfPen + 28 + 12, kEmfPolyline = kEmfSave + 8;

struct Damage {
  const char* name;
  const char* why;  // a word of the refusal
  Format format;
  std::function<void(Bytes&)> apply;
};

TEST(MetafileReader, AcceptsTheSamplesAndRefusesEachDamage) {
  for (Format format : {Format::kWmf, Format::kEmf}) {
    const auto read = read_metafile(sample(format));
    ASSERT_TRUE(read.file) << read.error;
    EXPECT_EQ(read.file->format, format);
    EXPECT_EQ(read.file->records.size(), 7u);
  }
  const std::vector<Damage> damages = {
      {"cut short", "size", Format::kWmf, [](Bytes& b) { b.erase(b.end() - 6, b.end()); }},
      {"header size", "size", Format::kWmf, [](Bytes& b) { set32(b, 6, 100); }},
      {"largest record", "largest", Format::kWmf, [](Bytes& b) { set32(b, 12, 2); }},
      {"no table", "beyond", Format::kWmf, [](Bytes& b) { set16(b, 10, 0); }},
      {"dead object", "not live", Format::kWmf, [](Bytes& b) { set16(b, kWmfSelect + 6, 3); }},
      {"point count", "point count", Format::kWmf, [](Bytes& b) { set16(b, kWmfPolyline + 6, 3); }},
      {"record past end", "past the end", Format::kWmf,
       [](Bytes& b) { set32(b, kWmfPolyline, 4000); }},
      {"unbalanced save", "restore", Format::kWmf,
       [](Bytes& b) { set16(b, kWmfSelect + 8 + 4, 0x0004); }},
      {"not a metafile", "not a WMF", Format::kWmf, [](Bytes& b) { set16(b, 0, 7); }},
      {"bytes after EOF", "after the EOF", Format::kWmf,
       [](Bytes& b) {
         b.insert(b.end(), {3, 0, 0, 0, 0x1E, 0});
         set32(b, 6, static_cast<std::uint32_t>(b.size() / 2));
       }},
      {"byte count", "byte count", Format::kEmf, [](Bytes& b) { set32(b, 48, 12); }},
      {"record count", "record count", Format::kEmf, [](Bytes& b) { set32(b, 52, 3); }},
      {"handle beyond table", "beyond", Format::kEmf, [](Bytes& b) { set32(b, kEmfPen + 8, 9); }},
      {"handle count", "beyond", Format::kEmf, [](Bytes& b) { set16(b, 56, 1); }},
      {"points outside bounds", "bounds", Format::kEmf,
       [](Bytes& b) { set32(b, kEmfPolyline + 16, 20); }},
      {"odd record size", "multiple of 4", Format::kEmf,
       [](Bytes& b) { set32(b, kEmfSave + 4, 6); }},
      {"path ended without begin", "path", Format::kEmf, [](Bytes& b) { set32(b, kEmfSave, 60); }},
      {"select without its object", "parameters", Format::kEmf,
       [](Bytes& b) {
         // The SELECTOBJECT record cut to its header, and the 4 bytes given to the SAVEDC
         // after it, which then reads as 12 bytes; the counts stay right.
         set32(b, kEmfPen + 28 + 4, 8);
         set32(b, kEmfPen + 28 + 8, 33);
         set32(b, kEmfPen + 28 + 12, 12);
       }},
      {"EOF size", "final size", Format::kEmf, [](Bytes& b) { set32(b, b.size() - 4, 8); }},
  };
  for (const Damage& d : damages) {
    Bytes b = sample(d.format);
    d.apply(b);
    const auto read = read_metafile(b);
    EXPECT_FALSE(read.file) << d.name;
    EXPECT_NE(read.error.find(d.why), std::string::npos) << d.name << ": " << read.error;
  }
}

TEST(MetafileReader, ChecksThePlaceableHeader) {
  Bytes wmf = sample(Format::kWmf);
  Bytes placeable(22, 0);
  set32(placeable, 0, 0x9AC6CDD7u);
  set16(placeable, 10, 1000);  // right
  set16(placeable, 12, 500);   // bottom
  set16(placeable, 14, 1440);
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 20; i += 2) sum ^= placeable[i] | placeable[i + 1] << 8;
  set16(placeable, 20, sum);
  placeable.insert(placeable.end(), wmf.begin(), wmf.end());
  const auto read = read_metafile(placeable);
  ASSERT_TRUE(read.file) << read.error;
  ASSERT_TRUE(read.file->placeable);
  EXPECT_EQ(read.file->placeable->right, 1000);
  EXPECT_EQ(read.file->placeable->inch, 1440);
  placeable[20] ^= 1;
  EXPECT_FALSE(read_metafile(placeable).file);
}

// Records of kinds our writers do not make yet, put together by hand from the formats.
struct Built {
  Bytes bytes;
  void u16(std::uint32_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  // Fills in the size field of the record begun at `start`.
  void close(Format format, std::size_t start) {
    if (format == Format::kWmf) {
      set32(bytes, start, static_cast<std::uint32_t>((bytes.size() - start) / 2));
    } else {
      set32(bytes, start + 4, static_cast<std::uint32_t>(bytes.size() - start));
    }
  }
};

TEST(MetafileReader, DecodesRingsAndTextAndRefusesThemPastTheirRecord) {
  // WMF: PolyPolygon of a triangle and a segment; ExtTextOut "Hi!" at (7, 9), clipped.
  Built w;
  w.u32(0);
  w.u16(0x0538);
  for (std::uint32_t v : {2u, 3u, 2u, 0u, 0u, 10u, 0u, 0u, 10u, 5u, 5u, 6u, 6u}) w.u16(v);
  w.close(Format::kWmf, 0);
  const std::size_t text = w.bytes.size();
  w.u32(0);
  w.u16(0x0A32);
  for (std::uint32_t v : {9u, 7u, 3u, 4u, 0u, 0u, 20u, 20u}) w.u16(v);
  w.bytes.insert(w.bytes.end(), {'H', 'i', '!', 0});
  w.close(Format::kWmf, text);
  auto read = read_records(w.bytes, Format::kWmf);
  ASSERT_TRUE(read.file) << read.error;
  const auto rings = polygons_of(read.file->records[0], Format::kWmf);
  EXPECT_EQ(rings, (std::vector<std::vector<Pair>>{{{0, 0}, {10, 0}, {0, 10}}, {{5, 5}, {6, 6}}}));
  const auto t = text_of(read.file->records[1], Format::kWmf);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->bytes, "Hi!");
  EXPECT_EQ(t->at, (Pair{7, 9}));

  // EMF: POLYPOLYGON16 of one ring; EXTTEXTOUTW of two characters.
  Built e;
  e.u32(91);
  e.u32(0);
  for (std::uint32_t v : {0u, 0u, 4u, 4u, 1u, 3u, 3u}) e.u32(v);
  for (std::uint32_t v : {0u, 0u, 4u, 0u, 4u, 4u}) e.u16(v);
  e.close(Format::kEmf, 0);
  const std::size_t wide = e.bytes.size();
  e.u32(84);
  e.u32(0);
  for (int i = 0; i < 7; ++i) e.u32(0);  // bounds, mode, scales
  for (std::uint32_t v : {100u, 200u, 2u, 76u, 0u, 0u, 0u, 0u, 0u, 0u}) e.u32(v);
  e.u16(0x00C9);
  e.u16(0x4E2D);
  e.close(Format::kEmf, wide);
  read = read_records(e.bytes, Format::kEmf);
  ASSERT_TRUE(read.file) << read.error;
  EXPECT_EQ(polygons_of(read.file->records[0], Format::kEmf).at(0).size(), 3u);
  const auto et = text_of(read.file->records[1], Format::kEmf);
  ASSERT_TRUE(et);
  EXPECT_EQ(et->wide, (std::u16string{u'\u00c9', u'\u4e2d'}));
  EXPECT_EQ(et->bytes, "\xc9?");
  EXPECT_EQ(et->at, (Pair{100, 200}));

  // A ring count, a string length and a string offset beyond their records.
  Bytes bad = w.bytes;
  set16(bad, 8, 9);
  EXPECT_FALSE(read_records(bad, Format::kWmf).file);
  // Ring counts that cover fewer points than the record holds, as counts cut to fit would.
  bad = w.bytes;
  set16(bad, 10, 1);
  EXPECT_FALSE(read_records(bad, Format::kWmf).file);
  bad = w.bytes;
  set16(bad, text + 10, 30);
  EXPECT_FALSE(read_records(bad, Format::kWmf).file);
  bad = e.bytes;
  set32(bad, wide + 8 + 40, 200);
  EXPECT_FALSE(read_records(bad, Format::kEmf).file);
}

}  // namespace
}  // namespace metaink::testing
