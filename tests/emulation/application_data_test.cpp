// Application data of embedded pictures through the layer, and the layer's handlers of inserted
// objects and hyperlinks, with a recording driver behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "emulation/records.h"

namespace metaink::test {
namespace {

constexpr std::size_t kCapInsertObject = 34;
constexpr std::size_t kTransformCapabilities[] = {63, 64, 66};
const CgiPoint kPlacement[2] = {real_point(10, 20), real_point(60, 120)};

CgiInsertRecord named(const std::string& path, std::uint16_t type) {
  CgiInsertRecord object{};
  object.kind = CGI_INSERT_FILE;
  object.file_type = type;
  std::strncpy(object.u.file.name, path.c_str(), sizeof object.u.file.name - 1);
  return object;
}

constexpr std::uint32_t kEmbeddedRecords = static_cast<std::uint32_t>(-1101);

// A record of `type` whose length word counts `fields`.
std::vector<std::uint8_t> record(std::uint16_t type, const std::vector<std::uint8_t>& fields) {
  std::vector<std::uint8_t> r(4 + fields.size(), 0);
  r[0] = static_cast<std::uint8_t>(type & 0xFF);
  r[1] = static_cast<std::uint8_t>(type >> 8);
  r[2] = static_cast<std::uint8_t>(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) r[4 + i] = fields[i];
  return r;
}

// The data of every APPLICATION DATA that reached the driver.
std::vector<std::vector<std::uint8_t>> application_data(const LayerOnRecorder& l) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const RecordedElement* e : all_sent(l, element::kApplicationData)) {
    element::RecordReader r = e->reader();
    r.integer();
    const auto bytes = r.data();
    out.emplace_back(bytes.begin(), bytes.end());
  }
  return out;
}

// A driver that takes colour indexes gets the embedded records' colours as indexes of the
// colour table that the layer sends it for the picture body; the embedded table is kept, not
// sent.
TEST(ApplicationData, EmbeddedColoursBecomeIndexesOfTheLayersTable) {
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[38] = 0; });
  open_body(l.ctx);
  auto table = record(1560, {3, 0, 255, 0, 0, 0, 200, 0, 0, 0, 255});
  CApplData(l.ctx, kEmbeddedRecords, static_cast<std::uint16_t>(table.size()), table.data());
  // Colour fields at 10 to 15; 5 lies beyond the table.
  auto shapes = record(820, {0, 0, 0, 0, 0, 0, 2, 0, 1, 2, 5, 1});
  auto registered = shapes;
  registered[14] = 0;
  CApplData(l.ctx, kEmbeddedRecords, static_cast<std::uint16_t>(shapes.size()), shapes.data());
  // On the front context the caller's buffer only loses the index beyond the table.
  EXPECT_EQ(shapes, registered);
  // Only 20 bytes of a record with 48 colour fields: those inside are rewritten, no more read.
  auto cut = record(1108, std::vector<std::uint8_t>(16, 1));
  CApplData(l.ctx, kEmbeddedRecords, static_cast<std::uint16_t>(cut.size()), cut.data());
  auto other = record(820, {0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2});
  CApplData(l.ctx, 1101, static_cast<std::uint16_t>(other.size()), other.data());
  C_EndPic(l.ctx);

  const auto data = application_data(l);
  ASSERT_EQ(data.size(), 3u);
  const auto tables = all_sent(l, element::kColourTable);
  ASSERT_FALSE(tables.empty());
  element::RecordReader r = tables.back()->reader();
  const std::uint32_t first = r.colour_index();
  std::vector<element::Rgb> sent;
  while (!r.at_end() && !r.short_read) sent.push_back(r.direct_colour());
  const auto colour_at = [&](std::uint8_t index) {
    EXPECT_GE(index, first);
    EXPECT_LT(index - first, sent.size());
    const element::Rgb c =
        index >= first && index - first < sent.size() ? sent[index - first] : element::Rgb{1, 2, 3};
    return std::vector<int>{c.r, c.g, c.b};
  };
  const std::vector<int> red{255, 0, 0}, green{0, 200, 0}, blue{0, 0, 255};
  const std::vector<std::vector<int>> wanted = {blue, red, green, blue, red, green};
  for (std::size_t i = 0; i < wanted.size(); ++i)
    EXPECT_EQ(colour_at(data[0][10 + i]), wanted[i]) << i;
  ASSERT_EQ(data[1].size(), 20u);
  for (std::size_t at : {6, 10, 14, 18}) EXPECT_EQ(colour_at(data[1][at]), green) << at;
  EXPECT_EQ(data[1][7], 1);
  EXPECT_EQ(data[2], other);
}

// Without the layer the table is kept and the fields keep their indexes, but for one past it.
TEST(ApplicationData, WithoutTheLayerIndexesStay) {
  Attached a;
  a.ctx->capabilities[38] = 0;
  CSetColrSelMode(a.ctx, 0);
  auto table = record(1560, {2, 0, 255, 0, 0, 0, 200, 0});
  CApplData(a.ctx, kEmbeddedRecords, static_cast<std::uint16_t>(table.size()), table.data());
  auto shapes = record(820, {0, 0, 0, 0, 0, 0, 1, 0, 1, 2, 1, 0});
  CApplData(a.ctx, kEmbeddedRecords, static_cast<std::uint16_t>(shapes.size()), shapes.data());
  element::RecordReader r = a.read_last();
  r.integer();
  const auto bytes = r.data();
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 10, bytes.end()),
            (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(a.driver->codes().size(), 2u) << "the table record is kept, not sent";
}

// A colour table of no colours, or one too short for its first colour, leaves none in force:
// every colour field is then past the table and becomes 0.
TEST(ApplicationData, AnEmptyColourTableReplacesTheOneInForce) {
  const auto send = [](BindingContext* ctx, std::vector<std::uint8_t> r) {  // rewritten in place
    CApplData(ctx, kEmbeddedRecords, static_cast<std::uint16_t>(r.size()), r.data());
  };
  const auto shape_colours = [](const Attached& a) {
    element::RecordReader r = a.read_last();
    r.integer();
    const auto bytes = r.data();
    return std::vector<std::uint8_t>(bytes.begin() + 10, bytes.end());
  };
  const struct {
    const char* why;
    std::vector<std::uint8_t> table;
  } cases[] = {{"count 0", {0, 0}}, {"no whole colour", {3, 0, 255, 0}}};
  for (const auto& k : cases) {
    Attached a;
    a.ctx->capabilities[38] = 0;
    CSetColrSelMode(a.ctx, 0);
    send(a.ctx, record(1560, {2, 0, 255, 0, 0, 0, 200, 0}));
    const auto shapes = record(820, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1});
    send(a.ctx, shapes);
    ASSERT_EQ(shape_colours(a), std::vector<std::uint8_t>(6, 1)) << "inside the first table";
    send(a.ctx, record(1560, k.table));
    send(a.ctx, shapes);
    EXPECT_EQ(shape_colours(a), std::vector<std::uint8_t>(6, 0)) << k.why;
  }
}

// Asked for them, the front context sends its own tables after the request, unrewritten; a
// driver that takes names keeps its font fields, and the names reach the layer's list.
TEST(ApplicationData, ARequestSendsTheFrontContextsTablesAfterIt) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "m");
  const char* const names[] = {"Arial", "Courier New"};
  CSetFontList(l.ctx, 2, names);
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "p");
  C_BeginPicBody(l.ctx);
  const CgiDirectColour colours[2] = {{10, 20, 30}, {40, 50, 60}};
  CSetColrTable(l.ctx, 0, 2, colours);
  l.forget();
  auto request = record(508, {});
  CApplData(l.ctx, kEmbeddedRecords, static_cast<std::uint16_t>(request.size()), request.data());
  auto text = record(1563, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1});
  const auto sent_text = text;
  CApplData(l.ctx, kEmbeddedRecords, static_cast<std::uint16_t>(text.size()), text.data());

  const auto data = application_data(l);
  ASSERT_EQ(data.size(), 4u);
  EXPECT_EQ(data[0], request);
  ASSERT_EQ(data[1].size(), 3u * 2 + 10);
  EXPECT_EQ(data[1][0] | data[1][1] << 8, 1560);
  EXPECT_EQ(data[1][4], 2);
  EXPECT_EQ(std::vector<std::uint8_t>(data[1].begin() + 6, data[1].begin() + 12),
            (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}));
  ASSERT_EQ(data[2].size(), 65u * 2 + 72);
  EXPECT_EQ(data[2][0] | data[2][1] << 8, 1561);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data[2].data() + 6 + 65)), "Courier New");
  EXPECT_EQ(data[3], sent_text);
  const auto& fonts = l.emu().core.font_lists.lists;
  ASSERT_FALSE(fonts.empty());
  EXPECT_NE(std::find(fonts.back().begin(), fonts.back().end(), "Courier New"), fonts.back().end());
}

constexpr element::Code kInsertObject3D = 1254;
constexpr element::Code kInsertOleObject = 1055;
constexpr element::Code kTransformationMatrix3D = 1528;

// A 3-D object leaves the identity behind it whether or not the driver draws it, and an object
// that is imported leaves no element on the output.
TEST(InsertObjectLayer, ThreeDObjectsLeaveTheIdentityAndPlacementsStayBalanced) {
  for (std::uint32_t capability : {0u, 0xFFFFFFFFu}) {
    LayerOnRecorder l([capability](RecordingDriver& d) {
      d.capabilities[kCapInsertObject] = capability;
      for (std::size_t n : kTransformCapabilities) d.capabilities[n] = 0xFFFFFFFFu;
    });
    open_body(l.ctx);
    l.forget();
    const CgiPoint3 corners[2] = {{cgi_f64(1), cgi_f64(2), cgi_f64(3)},
                                  {cgi_f64(4), cgi_f64(5), cgi_f64(6)}};
    const CgiInsertRecord object = named("/nonexistent.drw", 0x0500);
    C_InsertObject3D(l.ctx, corners, &object);
    EXPECT_EQ(all_sent(l, kInsertObject3D).size(), capability == 0 ? 0u : 1u) << capability;
    EXPECT_EQ(all_sent(l, kTransformationMatrix3D).size(), 1u) << capability;
    EXPECT_EQ(l.emu().core.placements.size(), capability == 0 ? 1u : 0u) << capability;
  }
}

// Linked objects go on even when the driver lacks embedded objects; hyperlinks go on as given.
TEST(InsertObjectLayer, LinkedObjectsAndHyperlinksAlwaysGoOn) {
  LayerOnRecorder l([](RecordingDriver& d) {
    d.capabilities[kCapInsertObject] = 0;
    d.capabilities[99] = 0xFFFFFFFFu;
  });
  open_body(l.ctx);
  l.forget();
  CgiOleObject ole{};
  std::strcpy(ole.object.name, "object.bin");
  ole.object.kind = 1;
  C_InsertOleObject(l.ctx, kPlacement, &ole);
  element::RecordReader r = only_sent(l, kInsertOleObject);
  EXPECT_EQ(r.point().y, 20);
  CgiLink link{7, "a link"};
  CgiLinkGeometry geometry{};
  geometry.corners[0] = real_point(5, 6);
  geometry.colour = {255, 0, 0};
  CgiLinkAnchor anchor{};
  CgiLinkTarget target{};
  std::strcpy(target.second, "target");
  C_HyperLinkDef(l.ctx, &link, &geometry, &anchor, &target);
  element::RecordReader h = only_sent(l, element::kHyperlinkDefinition);
  EXPECT_EQ(h.index(), 7);
  h.align(4);
  const auto text = h.raw(264);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data()) + 4), "a link");
  h.align(4);
  EXPECT_EQ(h.point().x, 5);
}

// A linked object inside a segment that the layer records goes on each time the segment is
// drawn, placed by the copy's matrix, and not while it is recorded.
TEST(InsertObjectLayer, ALinkedObjectInARecordedSegmentGoesOnWithEachCopy) {
  constexpr std::size_t kCapSegments = 35;
  LayerOnRecorder l([](RecordingDriver& d) {
    d.capabilities[kCapSegments] = 0;
    d.capabilities[99] = 0xFFFFFFFFu;
  });
  open_body(l.ctx);
  l.forget();
  const CgiPoint extent[2] = {real_point(0, 0), real_point(100, 100)};
  CBeginSeg(l.ctx, 1, extent, "s");
  CgiOleObject ole{};
  std::strcpy(ole.object.name, "object.bin");
  ole.object.kind = 1;
  C_InsertOleObject(l.ctx, kPlacement, &ole);
  CEndSeg(l.ctx);
  EXPECT_TRUE(all_sent(l, kInsertOleObject).empty());
  const struct { double scale, tx; } kCopies[] = {{1, 0}, {2, 5}};
  for (const auto& c : kCopies) {
    const CgiValue m[4] = {cgi_f64(c.scale), cgi_f64(0), cgi_f64(0), cgi_f64(c.scale)};
    const CgiValue t[2] = {cgi_f64(c.tx), cgi_f64(0)};
    CCopySeg(l.ctx, 1, m, t, 1);
  }
  const auto sent = all_sent(l, kInsertOleObject);
  ASSERT_EQ(sent.size(), std::size(kCopies));
  for (std::size_t i = 0; i < sent.size(); ++i) {
    element::RecordReader r = sent[i]->reader();
    const element::Point p1 = r.point(), p2 = r.point();
    EXPECT_EQ(p1.x, kCopies[i].scale * 10 + kCopies[i].tx) << i;
    EXPECT_EQ(p2.y, kCopies[i].scale * 120) << i;
  }
}

}  // namespace
}  // namespace metaink::test
