// Pictures spooled for a driver that takes colours or fonts only by index: replayed after the
// COLOUR TABLE or FONT LIST it needs, from temporary files that never outlive the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "binding/context.h"
#include "emulation/core.h"
#include "emulation/records.h"
#include "emulation/watched_layer.h"
#include "platform/platform.h"
#include "text/charsets.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;
namespace fs = std::filesystem;

constexpr std::size_t kCapColourSelection = 38;
constexpr std::size_t kCapFontSelection = 39;
constexpr std::uint16_t kCapSpooling = 51;

void colours_by_index(RecordingDriver& d) { d.capabilities[kCapColourSelection] = 0; }
void fonts_by_index(RecordingDriver& d) { d.capabilities[kCapFontSelection] = 0; }
void both_by_index(RecordingDriver& d) {
  colours_by_index(d);
  fonts_by_index(d);
}

// Temporary files go to a directory of the test's own, which must be empty at the end.
struct TempDirectory {
  fs::path path;
  TempDirectory() {
    path = fs::temp_directory_path() /
           ("metaink-spool-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(path);
    platform::set_temp_directory(path.string().c_str());
  }
  ~TempDirectory() {
    platform::set_temp_directory(nullptr);
    fs::remove_all(path);
  }
  std::size_t files() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), {}));
  }
};

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend bool operator<(const Rgb& a, const Rgb& b) {
    return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b);
  }
};

void set_font(BindingContext* ctx, std::string_view name) {
  CgiFont font{};
  font.index = static_cast<std::int32_t>(name.size());
  name.copy(font.name, sizeof font.name);
  CSetTextFont(ctx, &font);
}

struct PictureSpec {
  std::vector<Rgb> fills;
  const char* font;
};

// The statuses every call returned.
using Statuses = std::set<std::uint16_t>;

// Application data of an embedded picture (identifier -1101): its begin record, marked, and its
// end record. Between them the binding, not END PICTURE, ends the picture's colours.
constexpr std::uint32_t kEmbeddedRecords = static_cast<std::uint32_t>(-1101);
void embedded_record(BindingContext* ctx, std::uint16_t type) {
  std::uint8_t record[8] = {static_cast<std::uint8_t>(type), 0, 4, 0, 0, 0, 0, 'm'};
  CApplData(ctx, kEmbeddedRecords, sizeof record, record);
}

// A picture of `spec`; with `embedded_end` its END PICTURE comes inside an embedded picture's
// application data.
void picture(BindingContext* ctx, const PictureSpec& spec, Statuses& s, bool embedded_end = false) {
  s.insert(C_BeginPic(ctx, "p"));
  s.insert(CSetColrSelMode(ctx, 1));
  const CgiPoint extent[2] = {real_point(0, 0), real_point(1000, 1000)};
  s.insert(CSetVDCExtent(ctx, extent));
  s.insert(C_BeginPicBody(ctx));
  s.insert(CSetFillIntStyle(ctx, 1));
  double x = 0;
  for (const Rgb& c : spec.fills) {
    const CgiColour colour{c.r, c.g, c.b, 0, 0, {}};
    s.insert(CSetFillColr(ctx, &colour));
    const CgiPoint ring[3] = {real_point(x, 0), real_point(x + 50, 0), real_point(x, 50)};
    s.insert(CPolygon(ctx, 3, ring));
    x += 100;
  }
  set_font(ctx, spec.font);
  const CgiPoint at = real_point(10, 500);
  s.insert(CText(ctx, &at, 1, "A"));
  constexpr std::uint16_t kBegin = 0, kEnd = 1;
  if (embedded_end) embedded_record(ctx, kBegin);
  s.insert(C_EndPic(ctx));
  if (embedded_end) embedded_record(ctx, kEnd);
}

const PictureSpec kPictures[2] = {{{{255, 0, 0}, {0, 128, 0}, {255, 0, 0}}, "Arial"},
                                  {{{0, 0, 255}}, "Courier"}};

Statuses two_pictures(BindingContext* ctx) {
  Statuses s;
  s.insert(C_OpenDevice(ctx, "m"));
  s.insert(CSetVDCType(ctx, 1));
  s.insert(CSetFontSelMode(ctx, 1));
  for (const PictureSpec& p : kPictures) picture(ctx, p, s);
  s.insert(C_CloseDevice(ctx));
  return s;
}

// What the driver was told per picture: the font names listed before it, its colour table, and
// the colour each filled polygon had through that table.
struct Seen {
  std::vector<std::vector<std::string>> font_lists;
  std::vector<std::vector<Rgb>> tables;
  std::vector<std::vector<Rgb>> fills;
  std::vector<bool> table_before_body_elements;  // after BEGIN PICTURE BODY, before any fill
};

Seen seen(const RecordingDriver& d) {
  Seen s;
  std::vector<Rgb> table;
  Rgb fill{};
  bool in_body = false, filled = false;
  for (const RecordedElement& e : d.elements) {
    auto r = e.reader();
    const auto params = std::span(e.bytes).subspan(24);
    switch (e.code()) {
      case el::kFontList: {
        std::vector<std::string> names;
        for (std::size_t at = 0; at + 4 <= params.size();) {
          std::uint32_t n = 0;
          std::memcpy(&n, params.data() + at, 4);
          names.emplace_back(reinterpret_cast<const char*>(params.data() + at + 4), n);
          at += 4 + n;
        }
        s.font_lists.push_back(names);
        break;
      }
      case el::kBeginPictureBody:
        s.fills.emplace_back();
        in_body = true;
        filled = false;
        break;
      case el::kColourTable: {
        std::int32_t first = 0;
        std::memcpy(&first, params.data(), 4);
        EXPECT_EQ(first, 0);
        table.clear();
        for (std::size_t at = 4; at + 3 <= params.size(); at += 3)
          table.push_back({params[at], params[at + 1], params[at + 2]});
        s.tables.push_back(table);
        s.table_before_body_elements.push_back(in_body && s.fills.back().empty() && !filled);
        break;
      }
      case el::kFillColour: {
        const std::uint32_t index = r.u32();
        fill = index < table.size() ? table[index] : Rgb{1, 2, 3};
        filled = true;
        break;
      }
      case el::kPolygon:
        if (!s.fills.empty()) s.fills.back().push_back(fill);
        break;
      default:
        break;
    }
  }
  return s;
}

TEST(Spooling, EachPictureGetsItsFontListAndItsOwnColourTableFirst) {
  TempDirectory temp;
  {
    LayerOnRecorder l(both_by_index);
    const Statuses statuses = two_pictures(l.ctx);
    EXPECT_EQ(statuses, Statuses{0});
    const Seen s = seen(*l.driver);
    ASSERT_EQ(s.tables.size(), 2u);
    ASSERT_EQ(s.fills.size(), 2u);
    for (std::size_t p = 0; p < 2; ++p) {
      EXPECT_TRUE(s.table_before_body_elements[p]) << p;
      EXPECT_EQ(s.fills[p], kPictures[p].fills) << p;
      // The table holds only this picture's colours.
      const std::set<Rgb> used(kPictures[p].fills.begin(), kPictures[p].fills.end());
      EXPECT_EQ(std::set<Rgb>(s.tables[p].begin(), s.tables[p].end()), used) << p;
    }
    ASSERT_EQ(s.font_lists.size(), 2u);
    for (const auto& names : s.font_lists)
      EXPECT_EQ(names, (std::vector<std::string>{"Arial", "Courier"}));
    // Each FONT LIST precedes its picture.
    const auto codes = l.sent();
    std::size_t last_list = codes.size();
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] == el::kFontList) last_list = i;
      if (codes[i] != el::kBeginPicture) continue;
      EXPECT_LT(last_list, i);
      last_list = codes.size();
    }
  }
  EXPECT_EQ(temp.files(), 0u);
}

// The binding ends an embedded picture's colours once, at its end record: the second picture
// still gets its own colours.
TEST(Spooling, AnEmbeddedPicturesEndKeepsEachPictureItsColours) {
  TempDirectory temp;
  LayerOnRecorder l(both_by_index);
  Statuses statuses;
  C_OpenDevice(l.ctx, "m");
  CSetVDCType(l.ctx, 1);
  picture(l.ctx, kPictures[0], statuses, true);
  picture(l.ctx, kPictures[1], statuses);
  C_CloseDevice(l.ctx);
  EXPECT_EQ(statuses, Statuses{0});
  const Seen s = seen(*l.driver);
  ASSERT_EQ(s.tables.size(), 2u);
  ASSERT_EQ(s.fills.size(), 2u);
  for (std::size_t p = 0; p < 2; ++p) {
    EXPECT_EQ(s.fills[p], kPictures[p].fills) << p;
    const std::set<Rgb> used(kPictures[p].fills.begin(), kPictures[p].fills.end());
    EXPECT_EQ(std::set<Rgb>(s.tables[p].begin(), s.tables[p].end()), used) << p;
  }
}

TEST(Spooling, BodySpoolingAloneReplaysEachBodyAtItsEnd) {
  TempDirectory temp;
  LayerOnRecorder l(colours_by_index);
  Statuses statuses;
  C_OpenDevice(l.ctx, "m");
  CSetVDCType(l.ctx, 1);
  picture(l.ctx, kPictures[0], statuses);
  // The first body is on the driver before the second picture starts.
  EXPECT_TRUE(l.sent(el::kPolygon));
  std::uint32_t spooling = 1;
  C_InqSupport(l.ctx, kCapSpooling, &spooling);
  EXPECT_EQ(spooling, 0xFFFFFFFFu);
  EXPECT_EQ(temp.files(), 0u);
  picture(l.ctx, kPictures[1], statuses);
  C_CloseDevice(l.ctx);
  EXPECT_EQ(statuses, Statuses{0});
  const Seen s = seen(*l.driver);
  ASSERT_EQ(s.fills.size(), 2u);
  for (std::size_t p = 0; p < 2; ++p) EXPECT_EQ(s.fills[p], kPictures[p].fills) << p;
  EXPECT_TRUE(s.font_lists.empty());
}

TEST(Spooling, ClientsSeeTheSpoolAndEndingInMidPictureLeavesNoFile) {
  TempDirectory temp;
  {
    LayerOnRecorder l(both_by_index);
    C_OpenDevice(l.ctx, "m");
    C_BeginPic(l.ctx, "p");
    C_BeginPicBody(l.ctx);
    std::uint32_t spooling = 1;
    C_InqSupport(l.ctx, kCapSpooling, &spooling);
    EXPECT_EQ(spooling, 0u);
    EXPECT_GT(temp.files(), 0u);
    EXPECT_FALSE(l.sent(el::kBeginPicture));  // nothing reaches the driver before the end
  }
  EXPECT_EQ(temp.files(), 0u);
}

// The record that the front context hands its driver entry for `draw`.
std::vector<std::uint8_t> record_of(BindingContext* ctx, void (*draw)(BindingContext*)) {
  static std::vector<std::uint8_t> captured;
  const DriverLongEntry entry = ctx->long_entry;
  ctx->long_entry = [](std::uint64_t, std::int16_t, void* block, std::uint32_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    captured.assign(bytes, bytes + size);
    return std::uint32_t{0};
  };
  draw(ctx);
  ctx->long_entry = entry;
  return captured;
}

TEST(Spooling, TheSixteenBitEntrySpoolsAndTheExtentIsKeptMeanwhile) {
  TempDirectory temp;
  LayerOnRecorder l(colours_by_index);
  C_OpenDevice(l.ctx, "m");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "p");
  C_BeginPicBody(l.ctx);
  // A VDC EXTENT spooled with the body is the layer's extent at once.
  const CgiPoint extent[2] = {real_point(-10, 20), real_point(2000, 1000)};
  CSetVDCExtent(l.ctx, extent);
  EXPECT_EQ(std::vector<double>(l.emu().descriptors.vdc_extent, l.emu().descriptors.vdc_extent + 4),
            (std::vector<double>{-10, 20, 2000, 1000}));
  std::vector<std::uint8_t> line = record_of(l.ctx, [](BindingContext* ctx) {
    const CgiPoint points[2] = {real_point(1, 2), real_point(3, 4)};
    CLine(ctx, 2, points);
  });
  ASSERT_FALSE(line.empty());
  l.ctx->short_entry(DRIVER_OP_ELEMENT, line.data(), static_cast<std::uint32_t>(line.size()));
  EXPECT_FALSE(l.sent(el::kPolyline));  // spooled, not drawn
  C_EndPic(l.ctx);
  const auto codes = l.sent();
  const auto body = std::find(codes.begin(), codes.end(), el::kBeginPictureBody);
  const auto polyline = std::find(codes.begin(), codes.end(), el::kPolyline);
  EXPECT_NE(polyline, codes.end());
  EXPECT_LT(body, polyline);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), el::kPolyline), 1);
  C_CloseDevice(l.ctx);
  EXPECT_EQ(temp.files(), 0u);
}

TEST(Spooling, CellsPassedByReferenceAreSpooledWithTheRecord) {
  TempDirectory temp;
  WatchedLayer l(colours_by_index);
  open_body(l.ctx);
  const CgiPoint corners[3] = {real_point(0, 0), real_point(30, 20), real_point(30, 0)};
  const std::int32_t dimensions[2] = {3, 2};
  std::vector<std::uint8_t> cells = {1, 2, 3, 0, 4, 5, 6, 0};
  CCellArray(l.ctx, corners, dimensions, -8, 0, cells.data());
  const std::vector<std::uint8_t> wanted = cells;
  std::fill(cells.begin(), cells.end(), 0xEE);
  C_EndPic(l.ctx);
  ASSERT_EQ(cells_seen().size(), 1u);
  EXPECT_EQ(cells_seen()[0], wanted);
}

// A driver that refuses one element gets every other element of a three-picture metafile,
// whichever spool holds it, and the refusal reaches the client.
TEST(Spooling, ARefusedElementLosesOnlyItself) {
  const struct {
    void (*kinds)(RecordingDriver&);
    const char* name;
  } spools[] = {{colours_by_index, "body"}, {fonts_by_index, "picture"}, {both_by_index, "both"}};
  constexpr std::uint32_t kRefusal = 7;
  for (const auto& spool : spools) {
    for (const el::Code refused : {el::kDisjointPolyline, el::kDeviceViewportMapping}) {
      TempDirectory temp;
      LayerOnRecorder l([&](RecordingDriver& d) {
        spool.kinds(d);
        d.status_of[refused] = kRefusal;
      });
      Statuses statuses;
      statuses.insert(C_OpenDevice(l.ctx, "m"));
      CSetVDCType(l.ctx, 1);
      for (int p = 0; p < 3; ++p) {
        C_BeginPic(l.ctx, "p");
        CSetDevVpMap(l.ctx, 1, 0, 0);
        C_BeginPicBody(l.ctx);
        const CgiPoint line[2] = {real_point(0, 0), real_point(10, 10)};
        CDisjLine(l.ctx, 2, line);
        CLine(l.ctx, 2, line);
        const CgiPoint ring[3] = {real_point(0, 0), real_point(50, 0), real_point(0, 50)};
        CPolygon(l.ctx, 3, ring);
        C_EndPic(l.ctx);
      }
      statuses.insert(C_CloseDevice(l.ctx));
      const auto codes = l.sent();
      const auto count = [&](el::Code c) { return std::count(codes.begin(), codes.end(), c); };
      for (const el::Code c : {el::kBeginPicture, el::kBeginPictureBody, el::kDeviceViewportMapping,
                               el::kDisjointPolyline, el::kPolyline, el::kPolygon, el::kEndPicture})
        EXPECT_EQ(count(c), 3) << spool.name << " " << refused << " " << c;
      EXPECT_EQ(count(el::kEndMetafile), 1) << spool.name << " " << refused;
      EXPECT_TRUE(statuses.count(kRefusal)) << spool.name << " " << refused;
      EXPECT_EQ(temp.files(), 0u);
    }
  }
}

// The colour that the driver's table holds, at the time it gets it, for each LINE COLOUR and
// FILL COLOUR index it receives.
std::vector<Rgb> drawn_colours(const RecordingDriver& d) {
  std::map<std::uint32_t, Rgb> table;
  std::vector<Rgb> drawn;
  for (const RecordedElement& e : d.elements) {
    const auto params = std::span(e.bytes).subspan(24);
    if (e.code() == el::kColourTable) {
      std::uint32_t first = 0;
      std::memcpy(&first, params.data(), 4);
      for (std::size_t at = 4; at + 3 <= params.size(); at += 3)
        table[first++] = {params[at], params[at + 1], params[at + 2]};
    } else if (e.code() == el::kLineColour || e.code() == el::kFillColour) {
      std::uint32_t index = 0;
      std::memcpy(&index, params.data(), 4);
      drawn.push_back(table.count(index) ? table[index] : Rgb{1, 2, 3});
    }
  }
  return drawn;
}

// A client of indexed colour with a table of its own, in front of a driver that takes only
// indexes: each index draws the colour that the client's table gives it.
TEST(Spooling, AClientsColourTableNamesTheColoursDrawnBehindAnIndexDriver) {
  TempDirectory temp;
  LayerOnRecorder l(colours_by_index);
  C_OpenDevice(l.ctx, "m");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "p");
  CSetColrSelMode(l.ctx, 0);
  C_BeginPicBody(l.ctx);
  const CgiDirectColour table[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  CSetColrTable(l.ctx, 0, 3, table);
  const CgiPoint line[2] = {real_point(0, 0), real_point(10, 10)};
  const CgiPoint ring[3] = {real_point(0, 0), real_point(50, 0), real_point(0, 50)};
  for (const std::uint32_t index : {2u, 0u, 1u}) {
    const CgiColour colour{index, 0, 0, 0, 0, {}};
    CSetLineColr(l.ctx, &colour);
    CLine(l.ctx, 2, line);
  }
  CSetFillIntStyle(l.ctx, 1);
  const CgiColour green{1, 0, 0, 0, 0, {}};
  CSetFillColr(l.ctx, &green);
  CPolygon(l.ctx, 3, ring);
  C_EndPic(l.ctx);
  C_CloseDevice(l.ctx);
  const std::vector<Rgb> drawn = drawn_colours(*l.driver);
  const Rgb red{255, 0, 0}, lime{0, 255, 0}, blue{0, 0, 255};
  // What the driver's defaults may send first does not count: the last four are the client's.
  ASSERT_GE(drawn.size(), 4u);
  EXPECT_EQ(std::vector<Rgb>(drawn.end() - 4, drawn.end()),
            (std::vector<Rgb>{blue, red, lime, lime}));
}

// An embedded import that stops in mid-picture, without END PICTURE or END METAFILE, leaves the
// outer pictures and metafile whole, live and through each spool.
TEST(Spooling, AnImportThatStopsInMidPictureLeavesTheOuterFileWhole) {
  const struct {
    void (*kinds)(RecordingDriver&);
    const char* name;
  } roads[] = {{nullptr, "live"},
               {colours_by_index, "body"},
               {fonts_by_index, "picture"},
               {both_by_index, "both"}};
  for (const auto& road : roads) {
    TempDirectory temp;
    LayerOnRecorder l([&](RecordingDriver& d) {
      if (road.kinds) road.kinds(d);
    });
    C_OpenDevice(l.ctx, "m");
    CSetVDCType(l.ctx, 1);
    for (int p = 0; p < 2; ++p) {
      C_BeginPic(l.ctx, "outer");
      C_BeginPicBody(l.ctx);
      if (p == 0) {
        HostRecord embedded{};
        embedded.kind = HOST_KIND_EMBEDDED;
        embedded.long_entry = emulation::emu_entry32;
        BindingContext* inner = C_OpenCGI();
        ASSERT_EQ(C_Init(inner, "", "", 0, l.ctx->driver_handle, &embedded), 0);
        C_OpenDevice(inner, "inner");
        C_BeginPic(inner, "inner");
        C_BeginPicBody(inner);
        const CgiPoint line[2] = {real_point(0, 0), real_point(10, 10)};
        CLine(inner, 2, line);
        C_Term(inner);
        C_CloseCGI(inner);
      }
      const CgiPoint ring[3] = {real_point(0, 0), real_point(50, 0), real_point(0, 50)};
      CPolygon(l.ctx, 3, ring);
      C_EndPic(l.ctx);
    }
    C_CloseDevice(l.ctx);
    const auto codes = l.sent();
    const auto count = [&](el::Code c) { return std::count(codes.begin(), codes.end(), c); };
    EXPECT_EQ(count(el::kBeginPicture), 2) << road.name;
    EXPECT_EQ(count(el::kPolyline), 1) << road.name;
    EXPECT_EQ(count(el::kPolygon), 2) << road.name;
    EXPECT_EQ(count(el::kEndPicture), 2) << road.name;
    EXPECT_EQ(count(el::kEndMetafile), 1) << road.name;
    EXPECT_EQ(temp.files(), 0u) << road.name;
  }
}

// The character sets a driver hears in a picture: the default of each slot that BEGIN PICTURE
// sets up, then the client's, spooled or not; a set the client took in the spooled picture
// does not keep the replayed picture from setting up the slot first.
TEST(Spooling, ASpooledPictureSetsUpItsCharacterSetsFirst) {
  const auto sets_heard = [](const std::function<void(RecordingDriver&)>& setup) {
    LayerOnRecorder l(setup);
    open_body(l.ctx);
    C_SetCharacterSet(l.ctx, text::kCharsetShiftJis, 1);
    C_EndPic(l.ctx);
    C_CloseDevice(l.ctx);
    std::vector<std::pair<std::uint32_t, std::uint16_t>> heard;
    for (const RecordedElement* e : all_sent(l, el::kCharacterSet)) {
      auto r = e->reader();
      const std::uint32_t set = r.u32();
      heard.emplace_back(set, r.word());
    }
    return heard;
  };
  const auto direct = sets_heard({});
  ASSERT_EQ(direct.size(), 4u);
  EXPECT_EQ(direct[0], std::make_pair(text::kCharsetAnsi, std::uint16_t{1}));
  EXPECT_EQ(direct[3].second, 1u);
  EXPECT_EQ(sets_heard(fonts_by_index), direct);
  EXPECT_EQ(sets_heard(colours_by_index), direct);
}

TEST(Spooling, AFailingFileGivesStatus303AndLeavesNoFile) {
  TempDirectory temp;
  bool failed = false;
  for (std::uint64_t nth = 1; nth < 64; ++nth) {
    Statuses statuses;
    {
      LayerOnRecorder l(both_by_index);
      platform::fail_file_operation_at(nth);
      statuses = two_pictures(l.ctx);
      platform::fail_file_operation_at(0);
    }
    statuses.erase(0);
    for (std::uint16_t s : statuses) EXPECT_EQ(s, DRIVER_ERROR_WRITE) << nth;
    failed = failed || !statuses.empty();
    EXPECT_EQ(temp.files(), 0u) << nth;
  }
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace metaink::test
