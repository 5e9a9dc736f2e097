/* The gallery's scene of fills under a warp: a hatched ring and a figure
 * bounded by a polyspline, both bent by the same patch as everything else
 * drawn while it is pushed. */
#include "scenes_filter.h"

#include <string.h>

#include "scenes_kit.h"

enum { kRingPoints = 36 };

/* A closed circle of kRingPoints points about (cx, cy) into a polygon set,
 * the last point closing it; the points come from turning a unit vector by
 * ten degrees a step. */
static int circle(CgiFlaggedPoint* out, int cx, int cy, int r) {
  const double c = 0.98480775301221, s = 0.17364817766693;
  double x = 1, y = 0;
  int i;
  for (i = 0; i < kRingPoints; ++i) {
    const double nx = x * c - y * s;
    const uint16_t flag =
        i + 1 == kRingPoints ? CGI_EDGE_FLAG_VISIBLE | CGI_EDGE_FLAG_CLOSES : CGI_EDGE_FLAG_VISIBLE;
    out[i] = flagged(cx + (int)(r * x), cy + (int)(r * y), flag);
    y = x * s + y * c;
    x = nx;
  }
  return kRingPoints;
}

void scene_warped_fills(BindingContext* ctx) {
  enum { kPatch = 1, kQuadratic = 2, kApplied = 1, kRows = 5, kPoints = 5 };
  enum { kCrossed = 9, kBlobPoints = 9 };
  /* A hatch of the scene's own, which the layer draws line by line: two
   * families of thin lines, across and steeply up, 40 units apart. */
  const CgiValue directions[4] = {cgi_i16(1), cgi_i16(0), cgi_i16(1), cgi_i16(3)};
  const CgiValue spacings[2] = {cgi_i16(40), cgi_i16(40)};
  const int32_t offsets[2] = {0, 0};
  const int32_t counts[2] = {1, 1};
  CgiHatchEntry lines[2];
  const CgiPoint corners[2] = {at(100, 100), at(1900, 900)};
  const CgiColour ink = colour(30, 30, 60), teal = colour(0, 140, 140);
  const CgiColour coral = colour(250, 110, 90), grey = colour(180, 180, 180);
  const CgiPoint blob[kBlobPoints] = {at(1200, 300), at(1450, 180), at(1750, 280),
                                      at(1820, 520), at(1700, 780), at(1450, 820),
                                      at(1250, 700), at(1150, 500), at(1200, 300)};
  CgiFlaggedPoint ring[2 * kRingPoints];
  int i, j, n;
  memset(lines, 0, sizeof lines);
  lines[0].first = 3, lines[0].second = 1, lines[0].index = 1;
  lines[0].colour = colour(0, 140, 140);
  lines[1].first = 3, lines[1].second = 1, lines[1].index = 1;
  lines[1].colour = colour(30, 30, 60);
  begin(ctx, "warped_fills");
  CSetHatchStyleDef(ctx, kCrossed, 2, directions, spacings, offsets, 2, counts, lines);
  C_BeginPatchDef(ctx, kPatch, corners, kQuadratic, kQuadratic, kApplied);
  for (j = 0; j < kRows; ++j) {
    CgiPoint row[kPoints];
    for (i = 0; i < kPoints; ++i) {
      const int bulge = (j == 2 && (i == 1 || i == 3)) ? 200 : (j == 2 && i == 2 ? -140 : 0);
      row[i] = at(100 + 450 * i, 100 + 200 * j + bulge);
    }
    CGDP(ctx, 0, kPoints, row, 0, 0);
  }
  C_EndPatchDef(ctx);
  C_PushTranWarp(ctx, kPatch);
  /* A frame around the patch, bent with it. */
  {
    const CgiPoint frame[5] = {at(100, 100), at(1900, 100), at(1900, 900), at(100, 900),
                               at(100, 100)};
    CSetLineColr(ctx, &grey);
    CSetLineWidth(ctx, cgi_i16(4));
    CLine(ctx, 5, frame);
  }
  CSetEdgeVis(ctx, CGI_EDGE_ON);
  CSetEdgeColr(ctx, &ink);
  CSetEdgeWidth(ctx, cgi_i16(4));
  /* The ring: an outer and an inner circle in one set, hatched across. */
  n = circle(ring, 550, 500, 320);
  n += circle(ring + n, 550, 500, 150);
  CSetFillIntStyle(ctx, CGI_INTERIOR_HATCH);
  CSetFillColr(ctx, &teal);
  CSetFillHatchInd(ctx, kCrossed);
  CPolygonSet(ctx, n, ring);
  /* The figure: a closed polyspline through the blob's points, filled. */
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
  CSetFillColr(ctx, &coral);
  CBeginFigure(ctx);
  C_PolySpline(ctx, kBlobPoints, blob);
  CEndFigure(ctx);
  C_PopTran(ctx);
  end(ctx);
}
