/* The gallery's scenes of fills and images: cell arrays in every depth and
 * placement, gradients, hatches and geometric patterns. */
#include "scenes_filter.h"

#include <string.h>

#include "scenes_kit.h"

/* The same 3 x 2 image of 24-bit cells sent inline (left) and by address
 * (right), and below them a 16-colour image of 4-bit cells and a checkerboard
 * of 1-bit cells, both drawn through a colour table. The first row of each
 * image lies at the top, its first cell at the left. */
void scene_image(BindingContext* ctx) {
  enum { kRowBytes = 12 }; /* 3 cells of 3 bytes, padded to 4 bytes */
  /* Red, green, blue; yellow, black, white. */
  static const uint8_t rgb[2 * kRowBytes] = {255, 0,   0, 0, 160, 0, 0,   0,   255, 0, 0, 0,
                                             255, 200, 0, 0, 0,   0, 255, 255, 255, 0, 0, 0};
  /* 8 x 2 cells of 4 bits: the colour table's indexes 0 to 15. */
  static const uint8_t nibbles[2 * 4] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  /* 8 x 4 cells of 1 bit, rows padded to 4 bytes. */
  static const uint8_t checks[4 * 4] = {0xAA, 0, 0, 0, 0x55, 0, 0, 0, 0xAA, 0, 0, 0, 0x55, 0, 0, 0};
  CgiDirectColour table[16];
  const int32_t rgb_size[2] = {3, 2}, nibble_size[2] = {8, 2}, check_size[2] = {8, 4};
  const CgiPoint inline_corners[3] = {at(100, 950), at(850, 550), at(850, 950)};
  const CgiPoint address_corners[3] = {at(1150, 950), at(1900, 550), at(1900, 950)};
  const CgiPoint nibble_corners[3] = {at(100, 450), at(900, 50), at(900, 450)};
  const CgiPoint check_corners[3] = {at(1100, 450), at(1900, 50), at(1900, 450)};
  uint32_t i;
  for (i = 0; i < 16; ++i) {
    table[i].red = 255 - 16 * i;
    table[i].green = 100 + 8 * i;
    table[i].blue = 16 * i;
  }
  /* The checkerboard's two colours. */
  table[0].red = 20, table[0].green = 40, table[0].blue = 120;
  table[1].red = 255, table[1].green = 220, table[1].blue = 120;
  begin(ctx, "image");
  CSetColrTable(ctx, 0, 16, table);
  CCellArray(ctx, inline_corners, rgb_size, 24, 0, rgb);
  CCellArray(ctx, address_corners, rgb_size, -24, 0, rgb);
  CCellArray(ctx, nibble_corners, nibble_size, 4, 0, nibbles);
  CCellArray(ctx, check_corners, check_size, 1, 0, checks);
  end(ctx);
}

/* Gradients: above, the two-colour styles (circular in a circle, linear in a
 * rectangle, square in a rounded rectangle, mirrored in a triangle); below, the
 * multi-stop styles (linear, elliptical, rectangular, conical) through red,
 * yellow and blue, each with its edge. */
void scene_gradients(BindingContext* ctx) {
  enum { kStops = 2 };
  const CgiColour pair[2] = {colour(255, 255, 255), colour(0, 90, 200)};
  const CgiColour stops_colours[kStops + 1] = {colour(220, 0, 0), colour(255, 220, 0),
                                               colour(0, 60, 220)};
  const CgiValue stops[kStops] = {cgi_f64(0.5), cgi_f64(1)};
  const CgiColour edge = colour(0, 0, 0);
  const CgiPoint circle_axis[2] = {at(250, 750), at(450, 750)};
  const CgiPoint circle_centre = at(250, 750);
  const CgiPoint linear_axis[2] = {at(550, 600), at(900, 900)};
  const CgiPoint linear_box[2] = {at(550, 580), at(950, 920)};
  const CgiPoint square_axis[2] = {at(1250, 750), at(1400, 800)};
  const CgiPoint square_box[2] = {at(1050, 580), at(1450, 920)};
  const CgiValue radii[2] = {cgi_i16(60), cgi_i16(60)};
  const CgiPoint mirrored_axis[2] = {at(1550, 750), at(1950, 750)};
  const CgiPoint triangle[3] = {at(1550, 580), at(1950, 580), at(1750, 920)};
  const int centres[4] = {250, 750, 1250, 1750};
  int i;
  begin(ctx, "gradients");
  CSetEdgeColr(ctx, &edge);
  CSetEdgeVis(ctx, CGI_EDGE_ON);
  CSetFillIntStyle(ctx, CGI_INTERIOR_INTERPOLATED);
  CSetInterpIntDef(ctx, circle_axis, pair, 0);
  CCirc(ctx, &circle_centre, cgi_i16(180));
  CSetInterpIntDef(ctx, linear_axis, pair, 1);
  QUEN_CRect(ctx, linear_box);
  CSetInterpIntDef(ctx, square_axis, pair, 2);
  C_RoundRect(ctx, square_box, radii);
  CSetInterpIntDef(ctx, mirrored_axis, pair, 3);
  CPolygon(ctx, 3, triangle);
  CSetFillIntStyle(ctx, CGI_INTERIOR_GRADIENT);
  C_SetGradientDescription(ctx, 0, kStops, stops, stops_colours, 0);
  C_SetGradientOffset(ctx, 50, 50, 0);
  C_SetGradientAngle(ctx, 300);
  for (i = 0; i < 4; ++i) {
    const CgiPoint box[2] = {at(centres[i] - 200, 80), at(centres[i] + 200, 420)};
    const CgiPoint centre = at(centres[i], 250);
    C_SetGradientStyle(ctx, (uint16_t)(i + 1), cgi_f64(1));
    if (i % 2 == 0) {
      QUEN_CRect(ctx, box);
    } else {
      CCirc(ctx, &centre, cgi_i16(170));
    }
  }
  end(ctx);
}

/* Hatches: a defined hatch of two families, which the library draws line by
 * line inside the shape, on three pieces of which one is a hole; below it every
 * built-in hatch index, 1 to 6 and -1 to -37, on a square of its own. */
void scene_hatches(BindingContext* ctx) {
  enum { kDefined = 9, kSide = 70, kGap = 14 };
  const CgiValue directions[4] = {cgi_i16(2), cgi_i16(1), cgi_i16(0), cgi_i16(1)};
  const CgiValue spacings[2] = {cgi_i16(36), cgi_i16(60)};
  const int32_t offsets[2] = {0, 10};
  const int32_t counts[2] = {2, 1};
  const CgiColour ink = colour(30, 30, 60);
  const CgiFlaggedPoint pieces[11] = {
      flagged(100, 450, CGI_EDGE_FLAG_VISIBLE),
      flagged(700, 450, CGI_EDGE_FLAG_VISIBLE),
      flagged(700, 950, CGI_EDGE_FLAG_VISIBLE),
      flagged(100, 950, CGI_EDGE_FLAG_VISIBLE | CGI_EDGE_FLAG_CLOSES),
      flagged(250, 600, CGI_EDGE_FLAG_VISIBLE),
      flagged(550, 600, CGI_EDGE_FLAG_VISIBLE),
      flagged(550, 800, CGI_EDGE_FLAG_VISIBLE),
      flagged(250, 800, CGI_EDGE_FLAG_VISIBLE | CGI_EDGE_FLAG_CLOSES),
      flagged(800, 450, CGI_EDGE_FLAG_VISIBLE),
      flagged(1200, 450, CGI_EDGE_FLAG_VISIBLE),
      flagged(1000, 950, CGI_EDGE_FLAG_VISIBLE | CGI_EDGE_FLAG_CLOSES)};
  CgiHatchEntry lines[3];
  int32_t built_in[43];
  int i;
  memset(lines, 0, sizeof lines);
  lines[0].first = 4, lines[0].second = 1, lines[0].index = 1;
  lines[0].colour = colour(200, 40, 40);
  lines[1].first = 2, lines[1].second = 1, lines[1].index = 1;
  lines[1].colour = colour(40, 40, 200);
  lines[2].first = 6, lines[2].second = 1, lines[2].index = 1;
  lines[2].colour = colour(0, 140, 140);
  for (i = 0; i < 6; ++i) built_in[i] = CGI_HATCH_HORIZONTAL + i;
  for (i = 0; i < 37; ++i) built_in[6 + i] = -(i + 1);
  begin(ctx, "hatches");
  CSetHatchStyleDef(ctx, kDefined, 2, directions, spacings, offsets, 3, counts, lines);
  CSetEdgeVis(ctx, CGI_EDGE_ON);
  CSetEdgeColr(ctx, &ink);
  CSetEdgeWidth(ctx, cgi_i16(4));
  CSetFillIntStyle(ctx, CGI_INTERIOR_HATCH);
  CSetFillHatchInd(ctx, kDefined);
  CPolygonSet(ctx, 11, pieces);
  CSetFillColr(ctx, &ink);
  for (i = 0; i < 43; ++i) {
    const int x = 40 + (i % 22) * (kSide + kGap + 6), y = 40 + (i / 22) * (kSide + kGap + 100);
    const CgiPoint ring[4] = {at(x, y), at(x + kSide, y), at(x + kSide, y + kSide),
                              at(x, y + kSide)};
    CSetFillHatchInd(ctx, built_in[i]);
    CPolygon(ctx, 4, ring);
  }
  end(ctx);
}

/* A geometric pattern: a segment holding a small tile drawing, repeated over a
 * star and a square, each copy clipped to the shape. */
void scene_patterns(BindingContext* ctx) {
  enum { kSegment = 1, kPattern = 1 };
  const CgiPoint box[2] = {at(0, 0), at(100, 100)};
  const CgiPoint diamond[4] = {at(50, 5), at(95, 50), at(50, 95), at(5, 50)};
  const CgiPoint dot[4] = {at(40, 40), at(60, 40), at(60, 60), at(40, 60)};
  const CgiPoint size[2] = {at(0, 100), at(100, 0)};
  const CgiPoint star[5] = {at(300, 100), at(450, 900), at(600, 100), at(120, 600), at(780, 600)};
  const CgiPoint square_ring[4] = {at(1000, 150), at(1850, 150), at(1850, 850), at(1000, 850)};
  const CgiColour gold = colour(240, 180, 0), teal = colour(0, 140, 140);
  const CgiColour ink = colour(30, 30, 60);
  begin(ctx, "patterns");
  CBeginSeg(ctx, kSegment, box, "tile");
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
  CSetFillColr(ctx, &gold);
  CPolygon(ctx, 4, diamond);
  CSetFillColr(ctx, &teal);
  CPolygon(ctx, 4, dot);
  CEndSeg(ctx);
  CSetGeoPatDef(ctx, kPattern, kSegment, box);
  CSetPatSize(ctx, size);
  CSetEdgeVis(ctx, CGI_EDGE_ON);
  CSetEdgeColr(ctx, &ink);
  CSetEdgeWidth(ctx, cgi_i16(6));
  CSetFillIntStyle(ctx, CGI_INTERIOR_GEOMETRIC_PATTERN);
  CSetFillPatInd(ctx, kPattern);
  CPolygon(ctx, 5, star);
  CPolygon(ctx, 4, square_ring);
  end(ctx);
}

/* The image of four quadrants (red, green / blue, yellow) in every depth: rows
 * of 4 cells. */
static const uint8_t kQuadrantsRgb[4 * 12] = {255, 0, 0,   255, 0, 0,   0,   160, 0, 0,   160, 0,
                                              255, 0, 0,   255, 0, 0,   0,   160, 0, 0,   160, 0,
                                              0,   0, 255, 0,   0, 255, 255, 200, 0, 255, 200, 0,
                                              0,   0, 255, 0,   0, 255, 255, 200, 0, 255, 200, 0};
static const uint8_t kQuadrantsIndex[4 * 4] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3};
static const uint8_t kQuadrantsNibble[4 * 4] = {0x00, 0x11, 0, 0, 0x00, 0x11, 0, 0,
                                                0x22, 0x33, 0, 0, 0x22, 0x33, 0, 0};
/* One bit: an L of green in the first column and the top left quadrant, on red.
 */
static const uint8_t kQuadrantsBit[4 * 4] = {0xC0, 0, 0, 0, 0xC0, 0, 0, 0,
                                             0x80, 0, 0, 0, 0x80, 0, 0, 0};

/* The parallelogram P, R, Q, S of an image's corners as a thin outline. */
static void outline(BindingContext* ctx, const CgiPoint corners[3]) {
  const CgiPoint ring[4] = {corners[0], corners[2], corners[1],
                            at(corners[0].x.i16 + corners[1].x.i16 - corners[2].x.i16,
                               corners[0].y.i16 + corners[1].y.i16 - corners[2].y.i16)};
  CPolygon(ctx, 4, ring);
}

/* One image of four quadrants placed upright, mirrored, turned, slanted, a
 * quarter turn up, sent in two bands, and turned past a right angle; each first
 * row runs from P to R. */
void scene_turned_images(BindingContext* ctx) {
  static const struct {
    int p[2], q[2], r[2];
    int32_t precision;
  } images[] = {
      {{100, 950}, {500, 550}, {500, 950}, 24},   /* upright */
      {{1000, 950}, {600, 550}, {600, 950}, 8},   /* mirrored */
      {{1080, 780}, {1533, 695}, {1383, 955}, 4}, /* turned 30 degrees */
      {{1600, 950}, {1900, 550}, {1950, 950}, 1}, /* slanted */
      {{100, 50}, {500, 450}, {100, 450}, 24},    /* a quarter turn: rows upwards */
      {{1700, 60}, {1767, 445}, {1550, 320}, 24}, /* turned 120 degrees */
  };
  const CgiPoint banded[3] = {at(700, 400), at(1150, 80), at(1050, 270)};
  const int32_t size[2] = {4, 4}, band[2] = {4, 2};
  const CgiColour grey = colour(120, 120, 120);
  CgiDirectColour table[4] = {{255, 0, 0}, {0, 160, 0}, {0, 0, 255}, {255, 200, 0}};
  size_t i;
  begin(ctx, "turned_images");
  CSetColrTable(ctx, 0, 4, table);
  for (i = 0; i < sizeof images / sizeof images[0]; ++i) {
    const CgiPoint corners[3] = {at(images[i].p[0], images[i].p[1]),
                                 at(images[i].q[0], images[i].q[1]),
                                 at(images[i].r[0], images[i].r[1])};
    const int32_t precision = images[i].precision;
    const uint8_t* cells = precision == 24  ? kQuadrantsRgb
                           : precision == 8 ? kQuadrantsIndex
                           : precision == 4 ? kQuadrantsNibble
                                            : kQuadrantsBit;
    CCellArray(ctx, corners, size, precision, 0, cells);
  }
  /* The same image as two bands of two rows, slanted and turned. */
  C_BeginCellArray(ctx, banded, size, 8, 0, 0, 3, 0);
  CCellArray(ctx, banded, band, 8, 0, kQuadrantsIndex);
  CCellArray(ctx, banded, band, 8, 0, kQuadrantsIndex + 8);
  C_EndCellArray(ctx);
  /* Where each parallelogram lies. */
  CSetFillIntStyle(ctx, CGI_INTERIOR_HOLLOW);
  CSetEdgeVis(ctx, CGI_EDGE_ON);
  CSetEdgeColr(ctx, &grey);
  for (i = 0; i < sizeof images / sizeof images[0]; ++i) {
    const CgiPoint corners[3] = {at(images[i].p[0], images[i].p[1]),
                                 at(images[i].q[0], images[i].q[1]),
                                 at(images[i].r[0], images[i].r[1])};
    outline(ctx, corners);
  }
  outline(ctx, banded);
  end(ctx);
}
