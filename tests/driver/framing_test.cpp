// Whole imports through the exported functions into the library's own driver, each file judged
// by the metafile reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver/import.h"
#include "metaink/host.h"
#include "platform/platform.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::Metafile;
using metaink::testing::must_read;

constexpr std::uint32_t kWmfPolygon = 0x0324, kEmfPolygon16 = 86;
constexpr std::uint32_t kWmfCreateBrush = 0x02FC, kEmfCreateBrush = 39;

struct Square {
  std::int32_t x, y;  // centre, device units
  std::uint32_t colour;
};

// The filled squares of the file in drawing order: the centre of each polygon and the colour of
// the brush made last before it.
std::vector<Square> squares_of(const Metafile& file) {
  const bool emf = file.format == Format::kEmf;
  std::vector<Square> found;
  std::uint32_t brush = 0;
  for (const auto& r : file.records) {
    if (r.type == (emf ? kEmfCreateBrush : kWmfCreateBrush)) brush = r.u32(emf ? 8 : 2);
    if (r.type != (emf ? kEmfPolygon16 : kWmfPolygon)) continue;
    const auto points = metaink::testing::points_of(r, file.format);
    std::int64_t sx = 0, sy = 0;
    for (const auto& [x, y] : points) {
      sx += x;
      sy += y;
    }
    const auto n = static_cast<std::int64_t>(std::max<std::size_t>(points.size(), 1));
    found.push_back(
        {static_cast<std::int32_t>(sx / n), static_cast<std::int32_t>(sy / n), brush & 0xFFFFFF});
  }
  return found;
}

TEST(Import, CornerSquaresLandInTheirCornersInEveryKind) {
  for (int kind : {kStandardWmf, kPlaceableWmf, kEmf}) {
    Import im(kind);
    ASSERT_EQ(im.init_status, 0);
    corner_squares(im.ctx);
    const Bytes bytes = im.result();
    const Metafile file = must_read(bytes);
    EXPECT_EQ(file.placeable.has_value(), kind == kPlaceableWmf) << kind;
    const auto squares = squares_of(file);
    ASSERT_EQ(squares.size(), 4u) << kind;
    // VDC y runs up, device y down: the origin's square is bottom left on the page.
    const std::uint32_t colours[] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(squares[i].colour, colours[i]) << kind << " " << i;
    EXPECT_LT(squares[0].x, squares[1].x);
    EXPECT_GT(squares[0].y, squares[3].y);
    EXPECT_EQ(squares[0].x, squares[3].x);
    EXPECT_EQ(squares[1].y, squares[0].y);
    // The picture is twice as wide as high in device units too.
    const double width = squares[1].x - squares[0].x, height = squares[0].y - squares[3].y;
    EXPECT_NEAR(width / height, 1800.0 / 800.0, 0.01) << kind;
  }
}

TEST(Import, FileMemoryAndHostProcedureGiveTheSameBytes) {
  for (int kind : {kStandardWmf, kPlaceableWmf, kEmf}) {
    std::vector<Bytes> results;
    for (Target target : {Target::kMemory, Target::kFile, Target::kHostProcedure}) {
      Import im(kind, target);
      corner_squares(im.ctx);
      results.push_back(im.result());
      must_read(results.back());
    }
    EXPECT_FALSE(results[0].empty()) << kind;
    EXPECT_EQ(results[0], results[1]) << kind;
    EXPECT_EQ(results[0], results[2]) << kind;
  }
}

TEST(Import, ANamedTmpFileAlsoGivesALiveHandleOfTheSameBytes) {
  Import im(kStandardWmf, Target::kFile);
  corner_squares(im.ctx);
  ASSERT_EQ(mi_metafile_kind(im.host.result_handle), static_cast<std::uint32_t>(MI_METAFILE_WMF));
  Bytes bytes(mi_metafile_bytes(im.host.result_handle, nullptr, 0));
  mi_metafile_bytes(im.host.result_handle, bytes.data(), bytes.size());
  EXPECT_EQ(bytes, im.result());
  // The handle owns the bytes: they outlive the file's name.
  const Bytes file = im.result();
  ASSERT_EQ(std::remove(im.output.c_str()), 0);
  Bytes kept(mi_metafile_bytes(im.host.result_handle, nullptr, 0));
  mi_metafile_bytes(im.host.result_handle, kept.data(), kept.size());
  EXPECT_EQ(kept, file);
}

TEST(Import, AHostDeviceContextReceivesTheWmfAndNoHandleIsLeft) {
  Import im(kStandardWmf);
  im.host.device_context = mi_device_context_create();
  corner_squares(im.ctx);
  EXPECT_EQ(im.host.result_handle, 0u);
  Bytes played(mi_device_context_bytes(im.host.device_context, nullptr, 0));
  mi_device_context_bytes(im.host.device_context, played.data(), played.size());
  EXPECT_EQ(squares_of(must_read(played)).size(), 4u);
  mi_device_context_delete(im.host.device_context);
}

TEST(Import, AnUnknownOutputKindIsRefusedWithTwentyTwoAndWritesNothing) {
  Import im(4);
  EXPECT_EQ(C_OpenDevice(im.ctx, "x"), DRIVER_ERROR_OUTPUT_KIND);
  std::int32_t count = 0, overflow = 0;
  std::uint32_t top = 0;
  CInqErrorStack(im.ctx, &count, &top, &overflow);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(top & 0xFFFF, static_cast<std::uint32_t>(DRIVER_ERROR_OUTPUT_KIND));
  C_BeginPic(im.ctx, "x");
  C_BeginPicBody(im.ctx);
  const CgiPoint line[2] = {point(0, 0), point(10, 10)};
  EXPECT_EQ(CLine(im.ctx, 2, line), 0);
  C_EndPic(im.ctx);
  EXPECT_EQ(C_CloseDevice(im.ctx), 0);
  EXPECT_EQ(im.host.result_handle, 0u);
}

TEST(Import, EveryElementWhoseRecordsCannotBeWrittenReports303) {
  constexpr int kEnoughToFillTheBuffer = 2000;
  for (int kind : {kStandardWmf, kEmf}) {
    Import im(kind, Target::kHostProcedure);
    C_OpenDevice(im.ctx, "x");
    C_BeginPic(im.ctx, "x");
    CSetColrSelMode(im.ctx, 1);
    C_BeginPicBody(im.ctx);
    CSetFillIntStyle(im.ctx, 1);
    host_writes_left() = 0;
    const CgiPoint ring[3] = {point(0, 0), point(100, 0), point(0, 100)};
    auto polygon = [&](int i) {
      const CgiColour c = rgb(static_cast<std::uint32_t>(i % 256), 0, 0);
      CSetFillColr(im.ctx, &c);
      return CPolygon(im.ctx, 3, ring);
    };
    // The records wait in the file's buffer until it is full; from then on nothing goes out.
    int first = 0;
    while (first < kEnoughToFillTheBuffer && polygon(first) == 0) ++first;
    ASSERT_LT(first, kEnoughToFillTheBuffer) << kind;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(polygon(first + i), DRIVER_ERROR_WRITE) << kind << i;
    EXPECT_EQ(C_CloseDevice(im.ctx), DRIVER_ERROR_WRITE) << kind;
    host_writes_left() = -1;
    EXPECT_EQ(im.host.result_handle, 0u);
  }
}

TEST(Import, APolygonSetIsOnePolyPolygonWithItsVisibleEdgesAsLines) {
  constexpr std::uint32_t kWmfPolyPolygon = 0x0538, kEmfPolyPolygon16 = 91;
  constexpr std::uint32_t kWmfPolyline = 0x0325, kEmfPolyline16 = 87;
  constexpr std::uint16_t kVisible = 1, kCloses = 2;
  for (int kind : {kStandardWmf, kEmf}) {
    Import im(kind);
    C_OpenDevice(im.ctx, "x");
    C_BeginPic(im.ctx, "x");
    const CgiPoint extent[2] = {point(0, 0), point(1000, 1000)};
    CSetVDCExtent(im.ctx, extent);
    C_BeginPicBody(im.ctx);
    CSetFillIntStyle(im.ctx, 1);
    CSetEdgeVis(im.ctx, 1);
    auto at = [](int x, int y, std::uint16_t flag) {
      CgiFlaggedPoint p{};
      p.x = cgi_i16(static_cast<std::int16_t>(x));
      p.y = cgi_i16(static_cast<std::int16_t>(y));
      p.flag = flag;
      return p;
    };
    // An outer square with every edge, a hole whose last edge is hidden, and a lone point.
    const CgiFlaggedPoint set[9] = {
        at(100, 100, kVisible),           at(900, 100, kVisible), at(900, 900, kVisible),
        at(100, 900, kVisible | kCloses), at(300, 300, kVisible), at(700, 300, kVisible),
        at(700, 700, kVisible),           at(300, 700, kCloses),  at(500, 500, kVisible)};
    EXPECT_EQ(CPolygonSet(im.ctx, 9, set), 0);
    C_EndPic(im.ctx);
    C_CloseDevice(im.ctx);
    const Metafile file = must_read(im.result());
    const bool emf = kind == kEmf;
    const auto rings = metaink::testing::polygons_of(
        file.only(emf ? kEmfPolyPolygon16 : kWmfPolyPolygon), file.format);
    ASSERT_EQ(rings.size(), 2u) << kind;
    EXPECT_EQ(rings[0].size(), 4u);
    EXPECT_EQ(rings[1].size(), 4u);
    const auto lines = file.all(emf ? kEmfPolyline16 : kWmfPolyline);
    ASSERT_EQ(lines.size(), 2u) << kind;
    const auto outer = metaink::testing::points_of(*lines[0], file.format);
    const auto hole = metaink::testing::points_of(*lines[1], file.format);
    ASSERT_EQ(outer.size(), 5u);
    EXPECT_EQ(outer.front(), outer.back());  // the closing edge is drawn
    EXPECT_EQ(hole.size(), 4u);              // three visible edges, the last one hidden
  }
}

TEST(Import, AClipRectangleBracketsEachPrimitiveAndTheWholeExtentWritesNone) {
  constexpr std::uint32_t kWmfIntersect = 0x0416, kWmfSave = 0x001E, kWmfRestore = 0x0127;
  Import im(kStandardWmf);
  C_OpenDevice(im.ctx, "x");
  C_BeginPic(im.ctx, "x");
  const CgiPoint extent[2] = {point(0, 0), point(1000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  const CgiPoint line[2] = {point(0, 0), point(1000, 1000)};
  CLine(im.ctx, 2, line);
  const CgiPoint swapped[2] = {point(600, 700), point(200, 100)};
  CSetClipRect(im.ctx, swapped);
  CLine(im.ctx, 2, line);
  CSetClipRect(im.ctx, extent);
  CLine(im.ctx, 2, line);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  const Metafile file = must_read(im.result());
  // One IntersectClipRect of the picture body, one for the clipped line.
  const auto clips = file.all(kWmfIntersect);
  ASSERT_EQ(clips.size(), 2u);
  const auto box = metaink::testing::box_of(*clips[1], file.format);
  const auto body = metaink::testing::box_of(*clips[0], file.format);
  ASSERT_TRUE(box && body);
  EXPECT_LT(box->left, box->right);
  EXPECT_LT(box->top, box->bottom);
  EXPECT_GT(box->left, body->left);
  EXPECT_LT(box->right, body->right);
  EXPECT_EQ(file.count(kWmfSave), file.count(kWmfRestore));
  EXPECT_EQ(file.count(kWmfSave), 2u);  // the picture's and the clipped line's
}

struct HostLog {
  std::vector<Bytes> sent;  // the metafiles handed over one by one
  bool cancel = false;
};
HostLog& host_log() {
  static HostLog log;
  return log;
}

constexpr std::uint32_t kQueryKind = 0, kSendKind = 4;

// The host: answers the abort query (and its confirmation) with the log's wish, and takes every
// metafile sent to it, releasing what it was given.
std::uint32_t host_callback(std::uint64_t context, std::uint32_t kind, std::int32_t id,
                            std::uint32_t, std::uint32_t, std::uint32_t, void*) {
  if (kind == kSendKind) {
    const auto* block = static_cast<const std::uint8_t*>(mi_global_lock(context));
    std::uint64_t metafile = 0, palette = 0;
    std::memcpy(&metafile, block, 8);
    std::memcpy(&palette, block + 32, 8);
    mi_global_unlock(context);
    Bytes bytes(mi_metafile_bytes(metafile, nullptr, 0));
    mi_metafile_bytes(metafile, bytes.data(), bytes.size());
    host_log().sent.push_back(bytes);
    mi_metafile_delete(metafile);
    mi_global_free(palette);
    mi_global_free(context);
    return 0;
  }
  return kind == kQueryKind && id == 0 ? host_log().cancel
                                       : (kind != kQueryKind && host_log().cancel);
}

void two_pictures(BindingContext* ctx) {
  C_OpenDevice(ctx, "x");
  for (int i = 0; i < 2; ++i) {
    C_BeginPic(ctx, "x");
    CSetColrSelMode(ctx, 1);
    C_BeginPicBody(ctx);
    CSetFillIntStyle(ctx, 1);
    const CgiColour c = rgb(200, 0, 0);
    CSetFillColr(ctx, &c);
    const CgiPoint ring[3] = {point(0, 0), point(1000 + 1000 * i, 0), point(0, 1000)};
    CPolygon(ctx, 3, ring);
    C_EndPic(ctx);
  }
}

TEST(Import, SendMetafilesHandsTheHostOneWholeMetafilePerPicture) {
  for (int kind : {kStandardWmf, kEmf}) {
    host_log() = {};
    Import im(kind, Target::kMemory, "Send Metafiles=1\n");
    im.host.callback = host_callback;
    two_pictures(im.ctx);
    EXPECT_EQ(C_CloseDevice(im.ctx), 0);
    ASSERT_EQ(host_log().sent.size(), 2u) << kind;
    for (const Bytes& b : host_log().sent) {
      EXPECT_EQ(squares_of(must_read(b)).size(), 1u) << kind;
    }
    EXPECT_NE(host_log().sent[0], host_log().sent[1]);
    EXPECT_EQ(im.host.result_handle, 0u);
  }
}

// A filter that stops in mid-picture and closes the device still gets a whole file: the open
// picture ends with the metafile, so the player's saved state and clip are given back, and what
// was drawn stays. The reader refuses a file whose saves and restores do not balance, or whose
// path never ends.
TEST(Import, ClosingTheDeviceInMidPictureEndsThePictureFirst) {
  enum Stop { kInDescription, kInBody, kInFigure, kInSegment };
  for (int kind : {kStandardWmf, kEmf}) {
    for (Stop stop : {kInDescription, kInBody, kInFigure, kInSegment}) {
      for (bool send : {false, true}) {
        host_log() = {};
        Import im(kind, Target::kMemory, send ? "Send Metafiles=1\n" : "");
        im.host.callback = host_callback;
        C_OpenDevice(im.ctx, "x");
        C_BeginPic(im.ctx, "x");
        CSetColrSelMode(im.ctx, 1);
        if (stop != kInDescription) {
          C_BeginPicBody(im.ctx);
          CSetFillIntStyle(im.ctx, 1);
          const CgiPoint ring[3] = {point(0, 0), point(1000, 0), point(0, 1000)};
          CPolygon(im.ctx, 3, ring);
          if (stop == kInFigure) {
            CBeginFigure(im.ctx);
            CPolygon(im.ctx, 3, ring);
          }
          const CgiPoint corners[2] = {point(0, 0), point(500, 500)};
          if (stop == kInSegment) CBeginSeg(im.ctx, 5, corners, "s");
        }
        EXPECT_EQ(C_CloseDevice(im.ctx), 0) << kind << " " << stop << " " << send;
        const Bytes bytes =
            send ? (host_log().sent.size() == 1 ? host_log().sent[0] : Bytes{}) : im.result();
        if (send) {
          EXPECT_EQ(host_log().sent.size(), 1u) << kind << " " << stop;
        }
        const testing::ReadResult read = testing::read_metafile(bytes);
        if (!read.file.has_value()) {
          ADD_FAILURE() << kind << " " << stop << " " << send << ": " << read.error;
          continue;
        }
        const std::size_t drawn = stop == kInDescription ? 0 : stop == kInFigure ? 2 : 1;
        EXPECT_EQ(squares_of(*read.file).size(), drawn) << kind << " " << stop << " " << send;
      }
    }
  }
}

TEST(Import, AConfirmedCancelGives901AndLeavesNoFile) {
  for (int kind : {kPlaceableWmf, kEmf}) {
    host_log() = {};
    Import im(kind, Target::kFile);
    im.host.callback = host_callback;
    two_pictures(im.ctx);
    host_log().cancel = true;
    EXPECT_EQ(C_CloseDevice(im.ctx), DRIVER_ERROR_CANCELLED) << kind;
    host_log().cancel = false;
    EXPECT_TRUE(read_file(im.output).empty()) << kind;
    EXPECT_EQ(im.host.result_handle, 0u);
  }
}

// The open that cannot have its buffer creates no file, a write that falls short keeps none, and
// a memory block that went with a failed open is not left in the host record.
TEST(Import, AFailedAllocationOrFileOperationLeavesNoFileOrAWholeOne) {
  using Arm = void (*)(std::uint64_t);
  using Count = std::uint64_t (*)();
  const struct {
    Arm arm;
    Count counted;
  } faults[] = {{platform::fail_allocation_at, platform::allocations_counted},
                {platform::fail_file_operation_at, platform::file_operations_counted}};
  for (const auto& fault : faults) {
    for (const Target target : {Target::kFile, Target::kMemory}) {
      std::uint64_t total = 0;
      {
        Import clean(kEmf, target);
        fault.arm(0);
        corner_squares(clean.ctx);
        total = fault.counted();
      }
      // Memory output counts no file operations.
      for (std::uint64_t nth = 1; nth <= total; ++nth) {
        Import im(kEmf, target);
        fault.arm(nth);
        corner_squares(im.ctx);
        fault.arm(0);
        const bool kept = target == Target::kFile ? std::filesystem::exists(im.output)
                                                  : im.host.result_handle != 0;
        if (kept) {
          EXPECT_TRUE(metaink::testing::read_metafile(im.result()).file)
              << (fault.arm == faults[0].arm ? "allocation " : "file operation ") << nth;
        }
      }
    }
  }
}

TEST(Import, ATwoToOneExtentGetsACentredDeviceWindowInsetByItsMargin) {
  {
    Import im(kEmf);
    corner_squares(im.ctx);
    const Metafile file = must_read(im.result());
    const std::int32_t bounds[4] = {10, 2510, 9989, 7488};
    EXPECT_TRUE(std::equal(bounds, bounds + 4, file.emf.bounds));
  }
  {
    Import im(kPlaceableWmf);
    corner_squares(im.ctx);
    const Metafile file = must_read(im.result());
    ASSERT_TRUE(file.placeable.has_value());
    EXPECT_EQ(file.placeable->left, -4990);
    EXPECT_EQ(file.placeable->right, 4989);
    EXPECT_EQ(file.placeable->top, -2489);
    EXPECT_EQ(file.placeable->bottom, 2488);
  }
}

TEST(Import, DrawModesBecomeRasterOperations) {
  constexpr std::uint32_t kWmfSetRop2 = 0x0104;
  Import im(kStandardWmf);
  C_OpenDevice(im.ctx, "x");
  C_BeginPic(im.ctx, "x");
  C_BeginPicBody(im.ctx);
  for (std::uint16_t mode : {6, 3, 16, 16, 0}) CSetDrawMode(im.ctx, mode);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  const Metafile file = must_read(im.result());
  std::vector<std::uint16_t> written;
  for (const auto* r : file.all(kWmfSetRop2)) written.push_back(r->u16(0));
  // 3 copies the pen, and so does 16, which has no operation of its own; a repeat writes nothing.
  EXPECT_EQ(written, (std::vector<std::uint16_t>{7, 13, 13, 1}));
}

TEST(Import, AnEmfOfSeventyThousandRecordsCountsThemAll) {
  constexpr int kLines = 70000;
  Import im(kEmf);
  C_OpenDevice(im.ctx, "x");
  C_BeginPic(im.ctx, "x");
  C_BeginPicBody(im.ctx);
  for (int i = 0; i < kLines; ++i) {
    const CgiPoint line[2] = {point(i % 1000, 0), point(i % 1000, 500)};
    CLine(im.ctx, 2, line);
  }
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  const Metafile file = must_read(im.result());
  EXPECT_GT(file.emf.records, static_cast<std::uint32_t>(kLines));
}

TEST(Import, ANameTooLongForAPathFailsTheMetafileAndWritesNothing) {
  Import im(kEmf, Target::kMemory);
  C_Term(im.ctx);
  const std::string name = im.folder + "/" + std::string(300, 'n') + ".emf";
  ASSERT_EQ(C_Init(im.ctx, name.c_str(), "", 1, im.setup, &im.host), 0);
  EXPECT_EQ(C_OpenDevice(im.ctx, "x"), DRIVER_ERROR_WRITE);
  EXPECT_EQ(C_CloseDevice(im.ctx), 0);
  EXPECT_EQ(im.host.result_handle, 0u);
}

// The system measures a name in UTF-16 units: a folder of 80 CJK characters is 240 bytes of
// UTF-8 but 80 units, well within its limit.
TEST(Import, ANameOfWideCharactersIsMeasuredAsTheSystemMeasuresIt) {
  Import im(kEmf, Target::kFile);
  C_Term(im.ctx);
  std::string folder = im.folder + "/";
  for (int i = 0; i < 80; ++i) folder += "\xe6\xbc\xa2";
  const std::filesystem::path wide_folder(platform::utf8_to_utf16(folder));
  ASSERT_TRUE(std::filesystem::create_directories(wide_folder));
  const std::string name = folder + "/picture.emf";
  ASSERT_GT(name.size(), 260u);
  ASSERT_EQ(C_Init(im.ctx, name.c_str(), "", 1, im.setup, &im.host), 0);
  corner_squares(im.ctx);
  std::ifstream in(wide_folder / "picture.emf", std::ios::binary);
  const Metafile file = must_read(Bytes(std::istreambuf_iterator<char>(in), {}));
  EXPECT_EQ(squares_of(file).size(), 4u);
}

TEST(Import, WithoutAHostRecordTheMemoryResultIsLetGo) {
  Import im(kEmf);
  C_Term(im.ctx);
  ASSERT_EQ(C_Init(im.ctx, "", "", 1, im.setup, nullptr), 0);
  corner_squares(im.ctx);  // the sanitizers' leak check judges this one
}

TEST(Import, ANamedFileOtherThanTmpIsItselfTheResult) {
  for (int kind : {kStandardWmf, kPlaceableWmf, kEmf}) {
    Import im(kind, Target::kFile);
    C_Term(im.ctx);
    im.output = im.folder + "/picture.wmf";
    ASSERT_EQ(C_Init(im.ctx, im.output.c_str(), "", 1, im.setup, &im.host), 0);
    corner_squares(im.ctx);
    EXPECT_EQ(im.host.result_handle, 0u) << kind;
    const Metafile file = must_read(im.result());
    EXPECT_EQ(file.placeable.has_value(), kind == kPlaceableWmf) << kind;
    EXPECT_EQ(squares_of(file).size(), 4u) << kind;
  }
}

// What the host learns of the picture's size. Without metric mode the larger side of the device
// window is five inches; in metric mode a VDC unit is the given number of millimetres. The
// placeable header, the EMF header's frame and device size and the host record's units per inch
// all say the same.
TEST(Import, APictureIsFiveInchesAcrossOrAsWideAsItsMetricVdc) {
  constexpr double kMillimetresPerInch = 25.4;
  for (const double metric : {0.0, 0.1}) {
    for (const int kind : {kPlaceableWmf, kEmf}) {
      Import im(kind);
      C_OpenDevice(im.ctx, "size");
      C_BeginPic(im.ctx, "size");
      if (metric > 0) CSetDevVpSpecMode(im.ctx, 1, cgi_f64(metric));
      const CgiPoint extent[2] = {point(0, 0), point(2000, 1000)};
      CSetVDCExtent(im.ctx, extent);
      C_BeginPicBody(im.ctx);
      C_EndPic(im.ctx);
      C_CloseDevice(im.ctx);
      const Metafile file = must_read(im.result());
      const double wide = metric > 0 ? 2000 * metric : 5 * kMillimetresPerInch;
      const std::int32_t* b = im.host.bounds;
      const double across = std::abs(b[2] - b[0]);
      EXPECT_NEAR(across / std::abs(b[3] - b[1]), 2, 0.01) << "the window keeps the extent's shape";
      if (metric > 0) {
        ASSERT_NE(im.host.inch_units, 0u);
        EXPECT_NEAR(across / im.host.inch_units * kMillimetresPerInch, wide, 1) << kind;
      } else {
        EXPECT_EQ(im.host.inch_units, 0u) << kind;
      }
      if (kind == kPlaceableWmf) {
        ASSERT_TRUE(file.placeable.has_value());
        const auto& p = *file.placeable;
        EXPECT_EQ((std::vector<std::int32_t>{p.left, p.top, p.right, p.bottom}),
                  (std::vector<std::int32_t>(b, b + 4)))
            << "the host's rectangle is the placeable header's";
        EXPECT_NEAR(across / p.inch * kMillimetresPerInch, wide, 1) << metric;
      } else {
        EXPECT_NEAR((file.emf.frame[2] - file.emf.frame[0]) / 100.0, wide, 1) << metric;
        EXPECT_EQ(file.emf.millimetres[0], 1000);
        EXPECT_NEAR(across, wide * file.emf.device[0] / 1000.0, 2) << metric;
      }
    }
  }
}

// The palette of an EMF: its first entries are the last picture's colours, the rest the grey
// ramp it starts with, in the palette record after the head and in the EOF record alike.
TEST(Import, AnEmfsPaletteHoldsTheLastPicturesColoursThenGreys) {
  constexpr std::uint32_t kEmfCreatePalette = 49, kEmfEof = 14;
  Import im(kEmf);
  C_OpenDevice(im.ctx, "palette");
  for (const CgiColour& colour : {rgb(200, 0, 0), rgb(0, 150, 0)}) {
    C_BeginPic(im.ctx, "palette");
    CSetColrSelMode(im.ctx, 1);
    C_BeginPicBody(im.ctx);
    CSetFillIntStyle(im.ctx, 1);
    CSetFillColr(im.ctx, &colour);
    const CgiPoint ring[3] = {point(0, 0), point(1000, 0), point(0, 1000)};
    CPolygon(im.ctx, 3, ring);
    C_EndPic(im.ctx);
  }
  C_CloseDevice(im.ctx);
  const Metafile file = must_read(im.result());
  const auto& head = file.only(kEmfCreatePalette);
  EXPECT_EQ(head.u16(4), 0x300);
  ASSERT_EQ(head.u16(6), 256);
  const auto& eof = file.only(kEmfEof);
  ASSERT_EQ(eof.u32(0), 256u);
  std::vector<std::uint32_t> in_head, in_eof;
  for (std::size_t i = 0; i < 256; ++i) {
    in_head.push_back(head.u32(8 + 4 * i));
    in_eof.push_back(eof.u32(8 + 4 * i));
  }
  // The second picture used one colour, its green; the entries are r, g, b and a zero byte.
  std::vector<std::uint32_t> wanted = {0x009600};
  for (std::uint32_t i = 1; i < 256; ++i) wanted.push_back(i | i << 8 | i << 16);
  EXPECT_EQ(in_head, wanted);
  EXPECT_EQ(in_head, in_eof);
}

}  // namespace
}  // namespace metaink::test
