// Embedded objects imported through a real filter library (the example "drw" filter and a
// file-type library, loaded from beside the library), with the layer in front of a recording
// driver that does not draw embedded objects itself.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "emulation/records.h"
#include "metaink/io.h"

namespace metaink::test {
namespace {

constexpr std::size_t kCapInsertObject = 34;
constexpr element::Code kInsertObject = 1054;
constexpr std::size_t kTransformCapabilities[] = {63, 64, 66};

std::vector<std::int32_t> notices;

std::uint32_t note(std::uint64_t, std::uint32_t, std::int32_t id, std::uint32_t, std::uint32_t,
                   std::uint32_t, void*) {
  notices.push_back(id);
  return 0;
}

// The layer in front of a recorder without embedded objects, with a host that notes notices.
struct Embedding {
  BindingContext* ctx = nullptr;
  RecordingDriver* driver = nullptr;
  HostRecord host{};

  Embedding() {
    notices.clear();
    driver = &fresh_recorder();
    native_driver(*driver);
    driver->capabilities[kCapInsertObject] = 0;
    // The layer applies transformations itself, so the mapping shows in the points.
    for (std::size_t n : kTransformCapabilities) driver->capabilities[n] = 0;
    host = driver->host(true);
    host.callback = note;
    ctx = C_OpenCGI();
    EXPECT_EQ(C_Init(ctx, "out.wmf", "", 0, 0, &host), 0);
    open_body(ctx);
  }
  ~Embedding() {
    C_Term(ctx);
    C_CloseCGI(ctx);
  }
  std::size_t count(element::Code code) const {
    std::size_t n = 0;
    for (const auto& e : driver->elements) n += e.code() == code;
    return n;
  }
  // The points of every POLYLINE that reached the driver, in order.
  std::vector<std::vector<double>> polylines() const {
    std::vector<std::vector<double>> out;
    for (const auto& e : driver->elements) {
      if (e.code() != element::kPolyline) continue;
      element::RecordReader r = e.reader();
      std::vector<double> xy;
      while (!r.at_end() && r.remaining() >= 24) {
        const auto p = r.flagged_point();
        xy.push_back(p.x);
        xy.push_back(p.y);
      }
      out.push_back(xy);
    }
    return out;
  }
};

std::string temp_file(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void line(BindingContext* ctx, double x1, double y1, double x2, double y2) {
  const CgiPoint points[2] = {real_point(x1, y1), real_point(x2, y2)};
  CLine(ctx, 2, points);
}

const CgiPoint kPlacement[2] = {real_point(10, 20), real_point(60, 120)};

CgiInsertRecord named(const std::string& path, std::uint16_t type = CGI_FILE_TYPE_DETECT) {
  CgiInsertRecord object{};
  object.kind = CGI_INSERT_FILE;
  object.file_type = type;
  std::strncpy(object.u.file.name, path.c_str(), sizeof object.u.file.name - 1);
  return object;
}

// The window holds the file; what lies before and after it would draw if it were read.
TEST(EmbeddedObject, AWindowIsReadExactlyAndMappedOntoThePlacement) {
  Embedding l;
  std::string drawing = "DRW1\nextent 0 0 100 100\nline 2 0 0 100 100\n";
  drawing.resize(50, ' ');
  const std::string content = std::string(99, ' ') + "\n" + drawing + "\nline 2 0 0 50 50\n";
  VlsFile* file = vlsOpenMemFile(VLS_MODE_READ_WRITE);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(vlsWrite(file, content.data(), static_cast<std::int32_t>(content.size())),
            static_cast<std::int32_t>(content.size()));
  ASSERT_EQ(vlsSeek(file, 7, 0), 7);
  CgiInsertRecord object{};
  object.kind = CGI_INSERT_WINDOW;
  object.file_type = CGI_FILE_TYPE_DETECT;
  object.u.window.file = file;
  object.u.window.offset = 100;
  object.u.window.length = 50;
  EXPECT_EQ(C_InsertObject(l.ctx, kPlacement, &object), 0);
  // The outer filter reads on after the window.
  EXPECT_EQ(vlsSeek(file, 0, 1), 150);
  vlsCloseandDelete(file, nullptr);
  line(l.ctx, 200, 200, 300, 300);
  C_EndPic(l.ctx);
  C_CloseDevice(l.ctx);

  const auto lines = l.polylines();
  ASSERT_EQ(lines.size(), 2u);
  const std::vector<double> placed = {10, 20, 60, 120};
  ASSERT_EQ(lines[0].size(), placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_NEAR(lines[0][i], placed[i], 1e-9) << i;
  EXPECT_EQ(lines[1], (std::vector<double>{200, 200, 300, 300}));
  EXPECT_EQ(l.count(element::kBeginMetafile), 1u);
  EXPECT_EQ(l.count(element::kBeginPicture), 1u);
  EXPECT_EQ(l.count(element::kEndPicture), 1u);
  EXPECT_EQ(l.count(kInsertObject), 0u);
  EXPECT_EQ(notices, (std::vector<std::int32_t>{-7, -8}));
}

// Whatever the embedded file does or fails to do, the outer picture goes on unmoved.
TEST(EmbeddedObject, FailedOrBrokenImportsLeaveTheOuterPictureAsItWas) {
  const std::string stops =
      temp_file("stops.drw", "DRW1\nextent 0 0 100 100\nline 2 0 0 100 100\nstop\n");
  const std::string itself = ::testing::TempDir() + "itself.drw";
  temp_file("itself.drw", "DRW1\nextent 0 0 100 100\nembed 0 0 50 50 " + itself + "\n");
  struct Case {
    const char* what;
    CgiInsertRecord object;
    std::size_t inner_lines;
    bool notified;
  };
  const Case cases[] = {
      {"stops without END PICTURE", named(stops), 1, true},
      {"no filter for the format", named(stops, 0x0400), 0, false},
      {"a format not in the table", named(stops, 0x7700), 0, false},
      {"a file the type library does not know", named(temp_file("x.txt", "text")), 0, false},
      {"a file that embeds itself", named(itself), 0, true},
  };
  for (const Case& c : cases) {
    Embedding l;
    C_InsertObject(l.ctx, kPlacement, &c.object);
    line(l.ctx, 200, 200, 300, 300);
    C_EndPic(l.ctx);
    C_CloseDevice(l.ctx);
    const auto lines = l.polylines();
    ASSERT_EQ(lines.size(), c.inner_lines + 1) << c.what;
    EXPECT_EQ(lines.back(), (std::vector<double>{200, 200, 300, 300})) << c.what;
    EXPECT_EQ(l.count(element::kBeginPicture), 1u) << c.what;
    EXPECT_EQ(l.count(element::kEndPicture), 1u) << c.what;
    EXPECT_EQ(l.count(element::kEndMetafile), 1u) << c.what;
    EXPECT_EQ(!notices.empty(), c.notified) << c.what;
  }
}

// A driver that draws embedded objects gets the element, and nothing is imported.
TEST(EmbeddedObject, ADriverThatDrawsObjectsGetsTheElementOnly) {
  LayerOnRecorder l;
  open_body(l.ctx);
  const std::string path = temp_file("plain.drw", "DRW1\nextent 0 0 100 100\nline 2 0 0 9 9\n");
  const CgiInsertRecord object = named(path);
  C_InsertObject(l.ctx, kPlacement, &object);
  element::RecordReader r = only_sent(l, kInsertObject);
  EXPECT_EQ(r.point().x, 10);
  EXPECT_EQ(r.point().y, 120);
  r.align(8);
  const auto description = r.raw(264);
  ASSERT_EQ(description.size(), 264u);
  std::uint32_t length = 0;
  std::memcpy(&length, description.data() + 8, 4);
  EXPECT_EQ(length, path.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(description.data()) + 12), path);
  EXPECT_TRUE(all_sent(l, element::kPolyline).empty());
}

}  // namespace
}  // namespace metaink::test
