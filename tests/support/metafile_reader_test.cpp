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
      {"cut short", "size", Format::kWmf, [](Bytes& b) { b.resize(b.size() - 6); }},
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

}  // namespace
}  // namespace metaink::testing
