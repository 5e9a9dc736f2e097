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

// A hatch defined at 45 degrees (direction (1, 1) in a square extent) on a polygon set of three
// pieces, one a hole, then a line of the filter's own.
metaink::testing::Metafile hatched(bool quarter_turn) {
  LayerImport im(kEmf);
  EXPECT_EQ(im.init_status, 0);
  C_OpenDevice(im.ctx, "hatch");
  C_BeginPic(im.ctx, "hatch");
  const CgiPoint extent[2] = {point(0, 0), point(1000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  const CgiValue direction[2] = {cgi_i16(1), cgi_i16(1)};
  const CgiValue spacing[1] = {cgi_i16(40)};
  const std::int32_t offset[1] = {0}, count[1] = {1};
  CgiHatchEntry line{};
  line.first = 3;
  line.second = 1;
  line.index = 1;
  CSetHatchStyleDef(im.ctx, 9, 1, direction, spacing, offset, 1, count, &line);
  if (quarter_turn) {
    const CgiValue centre[2] = {cgi_f64(0), cgi_f64(0)};
    C_SetTranTranslation2D(im.ctx, centre, 0);
    C_SetTranRotation2D(im.ctx, cgi_f64(std::numbers::pi / 2), 1);
  }
  CSetFillIntStyle(im.ctx, 3);
  CSetFillHatchInd(im.ctx, 9);
  const CgiFlaggedPoint pieces[11] = {
      flagged(100, 100, 1), flagged(500, 100, 1), flagged(500, 500, 1), flagged(100, 500, 3),
      flagged(200, 200, 1), flagged(400, 200, 1), flagged(400, 400, 1), flagged(200, 400, 3),
      flagged(600, 100, 1), flagged(900, 100, 1), flagged(750, 500, 3)};
  CPolygonSet(im.ctx, 11, pieces);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return im.file();
}

TEST(HatchFile, ADefinedHatchIsDrawnAsParallelLinesAlsoUnderAQuarterTurn) {
  const auto plain = hatched(false);
  EXPECT_GT(plain.count(kEmfPolyline16), 10u);
  EXPECT_EQ(line_angles(plain), (std::set<long>{45}));
  const auto turned = hatched(true);
  EXPECT_GT(turned.count(kEmfPolyline16), 10u);
  EXPECT_EQ(line_angles(turned), (std::set<long>{135}));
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
