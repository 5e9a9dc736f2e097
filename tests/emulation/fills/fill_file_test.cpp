// Emulated fills in a real metafile written by the library's own driver, read back; and the
// order in which a saved set of attributes goes back to the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "emulation/fills/fills.h"
#include "emulation/state.h"
#include "fill_support.h"
#include "support/clip_replay.h"

namespace metaink::test {
namespace {

namespace em = metaink::emulation;
namespace el = metaink::element;
using metaink::testing::Pair;

constexpr std::uint32_t kEmfPolyline16 = 87;

// The angle of every two-point line in device space, in degrees, folded into [0, 180).
std::set<long> line_angles(const metaink::testing::Metafile& file) {
  std::set<long> out;
  for (const auto* r : file.all(kEmfPolyline16)) {
    const auto p = metaink::testing::points_of(*r, file.format);
    if (p.size() != 2) continue;
    double a =
        std::atan2(-(p[1].second - p[0].second), p[1].first - p[0].first) * 180 / std::numbers::pi;
    if (a < 0) a += 180;
    if (a >= 179.5) a -= 180;
    out.insert(std::lround(a));
  }
  return out;
}

CgiFlaggedPoint flagged(std::int16_t x, std::int16_t y, std::uint16_t flag) {
  CgiFlaggedPoint p{};
  p.x = cgi_i16(x);
  p.y = cgi_i16(y);
  p.flag = flag;
  return p;
}

// A hatch defined at 45 degrees (direction (1, 1) in a square extent, spacing 40) on a polygon
// set of three pieces, one a hole, then a line of the filter's own.
struct HatchScene {
  bool quarter_turn = false;
  std::uint16_t transparency = 1;
  bool fill = true;  // false: only the line, the second road to its pen
};

metaink::testing::Metafile hatched(const HatchScene& scene) {
  LayerImport im(kEmf);
  EXPECT_EQ(im.init_status, 0);
  C_OpenDevice(im.ctx, "hatch");
  C_BeginPic(im.ctx, "hatch");
  const CgiPoint extent[2] = {point(0, 0), point(1000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  CSetTran(im.ctx, scene.transparency);
  const CgiValue direction[2] = {cgi_i16(1), cgi_i16(1)};
  const CgiValue spacing[1] = {cgi_i16(40)};
  const std::int32_t offset[1] = {0}, count[1] = {1};
  CgiHatchEntry line{};
  line.first = 3;
  line.second = 1;
  line.index = 1;
  CSetHatchStyleDef(im.ctx, 9, 1, direction, spacing, offset, 1, count, &line);
  if (scene.quarter_turn) {
    // About the centre of the extent, so that the figure stays on the page.
    const CgiValue centre[2] = {cgi_f64(500), cgi_f64(500)};
    const CgiValue back[2] = {cgi_f64(-500), cgi_f64(-500)};
    C_SetTranTranslation2D(im.ctx, centre, 0);
    C_SetTranRotation2D(im.ctx, cgi_f64(std::numbers::pi / 2), 1);
    C_SetTranTranslation2D(im.ctx, back, 1);
  }
  const CgiColour blue = rgb(0, 0, 200);
  CSetLineColr(im.ctx, &blue);
  CSetLineWidth(im.ctx, cgi_i16(6));
  CSetLineType(im.ctx, 2);
  if (scene.fill) {
    CSetFillIntStyle(im.ctx, 3);
    CSetFillHatchInd(im.ctx, 9);
    const CgiFlaggedPoint pieces[11] = {
        flagged(100, 100, 1), flagged(500, 100, 1), flagged(500, 500, 1), flagged(100, 500, 3),
        flagged(200, 200, 1), flagged(400, 200, 1), flagged(400, 400, 1), flagged(200, 400, 3),
        flagged(600, 100, 1), flagged(900, 100, 1), flagged(750, 500, 3)};
    CPolygonSet(im.ctx, 11, pieces);
  }
  const CgiPoint own[2] = {point(100, 800), point(900, 800)};
  CLine(im.ctx, 2, own);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return im.file();
}

constexpr std::uint32_t kEmfPolyPolygon16 = 91, kEmfCreatePen = 38;
constexpr std::uint32_t kEmfBeginPath = 59, kEmfEndPath = 60;

// The polygon sets that are painted, not those that outline a clip path.
std::vector<const metaink::testing::MetaRecord*> painted_sets(
    const metaink::testing::Metafile& file) {
  std::vector<const metaink::testing::MetaRecord*> out;
  bool in_path = false;
  for (const auto& r : file.records) {
    if (r.type == kEmfBeginPath) in_path = true;
    if (r.type == kEmfEndPath) in_path = false;
    if (r.type == kEmfPolyPolygon16 && !in_path) out.push_back(&r);
  }
  return out;
}

// The pen of the last line of the file: style, width and colour of its LOGPEN.
std::vector<std::uint32_t> last_line_pen(const metaink::testing::Metafile& file) {
  const auto lines = file.all(kEmfPolyline16);
  EXPECT_FALSE(lines.empty());
  if (lines.empty()) return {};
  const metaink::testing::MetaRecord* pen = nullptr;
  for (const auto* r : file.all(kEmfCreatePen))
    if (r->offset < lines.back()->offset) pen = r;
  if (pen == nullptr) return {};
  return {pen->u32(4), pen->u32(8), pen->u32(16)};
}

TEST(HatchFile, ADefinedHatchOnAFigureOfThreePiecesStaysInsideAtItsAngleAndSpacing) {
  const std::vector<std::uint32_t> own_pen = last_line_pen(hatched({.fill = false}));
  ASSERT_EQ(own_pen.size(), 3u);
  for (const bool turned : {false, true}) {
    for (const std::uint16_t transparency : {1, 0}) {
      SCOPED_TRACE(::testing::Message() << "turned " << turned << " transparency " << transparency);
      const auto file = hatched({.quarter_turn = turned, .transparency = transparency});
      // The client's figure is the last polygon set; with transparency off the background, in
      // the same shape, comes before the lines.
      const auto sets = painted_sets(file);
      ASSERT_EQ(sets.size(), transparency == 0 ? 2u : 1u);
      const auto rings = metaink::testing::polygons_of(*sets.back(), file.format);
      ASSERT_EQ(rings.size(), 3u);
      if (transparency == 0) {
        EXPECT_EQ(metaink::testing::polygons_of(*sets.front(), file.format), rings);
      }

      // Hatch lines: every two-point line but the filter's own, which comes last.
      std::vector<const metaink::testing::MetaRecord*> lines;
      for (const auto* r : file.all(kEmfPolyline16))
        if (metaink::testing::points_of(*r, file.format).size() == 2) lines.push_back(r);
      ASSERT_GT(lines.size(), 10u);
      lines.pop_back();
      if (transparency == 0) {
        EXPECT_LT(sets.front()->offset, lines.front()->offset);
      }
      EXPECT_EQ(line_angles(file).size(), 2u);  // the hatch's and the filter's horizontal one

      // Device units per VDC unit, from the figure's outer square of 400.
      const auto& outer = rings[0];
      const auto [xmin, xmax] =
          std::minmax_element(outer.begin(), outer.end(),
                              [](const Pair& a, const Pair& b) { return a.first < b.first; });
      const double scale = (xmax->first - xmin->first) / 400.0;

      // Where the clip lets a line show, it lies inside the figure (holes excluded).
      metaink::testing::ClipReplay replay;
      std::vector<double> offsets;
      std::size_t shown = 0, outside = 0, next = 0;
      for (const auto& record : file.records) {
        if (next < lines.size() && record.offset == lines[next]->offset) {
          ++next;
          const auto p = metaink::testing::points_of(record, file.format);
          const double dx = p[1].first - p[0].first, dy = p[1].second - p[0].second;
          const double length = std::hypot(dx, dy);
          offsets.push_back((p[0].first * dy - p[0].second * dx) / length);
          for (int k = 0; k <= 200; ++k) {
            const double x = p[0].first + dx * k / 200, y = p[0].second + dy * k / 200;
            if (!metaink::testing::visible(replay.current, x, y)) continue;
            if (metaink::testing::distance_to_edges(rings, x, y) < 3) continue;
            ++shown;
            if (!metaink::testing::inside_even_odd(rings, x, y)) ++outside;
          }
        }
        metaink::testing::clip_step(replay, record, file.format);
      }
      EXPECT_GT(shown, 100u);
      EXPECT_EQ(outside, 0u);
      // The lines are 40 VDC units apart across their direction.
      std::sort(offsets.begin(), offsets.end());
      offsets.erase(std::unique(offsets.begin(), offsets.end(),
                                [](double a, double b) { return std::fabs(a - b) < 1; }),
                    offsets.end());
      ASSERT_GT(offsets.size(), 10u);
      for (std::size_t i = 1; i < offsets.size(); ++i)
        EXPECT_NEAR(offsets[i] - offsets[i - 1], 40 * scale, 1.5) << i;
      // The line after the fill is drawn with the filter's own pen.
      EXPECT_EQ(last_line_pen(file), own_pen);
    }
  }
}

TEST(HatchFile, ADefinedHatchIsDrawnAsParallelLinesAlsoUnderAQuarterTurn) {
  const auto plain = hatched({});
  EXPECT_GT(plain.count(kEmfPolyline16), 10u);
  EXPECT_EQ(line_angles(plain), (std::set<long>{0, 45}));
  const auto turned = hatched({.quarter_turn = true});
  EXPECT_GT(turned.count(kEmfPolyline16), 10u);
  EXPECT_EQ(line_angles(turned), (std::set<long>{135, 90}));
}

TEST(PutAttributes, EachSetGoesBackWhole) {
  FillLayer l;
  em::EmulationState& emu = l.emu();
  const struct {
    void (*put)(em::EmulationState&);
    std::vector<el::Code> codes;
  } cases[] = {
      {[](em::EmulationState& e) { em::emu_put_line_attrs(e, e.attributes.line); },
       {el::kLineColour, el::kLineWidth, el::kLineType, el::kLineCapAttribute,
        el::kLineCapAttribute, el::kLineEndStyleAttribute, el::kLineEndStyleAttribute,
        el::kLineJoinType}},
      {[](em::EmulationState& e) { em::emu_put_edge_attrs(e, e.attributes.edge); },
       {el::kEdgeVisibility, el::kEdgeColour, el::kEdgeWidth, el::kEdgeType, el::kEdgeJoinType}},
      {[](em::EmulationState& e) { em::emu_put_fill_attrs(e, e.attributes.fill); },
       {el::kInteriorStyle, el::kFillColour, el::kFillMode, el::kFillReferencePoint}},
  };
  for (const auto& c : cases) {
    l.forget();
    c.put(emu);
    EXPECT_EQ(l.sent(), c.codes);
  }
  // A hatch interior also sends its index.
  hatch(l.ctx, -3);
  l.forget();
  em::emu_put_fill_attrs(emu, emu.attributes.fill);
  ASSERT_FALSE(l.sent().empty());
  EXPECT_EQ(l.sent().back(), el::kHatchIndex);
  EXPECT_EQ(l.of(el::kHatchIndex)[0].reader().index(), -3);
}

}  // namespace
}  // namespace metaink::test
