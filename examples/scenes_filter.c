/* The gallery's scenes, as an import filter would send them: one call per element. */
#include "scenes_filter.h"

#include <string.h>

#include "metaink/io.h"

enum { kWidth = 2000, kHeight = 1000 };
enum { kDirectColour = 1, kSolidInterior = 1, kEdgesOn = 1, kFontsByName = 1 };

static CgiPoint at(int x, int y) {
  CgiPoint p;
  p.x = cgi_i16((int16_t)x);
  p.y = cgi_i16((int16_t)y);
  return p;
}

static CgiColour colour(uint32_t red, uint32_t green, uint32_t blue) {
  CgiColour c = {0};
  c.first = red;
  c.second = (int32_t)green;
  c.third = blue;
  return c;
}

/* A picture of kWidth x kHeight VDC units in direct colour, up to its body. */
static void begin(BindingContext* ctx, const char* name) {
  const CgiPoint extent[2] = {at(0, 0), at(kWidth, kHeight)};
  C_OpenDevice(ctx, name);
  CSetFontSelMode(ctx, kFontsByName);
  C_BeginPic(ctx, name);
  CSetColrSelMode(ctx, kDirectColour);
  CSetVDCExtent(ctx, extent);
  C_BeginPicBody(ctx);
}

static void end(BindingContext* ctx) {
  C_EndPic(ctx);
  C_CloseDevice(ctx);
}

static void square(BindingContext* ctx, int x, int y, int side, CgiColour fill) {
  const CgiPoint ring[4] = {at(x, y), at(x + side, y), at(x + side, y + side), at(x, y + side)};
  CSetFillColr(ctx, &fill);
  CPolygon(ctx, 4, ring);
}

/* Four squares in the corners, the first (black) at the origin, which is bottom left. */
static void corners(BindingContext* ctx) {
  const int side = 200;
  begin(ctx, "corners");
  CSetFillIntStyle(ctx, kSolidInterior);
  square(ctx, 0, 0, side, colour(0, 0, 0));
  square(ctx, kWidth - side, 0, side, colour(255, 0, 0));
  square(ctx, kWidth - side, kHeight - side, side, colour(0, 160, 0));
  square(ctx, 0, kHeight - side, side, colour(0, 0, 255));
  end(ctx);
}

/* Polylines of rising width and changing colour, and a frame around the picture. */
static void lines(BindingContext* ctx) {
  int i;
  begin(ctx, "lines");
  for (i = 0; i < 6; ++i) {
    const CgiColour c = colour(40 * (uint32_t)i, 0, 255 - 40 * (uint32_t)i);
    CgiPoint zigzag[9];
    int k;
    for (k = 0; k < 9; ++k) zigzag[k] = at(150 + 200 * k, 150 + 130 * i + (k % 2) * 80);
    CSetLineColr(ctx, &c);
    CSetLineWidth(ctx, cgi_i16((int16_t)(2 + 3 * i)));
    CLine(ctx, 9, zigzag);
  }
  {
    const CgiColour black = colour(0, 0, 0);
    const CgiPoint frame[5] = {at(20, 20), at(kWidth - 20, 20), at(kWidth - 20, kHeight - 20),
                               at(20, kHeight - 20), at(20, 20)};
    CSetLineColr(ctx, &black);
    CSetLineWidth(ctx, cgi_i16(4));
    CLine(ctx, 5, frame);
  }
  end(ctx);
}

static CgiFlaggedPoint flagged(int x, int y, uint16_t flag) {
  CgiFlaggedPoint p = {0};
  p.x = cgi_i16((int16_t)x);
  p.y = cgi_i16((int16_t)y);
  p.flag = flag;
  return p;
}

/* Filled shapes with outlines: a star, a square with a square hole, a triangle. */
static void polygons(BindingContext* ctx) {
  enum { kVisible = 1, kCloses = 2 };
  const CgiColour gold = colour(240, 180, 0), teal = colour(0, 140, 140);
  const CgiColour coral = colour(250, 110, 90), ink = colour(30, 30, 60);
  const CgiPoint star[5] = {at(300, 150), at(420, 850), at(550, 150), at(150, 600), at(650, 600)};
  const CgiPoint triangle[3] = {at(1500, 150), at(1900, 150), at(1700, 850)};
  const CgiFlaggedPoint holed[8] = {
      flagged(800, 200, kVisible),  flagged(1300, 200, kVisible),
      flagged(1300, 800, kVisible), flagged(800, 800, kVisible | kCloses),
      flagged(950, 350, kVisible),  flagged(1150, 350, kVisible),
      flagged(1150, 650, kVisible), flagged(950, 650, kVisible | kCloses)};
  begin(ctx, "polygons");
  CSetFillIntStyle(ctx, kSolidInterior);
  CSetEdgeVis(ctx, kEdgesOn);
  CSetEdgeColr(ctx, &ink);
  CSetEdgeWidth(ctx, cgi_i16(6));
  CSetFillColr(ctx, &gold);
  CPolygon(ctx, 5, star);
  CSetFillColr(ctx, &teal);
  CPolygonSet(ctx, 8, holed);
  CSetFillColr(ctx, &coral);
  CPolygon(ctx, 3, triangle);
  end(ctx);
}

/* A picture with a background colour, which the host's profile asks to be painted, and a
 * rectangle in front of it: the background covers the whole picture and nothing more. */
static void background(BindingContext* ctx) {
  const CgiDirectColour sky = {200, 225, 255};
  const CgiColour navy = colour(20, 40, 120);
  const CgiPoint extent[2] = {at(0, 0), at(kWidth, kHeight)};
  const CgiPoint box[2] = {at(500, 250), at(1500, 750)};
  C_OpenDevice(ctx, "background");
  C_BeginPic(ctx, "background");
  CSetColrSelMode(ctx, kDirectColour);
  CSetVDCExtent(ctx, extent);
  CSetBackgColr(ctx, &sky);
  C_BeginPicBody(ctx);
  CSetFillIntStyle(ctx, kSolidInterior);
  CSetFillColr(ctx, &navy);
  QUEN_CRect(ctx, box);
  end(ctx);
}

/* Conics and curves: a circle, a turned ellipse, a pie, a three-point arc; a cubic Bezier
 * curve, a poly-spline through six points and a rounded rectangle. */
static void curves(BindingContext* ctx) {
  const CgiPoint circle_centre = at(250, 750);
  const CgiPoint ellipse_centre = at(750, 750);
  const CgiPoint ellipse_ends[2] = {at(950, 850), at(700, 850)};
  const CgiPoint pie_centre = at(1300, 750);
  const CgiValue quarter[4] = {cgi_i16(1), cgi_i16(0), cgi_i16(0), cgi_i16(1)};
  const CgiPoint arc[3] = {at(1550, 600), at(1750, 900), at(1950, 600)};
  const CgiPoint bezier[7] = {at(100, 100),  at(200, 450), at(400, 450), at(500, 100),
                              at(600, -250), at(800, 450), at(900, 100)};
  const CgiPoint spline[6] = {at(1000, 100), at(1100, 400), at(1200, 100),
                              at(1300, 400), at(1400, 100), at(1500, 400)};
  const CgiPoint corners[2] = {at(1600, 100), at(1950, 450)};
  const CgiValue radii[2] = {cgi_i16(60), cgi_i16(60)};
  const CgiColour red = colour(255, 0, 0), blue = colour(0, 0, 255), green = colour(0, 160, 0);
  enum { kPie = 0, kCubic = 3 };
  begin(ctx, "curves");
  CSetFillIntStyle(ctx, kSolidInterior);
  CSetFillColr(ctx, &red);
  CCirc(ctx, &circle_centre, cgi_i16(200));
  CSetFillColr(ctx, &blue);
  CEllip(ctx, &ellipse_centre, ellipse_ends);
  CSetFillColr(ctx, &green);
  CCircArcCtrClose(ctx, &pie_centre, quarter, cgi_i16(200), kPie);
  CCircArc3Pt(ctx, arc);
  C_PolyBezier(ctx, 7, bezier, kCubic);
  C_PolySpline(ctx, 6, spline);
  CSetFillColr(ctx, &blue);
  C_RoundRect(ctx, corners, radii);
  end(ctx);
}

/* The same 3 x 2 image of 24-bit cells sent inline (left) and by address (right), and below
 * them a 16-colour image of 4-bit cells and a checkerboard of 1-bit cells, both drawn through a
 * colour table. The first row of each image lies at the top, its first cell at the left. */
static void image(BindingContext* ctx) {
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

static void font(BindingContext* ctx, const char* name) {
  CgiFont f = {0};
  f.index = (int32_t)strlen(name);
  strncpy(f.name, name, sizeof f.name - 1);
  CSetTextFont(ctx, &f);
}

/* Text in three faces, a text of parts that change colour and size, a centred line, and a line
 * turned a quarter turn up the left edge. A thin cross marks each text's position. */
static void text(BindingContext* ctx) {
  enum { kCentre = 2, kBase = 4, kMark = 12 };
  const CgiColour ink = colour(20, 20, 60), red = colour(200, 30, 30), grey = colour(150, 150, 150);
  const CgiColour green = colour(0, 130, 60);
  const CgiValue turned[4] = {cgi_i16(-1), cgi_i16(0), cgi_i16(0), cgi_i16(1)};
  static const int marks[6][2] = {{200, 820}, {200, 650},  {200, 480},
                                  {200, 300}, {1100, 120}, {120, 150}};
  CgiPoint positions[6];
  int i;
  for (i = 0; i < 6; ++i) positions[i] = at(marks[i][0], marks[i][1]);
  begin(ctx, "text");
  CSetLineColr(ctx, &grey);
  for (i = 0; i < 6; ++i) {
    const int x = marks[i][0], y = marks[i][1];
    const CgiPoint across[2] = {at(x - kMark, y), at(x + kMark, y)};
    const CgiPoint down[2] = {at(x, y - kMark), at(x, y + kMark)};
    CLine(ctx, 2, across);
    CLine(ctx, 2, down);
  }
  CSetTextColr(ctx, &ink);
  CSetCharHt(ctx, cgi_i16(90));
  font(ctx, "Arial");
  CText(ctx, &positions[0], 1, "Arial: the quick brown fox");
  font(ctx, "Times New Roman");
  CText(ctx, &positions[1], 1, "Times New Roman: jumps over");
  font(ctx, "Courier New");
  CText(ctx, &positions[2], 1, "Courier New: lazy dog");
  font(ctx, "Arial Bold");
  CText(ctx, &positions[3], 0, "Parts ");
  CSetTextColr(ctx, &red);
  CAppendText(ctx, 0, "change ");
  CSetTextColr(ctx, &green);
  CSetCharHt(ctx, cgi_i16(60));
  CAppendText(ctx, 1, "colour and size");
  font(ctx, "Arial Italic");
  CSetTextColr(ctx, &ink);
  CSetCharHt(ctx, cgi_i16(70));
  CSetTextAlign(ctx, kCentre, kBase, cgi_f64(0), cgi_f64(0));
  CText(ctx, &positions[4], 1, "centred on its mark");
  CSetTextAlign(ctx, 0, 0, cgi_f64(0), cgi_f64(0));
  CSetCharOri(ctx, turned);
  font(ctx, "Arial");
  CText(ctx, &positions[5], 1, "upwards");
  end(ctx);
}

/* Gradients: above, the two-colour styles (circular in a circle, linear in a rectangle, square in
 * a rounded rectangle, mirrored in a triangle); below, the multi-stop styles (linear, elliptical,
 * rectangular, conical) through red, yellow and blue, each with its edge. */
static void gradients(BindingContext* ctx) {
  enum { kInterpolated = 6, kMultiStop = 7, kStops = 2 };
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
  CSetEdgeVis(ctx, kEdgesOn);
  CSetFillIntStyle(ctx, kInterpolated);
  CSetInterpIntDef(ctx, circle_axis, pair, 0);
  CCirc(ctx, &circle_centre, cgi_i16(180));
  CSetInterpIntDef(ctx, linear_axis, pair, 1);
  QUEN_CRect(ctx, linear_box);
  CSetInterpIntDef(ctx, square_axis, pair, 2);
  C_RoundRect(ctx, square_box, radii);
  CSetInterpIntDef(ctx, mirrored_axis, pair, 3);
  CPolygon(ctx, 3, triangle);
  CSetFillIntStyle(ctx, kMultiStop);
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

/* Lines drawn exactly ("Line Mode" 120): the fourteen line-end shapes at both ends of short
 * lines, the five caps and three joins of wide lines, and wide dashed lines. */
static void line_ends(BindingContext* ctx) {
  enum { kEnds = 14, kCaps = 5, kJoins = 3, kDashTypes = 4, kStart = 1, kEnd = 2 };
  const CgiColour navy = colour(20, 40, 120), plum = colour(140, 40, 110);
  const CgiColour teal = colour(0, 120, 120), rust = colour(190, 80, 20);
  int i;
  begin(ctx, "line_ends");
  CSetLineColr(ctx, &navy);
  CSetLineWidth(ctx, cgi_i16(8));
  for (i = 0; i < kEnds; ++i) {
    const int x = 90 + 270 * (i % 7), y = i < 7 ? 930 : 820;
    const CgiPoint line[2] = {at(x, y), at(x + 190, y)};
    C_SetLineEndStyleAttr(ctx, kStart | kEnd, (uint16_t)(i + 1), cgi_f64(1.5), cgi_f64(2));
    CLine(ctx, 2, line);
  }
  C_SetLineEndStyleAttr(ctx, kStart | kEnd, 0, cgi_f64(1), cgi_f64(1));
  CSetLineColr(ctx, &plum);
  CSetLineWidth(ctx, cgi_i16(50));
  for (i = 0; i < kCaps; ++i) {
    const int x = 120 + 380 * i;
    const CgiPoint line[2] = {at(x, 660), at(x + 220, 660)};
    C_SetLineCapType(ctx, (uint16_t)i);
    CLine(ctx, 2, line);
  }
  C_SetLineCapType(ctx, 0);
  CSetLineColr(ctx, &teal);
  CSetLineWidth(ctx, cgi_i16(44));
  for (i = 0; i < kJoins; ++i) {
    const int x = 140 + 640 * i;
    const CgiPoint zigzag[4] = {at(x, 400), at(x + 140, 540), at(x + 280, 400), at(x + 420, 540)};
    C_SetLineJoinType(ctx, (uint16_t)i);
    CLine(ctx, 4, zigzag);
  }
  C_SetLineJoinType(ctx, 0);
  CSetLineColr(ctx, &rust);
  CSetLineWidth(ctx, cgi_i16(14));
  for (i = 0; i < kDashTypes; ++i) {
    const int y = 280 - 60 * i;
    const CgiPoint line[3] = {at(100, y), at(1500, y), at(1900, y - 40 * (i + 1))};
    CSetLineType(ctx, 2 + i);
    CLine(ctx, 3, line);
  }
  CSetLineType(ctx, 1);
  end(ctx);
}

/* Figures: a frame with a round hole, a shape of a line and an arc, a leaf of two Bezier curves
 * and a rounded rectangle with a diamond cut out, each filled as one area with its outline. */
static void figures(BindingContext* ctx) {
  enum { kCubic = 3 };
  const CgiColour teal = colour(0, 140, 140), gold = colour(240, 180, 0);
  const CgiColour coral = colour(250, 110, 90), ink = colour(30, 30, 60);
  const CgiColour violet = colour(120, 90, 200);
  const CgiPoint frame[5] = {at(100, 150), at(500, 150), at(500, 850), at(100, 850), at(100, 150)};
  const CgiPoint hole = at(300, 500);
  const CgiPoint stem[2] = {at(650, 850), at(650, 150)};
  const CgiPoint bow[3] = {at(650, 150), at(950, 500), at(650, 850)};
  const CgiPoint leaf[7] = {at(1050, 150), at(1050, 600), at(1300, 850), at(1450, 850),
                            at(1450, 400), at(1200, 150), at(1050, 150)};
  const CgiPoint box[2] = {at(1550, 150), at(1950, 850)};
  const CgiValue radii[2] = {cgi_i16(80), cgi_i16(80)};
  const CgiPoint diamond[5] = {at(1750, 300), at(1850, 500), at(1750, 700), at(1650, 500),
                               at(1750, 300)};
  begin(ctx, "figures");
  CSetFillIntStyle(ctx, kSolidInterior);
  CSetEdgeVis(ctx, kEdgesOn);
  CSetEdgeColr(ctx, &ink);
  CSetEdgeWidth(ctx, cgi_i16(4));
  CSetFillColr(ctx, &teal);
  CBeginFigure(ctx);
  CLine(ctx, 5, frame);
  CNewRegion(ctx);
  CCirc(ctx, &hole, cgi_i16(130));
  CEndFigure(ctx);
  CSetFillColr(ctx, &gold);
  CBeginFigure(ctx);
  CLine(ctx, 2, stem);
  CCircArc3Pt(ctx, bow);
  CEndFigure(ctx);
  CSetFillColr(ctx, &coral);
  CBeginFigure(ctx);
  C_PolyBezier(ctx, 7, leaf, kCubic);
  CEndFigure(ctx);
  CSetFillColr(ctx, &violet);
  CBeginFigure(ctx);
  C_RoundRect(ctx, box, radii);
  CNewRegion(ctx);
  CLine(ctx, 5, diamond);
  CEndFigure(ctx);
  end(ctx);
}

/* Every marker type, the five standard ones first, each at three sizes' worth of spacing. */
static void markers(BindingContext* ctx) {
  enum { kColumns = 12, kFirst = -41, kLast = 5 };
  const CgiColour standard = colour(200, 30, 30), other = colour(30, 60, 160);
  int type, slot = 0;
  begin(ctx, "markers");
  CSetMarkerSize(ctx, cgi_i16(90));
  for (type = kLast; type >= kFirst; --type) {
    const CgiPoint position = at(100 + 165 * (slot % kColumns), 860 - 240 * (slot / kColumns));
    if (type == 0) continue;
    CSetMarkerColr(ctx, type > 0 ? &standard : &other);
    CSetMarkerType(ctx, type);
    CMarker(ctx, 1, &position);
    ++slot;
  }
  end(ctx);
}

/* One effect definition around what `draw` sends: the effect's kind and count, its matrix
 * (a, b, c, d and the offsets e, f), the flags, the first and second colour. The effect fills
 * solid in the second colour with its edges in the same colour. */
static void effect(BindingContext* ctx, uint32_t kind, int32_t count, const double m[4], int e,
                   int f, uint32_t flags, CgiColour first, CgiColour second,
                   void (*draw)(BindingContext*)) {
  enum { kSolidLine = 1 };
  CgiMatrixBlock matrix;
  CgiEffect background = {0}, fill = {0};
  CgiEffectFill unused = {0}, line = {0};
  const CgiPoint reference = at(0, 0);
  matrix.ab[0] = cgi_f64(m[0]);
  matrix.ab[1] = cgi_f64(m[1]);
  matrix.tx = cgi_i16((int16_t)e);
  matrix.cd[0] = cgi_f64(m[2]);
  matrix.cd[1] = cgi_f64(m[3]);
  matrix.ty = cgi_i16((int16_t)f);
  background.colour = first;
  fill.kind = kSolidInterior;
  fill.colour = second;
  line.index = kSolidLine;
  line.width = cgi_i16(2);
  line.colour = second;
  C_BeginEffectDef(ctx, kind, (uint32_t)count, &matrix, 0, flags, &background, &unused, &fill,
                   &line, &reference);
  draw(ctx);
  C_EndEffectDef(ctx);
}

static void star(BindingContext* ctx) {
  const CgiPoint points[5] = {at(300, 900), at(420, 560), at(120, 780), at(480, 780), at(180, 560)};
  CPolygon(ctx, 5, points);
}

static void disc(BindingContext* ctx) {
  const CgiPoint centre = at(750, 700);
  CCirc(ctx, &centre, cgi_i16(160));
}

static void plate(BindingContext* ctx) {
  const CgiPoint corners[2] = {at(1450, 580), at(1900, 860)};
  QUEN_CRect(ctx, corners);
}

static void words(BindingContext* ctx) {
  const CgiPoint position = at(150, 200);
  CText(ctx, &position, 1, "Shadowed text");
}

/* Effects: a star with its shadow, a disc trailing six copies of itself that shrink to the right
 * and blend from red into its own colour, a plate in a bevelled frame, and a line of text with
 * its shadow. */
static void effects(BindingContext* ctx) {
  enum { kShadow = 2, kBlend = 8, kBevel = 10, kBevelSides = 1, kBevelWidth = 250 };
  const double identity[4] = {1, 0, 0, 1};
  const double shrink[4] = {0.85, 0, 0, 0.85};
  const CgiColour white = colour(255, 255, 255), grey = colour(120, 120, 120);
  const CgiColour gold = colour(240, 190, 20), navy = colour(20, 40, 120);
  const CgiColour red = colour(220, 30, 30), sky = colour(120, 190, 255);
  const CgiColour ink = colour(20, 20, 60);
  begin(ctx, "effects");
  CSetFillIntStyle(ctx, kSolidInterior);
  CSetFillColr(ctx, &gold);
  effect(ctx, kShadow, 0, identity, 30, -30, 0, white, grey, star);
  CSetFillColr(ctx, &sky);
  effect(ctx, kBlend, -7, shrink, 70, 0, 0, red, sky, disc);
  CSetFillColr(ctx, &white);
  effect(ctx, kBevel, kBevelWidth, identity, 30, 30, kBevelSides, white, navy, plate);
  CSetTextColr(ctx, &ink);
  CSetCharHt(ctx, cgi_i16(110));
  font(ctx, "Arial Bold");
  effect(ctx, kShadow, 0, identity, 12, -12, 0, white, grey, words);
  end(ctx);
}

/* Modelling transformations: a ring of twelve bars, each drawn with the same corners under its
 * own rotation about the picture's centre; a star moved and halved; a square sheared into a
 * parallelogram. Each transformation is popped after its shape. */
static void transformations(BindingContext* ctx) {
  enum { kNewChain = 0, kComposed = 1, kBars = 12 };
  const double pi = 3.14159265358979323846;
  const CgiPoint bar[2] = {at(180, -30), at(420, 30)};
  const CgiPoint star[5] = {at(300, 150), at(420, 850), at(550, 150), at(150, 600), at(650, 600)};
  const CgiPoint square_corners[2] = {at(0, 0), at(300, 300)};
  const CgiValue centre[2] = {cgi_f64(1000), cgi_f64(500)};
  const CgiValue star_place[2] = {cgi_f64(-50), cgi_f64(250)};
  const CgiValue half[2] = {cgi_f64(0.5), cgi_f64(0.5)};
  const CgiValue shear[16] = {cgi_f64(1), cgi_f64(0.6), cgi_f64(1550), cgi_f64(0),
                              cgi_f64(0), cgi_f64(1),   cgi_f64(350),  cgi_f64(0),
                              cgi_f64(0), cgi_f64(0),   cgi_f64(1),    cgi_f64(0),
                              cgi_f64(0), cgi_f64(0),   cgi_f64(0),    cgi_f64(1)};
  const CgiColour ink = colour(30, 30, 60), gold = colour(240, 180, 0);
  const CgiColour teal = colour(0, 140, 140);
  int i;
  begin(ctx, "transformations");
  CSetFillIntStyle(ctx, kSolidInterior);
  CSetEdgeVis(ctx, kEdgesOn);
  CSetEdgeColr(ctx, &ink);
  CSetEdgeWidth(ctx, cgi_i16(4));
  for (i = 0; i < kBars; ++i) {
    const CgiColour shade = colour((uint32_t)(20 * i), 60, (uint32_t)(240 - 20 * i));
    CSetFillColr(ctx, &shade);
    C_SetTranTranslation2D(ctx, centre, kNewChain);
    C_SetTranRotation2D(ctx, cgi_f64(2 * pi * i / kBars), kComposed);
    QUEN_CRect(ctx, bar);
    C_PopTransform(ctx);
    C_PopTransform(ctx);
  }
  CSetFillColr(ctx, &gold);
  C_SetTranTranslation2D(ctx, star_place, kNewChain);
  C_SetTranScale2D(ctx, half, kComposed);
  CPolygon(ctx, 5, star);
  C_PopTransform(ctx);
  C_PopTransform(ctx);
  CSetFillColr(ctx, &teal);
  C_SetTranMatrix2D(ctx, shear, kNewChain);
  QUEN_CRect(ctx, square_corners);
  C_PopTransform(ctx);
  end(ctx);
}

/* Holes: shapes between BEGIN FIGURE and END FIGURE fill as one area, so that what lies in two
 * of them is a hole. A square with a round hole; two overlapping circles, empty where they
 * overlap; a rounded rectangle with a triangular hole. */
static void holes(BindingContext* ctx) {
  const CgiPoint square_corners[2] = {at(100, 150), at(700, 850)};
  const CgiPoint hole_centre = at(400, 500);
  const CgiPoint left_centre = at(1030, 500), right_centre = at(1270, 500);
  const CgiPoint rounded[2] = {at(1550, 150), at(1950, 850)};
  const CgiValue radii[2] = {cgi_i16(80), cgi_i16(80)};
  const CgiPoint notch[3] = {at(1650, 300), at(1850, 300), at(1750, 700)};
  const CgiColour ink = colour(30, 30, 60), coral = colour(250, 110, 90);
  const CgiColour teal = colour(0, 140, 140), gold = colour(240, 180, 0);
  begin(ctx, "holes");
  CSetFillIntStyle(ctx, kSolidInterior);
  CSetEdgeVis(ctx, kEdgesOn);
  CSetEdgeColr(ctx, &ink);
  CSetEdgeWidth(ctx, cgi_i16(6));
  CSetFillColr(ctx, &coral);
  CBeginFigure(ctx);
  QUEN_CRect(ctx, square_corners);
  CNewRegion(ctx);
  CCirc(ctx, &hole_centre, cgi_i16(180));
  CEndFigure(ctx);
  CSetFillColr(ctx, &teal);
  CBeginFigure(ctx);
  CCirc(ctx, &left_centre, cgi_i16(200));
  CNewRegion(ctx);
  CCirc(ctx, &right_centre, cgi_i16(200));
  CEndFigure(ctx);
  CSetFillColr(ctx, &gold);
  CBeginFigure(ctx);
  C_RoundRect(ctx, rounded, radii);
  CNewRegion(ctx);
  CPolygon(ctx, 3, notch);
  CEndFigure(ctx);
  end(ctx);
}

/* Hatches: a defined hatch of two families, which the library draws line by line inside the
 * shape, on three pieces of which one is a hole; below it every built-in hatch index, 1 to 6
 * and -1 to -37, on a square of its own. */
static void hatches(BindingContext* ctx) {
  enum { kVisible = 1, kCloses = 2, kHatchInterior = 3, kDefined = 9, kSide = 70, kGap = 14 };
  const CgiValue directions[4] = {cgi_i16(2), cgi_i16(1), cgi_i16(0), cgi_i16(1)};
  const CgiValue spacings[2] = {cgi_i16(36), cgi_i16(60)};
  const int32_t offsets[2] = {0, 10};
  const int32_t counts[2] = {2, 1};
  const CgiColour ink = colour(30, 30, 60);
  const CgiFlaggedPoint pieces[11] = {
      flagged(100, 450, kVisible),           flagged(700, 450, kVisible),
      flagged(700, 950, kVisible),           flagged(100, 950, kVisible | kCloses),
      flagged(250, 600, kVisible),           flagged(550, 600, kVisible),
      flagged(550, 800, kVisible),           flagged(250, 800, kVisible | kCloses),
      flagged(800, 450, kVisible),           flagged(1200, 450, kVisible),
      flagged(1000, 950, kVisible | kCloses)};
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
  for (i = 0; i < 6; ++i) built_in[i] = i + 1;
  for (i = 0; i < 37; ++i) built_in[6 + i] = -(i + 1);
  begin(ctx, "hatches");
  CSetHatchStyleDef(ctx, kDefined, 2, directions, spacings, offsets, 3, counts, lines);
  CSetEdgeVis(ctx, kEdgesOn);
  CSetEdgeColr(ctx, &ink);
  CSetEdgeWidth(ctx, cgi_i16(4));
  CSetFillIntStyle(ctx, kHatchInterior);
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

/* Segment copies: a segment holding a square, a triangle and a small image passed by
 * reference, copied under a move, a scale, a turn and a mirror; then a second segment, a frame
 * around a copy of the first that takes the transformation in force, copied twice. */
static void copy(BindingContext* ctx, uint32_t id, const double m[4], double tx, double ty,
                 uint16_t applied) {
  const CgiValue matrix[4] = {cgi_f64(m[0]), cgi_f64(m[1]), cgi_f64(m[2]), cgi_f64(m[3])};
  const CgiValue translation[2] = {cgi_i16((int16_t)tx), cgi_i16((int16_t)ty)};
  CCopySeg(ctx, id, matrix, translation, applied);
}

static void segments(BindingContext* ctx) {
  enum { kTile = 1, kFramed = 2, kRowBytes = 8 }; /* 2 cells of 3 bytes, padded to 4 bytes */
  enum { kAsStored = 0, kApplied = 1 };
  static const uint8_t cells[2 * kRowBytes] = {255, 255, 255, 0,   160, 0, 0, 0,
                                               0,   0,   255, 240, 180, 0, 0, 0};
  const double turn = 0.70710678118654752;
  const double same[4] = {1, 0, 0, 1}, twice[4] = {2, 0, 0, 2};
  const double turned[4] = {turn, -turn, turn, turn}, mirrored[4] = {-1, 0, 0, 1};
  const double wide[4] = {1.6, 0, 0, 1.1};
  const CgiPoint box[2] = {at(0, 0), at(200, 200)};
  const CgiPoint ring[4] = {at(0, 0), at(200, 0), at(200, 200), at(0, 200)};
  const CgiPoint frame[4] = {at(-30, -30), at(230, -30), at(230, 230), at(-30, 230)};
  const CgiPoint flag[3] = {at(20, 20), at(180, 20), at(20, 140)};
  const CgiPoint image_corners[3] = {at(100, 180), at(180, 100), at(180, 180)};
  const int32_t image_size[2] = {2, 2};
  const CgiColour ink = colour(30, 30, 60), coral = colour(250, 110, 90);
  const CgiColour teal = colour(0, 140, 140), pale = colour(220, 220, 240);
  begin(ctx, "segments");
  CSetEdgeVis(ctx, kEdgesOn);
  CSetEdgeColr(ctx, &ink);
  CSetEdgeWidth(ctx, cgi_i16(4));
  CSetFillIntStyle(ctx, kSolidInterior);
  CBeginSeg(ctx, kTile, box, "tile");
  CSetFillColr(ctx, &coral);
  CPolygon(ctx, 4, ring);
  CSetFillColr(ctx, &teal);
  CPolygon(ctx, 3, flag);
  CCellArray(ctx, image_corners, image_size, -24, 0, cells);
  CEndSeg(ctx);
  CBeginSeg(ctx, kFramed, box, "framed");
  CSetFillColr(ctx, &pale);
  CPolygon(ctx, 4, frame);
  copy(ctx, kTile, same, 0, 0, kAsStored);
  CEndSeg(ctx);
  copy(ctx, kTile, same, 100, 600, kApplied);
  copy(ctx, kTile, twice, 400, 500, kApplied);
  copy(ctx, kTile, turned, 1050, 580, kApplied);
  copy(ctx, kTile, mirrored, 1700, 600, kApplied);
  copy(ctx, kFramed, wide, 200, 120, kApplied);
  copy(ctx, kFramed, turned, 1200, 160, kApplied);
  end(ctx);
}

/* A geometric pattern: a segment holding a small tile drawing, repeated over a star and a
 * square, each copy clipped to the shape. */
static void patterns(BindingContext* ctx) {
  enum { kSegment = 1, kPattern = 1, kGeometricInterior = 5 };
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
  CSetFillIntStyle(ctx, kSolidInterior);
  CSetFillColr(ctx, &gold);
  CPolygon(ctx, 4, diamond);
  CSetFillColr(ctx, &teal);
  CPolygon(ctx, 4, dot);
  CEndSeg(ctx);
  CSetGeoPatDef(ctx, kPattern, kSegment, box);
  CSetPatSize(ctx, size);
  CSetEdgeVis(ctx, kEdgesOn);
  CSetEdgeColr(ctx, &ink);
  CSetEdgeWidth(ctx, cgi_i16(6));
  CSetFillIntStyle(ctx, kGeometricInterior);
  CSetFillPatInd(ctx, kPattern);
  CPolygon(ctx, 5, star);
  CPolygon(ctx, 4, square_ring);
  end(ctx);
}

/* A warp: a patch of 2 x 2 quadratic Bezier patches over the picture, its control points pushed
 * up in the middle, bends a grid of lines and a row of squares drawn after it. */
static void warp(BindingContext* ctx) {
  enum { kPatch = 1, kQuadratic = 2, kApplied = 1, kRows = 5, kPoints = 5, kLines = 11 };
  const CgiPoint corners[2] = {at(100, 100), at(1900, 900)};
  const CgiColour ink = colour(30, 30, 60), coral = colour(250, 110, 90);
  int i, j;
  begin(ctx, "warp");
  C_BeginPatchDef(ctx, kPatch, corners, kQuadratic, kQuadratic, kApplied);
  for (j = 0; j < kRows; ++j) {
    CgiPoint row[kPoints];
    for (i = 0; i < kPoints; ++i) {
      const int bulge = (j == 2 && (i == 1 || i == 3)) ? 220 : (j == 2 && i == 2 ? -160 : 0);
      row[i] = at(100 + 450 * i, 100 + 200 * j + bulge);
    }
    CGDP(ctx, 0, kPoints, row, 0, 0);
  }
  C_EndPatchDef(ctx);
  C_PushTranWarp(ctx, kPatch);
  CSetLineColr(ctx, &ink);
  CSetLineWidth(ctx, cgi_i16(4));
  for (i = 0; i < kLines; ++i) {
    const CgiPoint across[2] = {at(100, 100 + 80 * i), at(1900, 100 + 80 * i)};
    const CgiPoint up[2] = {at(100 + 180 * i, 100), at(100 + 180 * i, 900)};
    CLine(ctx, 2, across);
    CLine(ctx, 2, up);
  }
  CSetFillIntStyle(ctx, kSolidInterior);
  for (i = 0; i < 5; ++i) square(ctx, 250 + 320 * i, 400, 200, coral);
  C_PopTran(ctx);
  end(ctx);
}

/* Block text in a framed region: a heading, a numbered list on two levels, a line with a right
 * tab, and a paragraph that the region wraps; beside it a region turned a quarter turn about
 * its anchor. The layer lays both out for the driver. */
static void paragraph_text(BindingContext* ctx, uint16_t final_flag, const char* text) {
  C__BlockText(ctx, final_flag, text, (uint16_t)strlen(text));
}

static void numbering(CgiBullet* b, uint16_t single_level) {
  memset(b, 0, sizeof *b);
  b->kind = 4;
  b->size = cgi_i16(40);
  b->u.font.font.index = 5;
  strcpy(b->u.font.font.name, "Arial");
  b->u.font.height = cgi_i16(36);
  b->u.font.colour = colour(200, 30, 30);
  b->u.font.tail.numbering.integers[0] = 1;
  b->u.font.tail.numbering.integers[1] = 1;
  b->u.font.tail.numbering.words[2] = single_level;
  b->u.font.tail.numbering.second = '.';
}

static void turned_text(BindingContext* ctx) {
  /* The region as it stands before the turn, from its anchor; turned, it fills the frame. */
  enum { kAnchorX = 1850, kAnchorY = 100, kLength = 800, kDepth = 450 };
  const CgiColour grey = colour(150, 150, 150), green = colour(0, 130, 60);
  const CgiPoint frame[5] = {
      at(kAnchorX - kDepth, kAnchorY), at(kAnchorX, kAnchorY), at(kAnchorX, kAnchorY + kLength),
      at(kAnchorX - kDepth, kAnchorY + kLength), at(kAnchorX - kDepth, kAnchorY)};
  const CgiPoint corners[2] = {at(kAnchorX, kAnchorY + kDepth), at(kAnchorX + kLength, kAnchorY)};
  const CgiPoint anchor = at(kAnchorX, kAnchorY);
  const CgiValue margins[4] = {cgi_i16(20), cgi_i16(20), cgi_i16(20), cgi_i16(20)};
  const CgiValue up[4] = {cgi_i16(-1), cgi_i16(0), cgi_i16(0), cgi_i16(1)};
  const CgiValue upright[4] = {cgi_i16(0), cgi_i16(1), cgi_i16(1), cgi_i16(0)};
  CSetLineColr(ctx, &grey);
  CLine(ctx, 5, frame);
  CSetTextColr(ctx, &green);
  CSetCharHt(ctx, cgi_i16(40));
  CSetCharOri(ctx, up);
  C_BeginBlockTextRegion(ctx, 0);
  QUEN_CRect(ctx, corners);
  C_SetBlockTextRegionMargins(ctx, margins);
  C_SetBlockTextRegionAnchor(ctx, &anchor);
  C_EndBlockTextRegion(ctx);
  paragraph_text(ctx, 1,
                 "A region turned by its character orientation: its lines run up the page, "
                 "the first on the left.");
  CSetCharOri(ctx, upright);
}

static void block_text(BindingContext* ctx) {
  enum { kLeft = 150, kTop = 900, kRight = 1250, kBottom = 100, kRightTab = 3 };
  const CgiColour ink = colour(20, 20, 60), grey = colour(150, 150, 150);
  const CgiPoint frame[5] = {at(kLeft, kTop), at(kRight, kTop), at(kRight, kBottom),
                             at(kLeft, kBottom), at(kLeft, kTop)};
  const CgiPoint corners[2] = {at(kLeft, kTop), at(kRight, kBottom)};
  const CgiValue margins[4] = {cgi_i16(20), cgi_i16(20), cgi_i16(20), cgi_i16(20)};
  const CgiValue plain[3] = {cgi_i16(0), cgi_i16(0), cgi_i16(0)};
  const CgiValue listed[3] = {cgi_i16(120), cgi_i16(120), cgi_i16(0)};
  const CgiValue inner[3] = {cgi_i16(260), cgi_i16(260), cgi_i16(0)};
  CgiBullet top, second;
  CgiTab tab;
  begin(ctx, "block_text");
  CSetLineColr(ctx, &grey);
  CLine(ctx, 5, frame);
  CSetTextColr(ctx, &ink);
  CSetCharHt(ctx, cgi_i16(36));
  font(ctx, "Arial");
  C_BeginBlockTextRegion(ctx, 0);
  QUEN_CRect(ctx, corners);
  C_SetBlockTextRegionMargins(ctx, margins);
  C_EndBlockTextRegion(ctx);
  font(ctx, "Arial Bold");
  CSetCharHt(ctx, cgi_i16(50));
  paragraph_text(ctx, 0, "Block text, laid out by the layer\n");
  font(ctx, "Arial");
  CSetCharHt(ctx, cgi_i16(36));
  numbering(&top, 0);
  numbering(&second, 0);
  second.size = cgi_i16(120);
  C_SetBlockTextParaBullet(ctx, 0, &top);
  C_SetBlockTextParaBullet(ctx, 1, &second);
  C_SetBlockTextParaIndent(ctx, listed);
  C_SetBlockTextParaBulletLevel(ctx, 0);
  paragraph_text(ctx, 0, "Regions, paragraphs and runs\n");
  C_SetBlockTextParaIndent(ctx, inner);
  C_SetBlockTextParaBulletLevel(ctx, 1);
  paragraph_text(ctx, 0, "words broken into lines\n");
  paragraph_text(ctx, 0, "numbers on two levels\n");
  C_SetBlockTextParaIndent(ctx, listed);
  C_SetBlockTextParaBulletLevel(ctx, 0);
  paragraph_text(ctx, 0, "Tabs\n");
  C_SetBlockTextParaBulletLevel(ctx, (uint32_t)-1);
  C_SetBlockTextParaIndent(ctx, plain);
  memset(&tab, 0, sizeof tab);
  tab.kind = kRightTab;
  tab.position = cgi_i16(1060);
  C_SetBlockTextParaTabs(ctx, 1, &tab);
  paragraph_text(ctx, 0, "A line with a right tab:\tat the right\n");
  CSetTextColr(ctx, &grey);
  paragraph_text(ctx, 1,
                 "The last paragraph is long enough to wrap: every word appears once, in order, "
                 "and no line runs past the frame on the right.");
  turned_text(ctx);
  end(ctx);
}

/* Text on a path: along an arch, each letter turned to follow it, and along a wave, upright;
 * the paths themselves are drawn thin and grey beside the text. */
static void text_along(BindingContext* ctx, uint16_t mode, const CgiPoint* path, int32_t n,
                       const char* text) {
  const CgiPoint anywhere = at(0, 0);
  CSetGenTextPathMode(ctx, mode);
  CBeginCompoundTextPath(ctx);
  CLine(ctx, n, path);
  CText(ctx, &anywhere, 1, text);
  CEndCompoundTextPath(ctx);
}

static void path_text(BindingContext* ctx) {
  enum { kArchPoints = 61, kWavePoints = 81, kFollowing = 4, kUpright = 1 };
  const CgiColour ink = colour(20, 20, 60), grey = colour(190, 190, 190);
  const CgiColour red = colour(200, 30, 30);
  const CgiValue upright[4] = {cgi_i16(0), cgi_i16(1), cgi_i16(1), cgi_i16(0)};
  /* Cosine and sine of the arch's step (3 degrees) and of the wave's (1/8 radian): the points
   * come from turning a unit vector step by step. */
  const double arch_c = 0.99862953475457, arch_s = 0.05233595624294;
  const double wave_c = 0.99219766722932, wave_s = 0.12467473338523;
  CgiPoint arch[kArchPoints], wave[kWavePoints];
  CgiPoint below[kArchPoints];
  double x = -1, y = 0, t;
  int i;
  for (i = 0; i < kArchPoints; ++i) {
    arch[i] = at(600 + (int)(380 * x), 380 + (int)(380 * y));
    below[i] = at(600 + (int)(340 * x), 380 + (int)(340 * y));
    t = x * arch_c + y * arch_s; /* clockwise, from the left end over the top */
    y = y * arch_c - x * arch_s;
    x = t;
  }
  x = 1;
  y = 0;
  for (i = 0; i < kWavePoints; ++i) {
    wave[i] = at(1150 + i * 10, 500 + (int)(120 * y));
    t = x * wave_c - y * wave_s;
    y = y * wave_c + x * wave_s;
    x = t;
  }
  begin(ctx, "path_text");
  CSetLineColr(ctx, &grey);
  CLine(ctx, kArchPoints, below);
  CSetTextColr(ctx, &ink);
  CSetCharHt(ctx, cgi_i16(60));
  font(ctx, "Arial");
  text_along(ctx, kFollowing, arch, kArchPoints, "Letters that follow an arch");
  /* The last letter's turn stays with the text attributes: upright again. */
  CSetCharOri(ctx, upright);
  CSetTextColr(ctx, &red);
  CSetCharHt(ctx, cgi_i16(45));
  font(ctx, "Times New Roman");
  text_along(ctx, kUpright, wave, kWavePoints, "upright on a wave");
  end(ctx);
}

/* A drawing of the example filter's "drw" format, embedded twice from a window of a memory
 * file: once as drawn and once stretched, each onto a framed placement. */
static const char kHouse[] =
    "DRW1\n"
    "extent 0 0 100 100\n"
    "colour 200 70 40\n"
    "polygon 5 10 10 90 10 90 60 50 95 10 60\n"
    "colour 60 90 170\n"
    "polygon 4 40 10 60 10 60 40 40 40\n"
    "colour 0 0 0\n"
    "line 6 10 10 90 10 90 60 50 95 10 60 10 10\n";

static void placed_house(BindingContext* ctx, VlsFile* file, int x0, int y0, int x1, int y1) {
  const CgiPoint corners[2] = {at(x0, y0), at(x1, y1)};
  const CgiPoint frame[5] = {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1), at(x0, y0)};
  const CgiColour grey = colour(150, 150, 150);
  CgiInsertRecord object;
  memset(&object, 0, sizeof object);
  object.kind = CGI_INSERT_WINDOW;
  object.file_type = 0x0500; /* the "drw" format */
  object.u.window.file = file;
  object.u.window.offset = 16; /* the drawing follows a header of the outer file */
  object.u.window.length = (uint32_t)strlen(kHouse);
  CSetLineColr(ctx, &grey);
  CSetLineWidth(ctx, cgi_i16(3));
  CLine(ctx, 5, frame);
  C_InsertObject(ctx, corners, &object);
}

static void embedded(BindingContext* ctx) {
  VlsFile* file = vlsOpenMemFile(VLS_MODE_READ_WRITE);
  begin(ctx, "embedded");
  if (file != NULL) {
    vlsWrite(file, "outer header...\n", 16);
    vlsWrite(file, kHouse, (int32_t)strlen(kHouse));
    placed_house(ctx, file, 150, 150, 850, 850);
    placed_house(ctx, file, 1050, 300, 1850, 700);
    vlsCloseandDelete(file, NULL);
  }
  end(ctx);
}

/* The image of four quadrants (red, green / blue, yellow) in every depth: rows of 4 cells. */
static const uint8_t kQuadrantsRgb[4 * 12] = {255, 0, 0,   255, 0, 0,   0,   160, 0, 0,   160, 0,
                                              255, 0, 0,   255, 0, 0,   0,   160, 0, 0,   160, 0,
                                              0,   0, 255, 0,   0, 255, 255, 200, 0, 255, 200, 0,
                                              0,   0, 255, 0,   0, 255, 255, 200, 0, 255, 200, 0};
static const uint8_t kQuadrantsIndex[4 * 4] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3};
static const uint8_t kQuadrantsNibble[4 * 4] = {0x00, 0x11, 0, 0, 0x00, 0x11, 0, 0,
                                                0x22, 0x33, 0, 0, 0x22, 0x33, 0, 0};
/* One bit: an L of green in the first column and the top left quadrant, on red. */
static const uint8_t kQuadrantsBit[4 * 4] = {0xC0, 0, 0, 0, 0xC0, 0, 0, 0,
                                             0x80, 0, 0, 0, 0x80, 0, 0, 0};

/* The parallelogram P, R, Q, S of an image's corners as a thin outline. */
static void outline(BindingContext* ctx, const CgiPoint corners[3]) {
  const CgiPoint ring[4] = {corners[0], corners[2], corners[1],
                            at(corners[0].x.i16 + corners[1].x.i16 - corners[2].x.i16,
                               corners[0].y.i16 + corners[1].y.i16 - corners[2].y.i16)};
  CPolygon(ctx, 4, ring);
}

/* One image of four quadrants placed upright, mirrored, turned, slanted, a quarter turn up, sent
 * in two bands, and turned past a right angle; each first row runs from P to R. */
static void turned_images(BindingContext* ctx) {
  enum { kHollow = 0 };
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
  CSetFillIntStyle(ctx, kHollow);
  CSetEdgeVis(ctx, kEdgesOn);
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

/* A ring of two circles around (x, y), sent as one polygon set: the inner circle is its hole. */
static void ring(BindingContext* ctx, int x, int y, int outer, int inner) {
  enum { kSides = 36, kVisible = 1, kCloses = 2 };
  /* Cosines and sines of 10-degree steps, times 1000. */
  static const int cosines[kSides] = {1000,  985,  940,  866,  766,  643,  500,  342,  174,
                                      0,     -174, -342, -500, -643, -766, -866, -940, -985,
                                      -1000, -985, -940, -866, -766, -643, -500, -342, -174,
                                      0,     174,  342,  500,  643,  766,  866,  940,  985};
  CgiFlaggedPoint points[2 * kSides];
  int k;
  for (k = 0; k < 2 * kSides; ++k) {
    const int radius = k < kSides ? outer : inner;
    const int step = k % kSides;
    points[k] = flagged(x + radius * cosines[step] / 1000,
                        y + radius * cosines[(step + 27) % kSides] / 1000,
                        (uint16_t)(step == kSides - 1 ? kVisible | kCloses : kVisible));
  }
  CPolygonSet(ctx, 2 * kSides, points);
}

/* Vertical stripes of two colours from x0 to x1, the picture's height. */
static void stripes(BindingContext* ctx, int x0, int x1, CgiColour a, CgiColour b) {
  int x, k = 0;
  for (x = x0; x < x1; x += 80, ++k) {
    const CgiPoint band[4] = {at(x, 0), at(x + 80, 0), at(x + 80, kHeight), at(x, kHeight)};
    CSetFillColr(ctx, k % 2 == 0 ? &a : &b);
    CPolygon(ctx, 4, band);
  }
}

/* Protection regions: stripes through a ring as a clip (left), and around a ring as a shield
 * (right); then a frame that no region clips any more. */
static void regions(BindingContext* ctx) {
  enum { kLeft = 1, kRight = 2, kOff = 1, kClip = 2, kShield = 3 };
  const CgiColour red = colour(220, 40, 40), orange = colour(250, 170, 40);
  const CgiColour blue = colour(40, 80, 200), green = colour(40, 170, 110);
  const CgiColour black = colour(0, 0, 0);
  const CgiPoint frame[5] = {at(20, 20), at(kWidth - 20, 20), at(kWidth - 20, kHeight - 20),
                             at(20, kHeight - 20), at(20, 20)};
  begin(ctx, "regions");
  CSetFillIntStyle(ctx, kSolidInterior);
  CBegProtRegion(ctx, kLeft);
  ring(ctx, 500, 500, 420, 200);
  CEndProtRegion(ctx);
  CBegProtRegion(ctx, kRight);
  ring(ctx, 1500, 500, 420, 200);
  CEndProtRegion(ctx);
  CSetProtRegionInd(ctx, kLeft, kClip);
  stripes(ctx, 0, 1000, red, orange);
  CSetProtRegionInd(ctx, kLeft, kOff);
  CSetProtRegionInd(ctx, kRight, kShield);
  stripes(ctx, 1000, 2000, blue, green);
  CSetProtRegionInd(ctx, kRight, kOff);
  CSetLineColr(ctx, &black);
  CSetLineWidth(ctx, cgi_i16(4));
  CLine(ctx, 5, frame);
  end(ctx);
}

static CgiPoint3 at3(double x, double y, double z) {
  CgiPoint3 p;
  p.x = cgi_f64(x);
  p.y = cgi_f64(y);
  p.z = cgi_f64(z);
  return p;
}

/* A 3-D drawing that states no extent: the library measures it first (INIT BUFFERING 1) and
 * fits the picture to it. A wire box with a circle on its lid and a helix standing in it,
 * turned by 30 degrees about z and tilted back by 60 about x. */
static void fitted(BindingContext* ctx) {
  enum { kNewChain = 0, kComposed = 1, kTurns = 3, kSteps = 24 };
  const double pi = 3.14159265358979323846;
  const double size[3] = {400, 300, 200};
  const CgiValue x_axis[3] = {cgi_f64(1), cgi_f64(0), cgi_f64(0)};
  const CgiValue z_axis[3] = {cgi_f64(0), cgi_f64(0), cgi_f64(1)};
  const CgiValue up[3] = {cgi_f64(0), cgi_f64(0), cgi_f64(1)};
  const CgiColour ink = colour(30, 30, 90), red = colour(210, 40, 40);
  const CgiColour green = colour(20, 150, 60);
  const CgiPoint3 lid = at3(200, 150, 200);
  /* Cosines of 15-degree steps, times 1000. */
  static const int cosines[kSteps] = {1000, 966,  866,  707,  500,   259,  0,    -259,
                                      -500, -707, -866, -966, -1000, -966, -866, -707,
                                      -500, -259, 0,    259,  500,   707,  866,  966};
  CgiPoint3 helix[kTurns * kSteps + 1];
  int axis, corner, k;
  C_OpenDevice(ctx, "fitted");
  C_InitBuffering(ctx, 1);
  CSetVDCType(ctx, 1);
  C_Init3D(ctx);
  CSetFontSelMode(ctx, kFontsByName);
  C_BeginPic(ctx, "fitted");
  CSetColrSelMode(ctx, kDirectColour);
  C_BeginPicBody(ctx);
  C_SetTranRotation3D(ctx, x_axis, cgi_f64(-pi / 3), kNewChain);
  C_SetTranRotation3D(ctx, z_axis, cgi_f64(pi / 6), kComposed);
  CSetLineColr(ctx, &ink);
  for (axis = 0; axis < 3; ++axis) {
    for (corner = 0; corner < 4; ++corner) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      double a[3] = {0, 0, 0}, b[3];
      CgiPoint3 edge[2];
      a[u] = (corner & 1) ? size[u] : 0;
      a[v] = (corner & 2) ? size[v] : 0;
      b[0] = a[0], b[1] = a[1], b[2] = a[2];
      b[axis] = size[axis];
      edge[0] = at3(a[0], a[1], a[2]);
      edge[1] = at3(b[0], b[1], b[2]);
      C_Line3D(ctx, 2, edge);
    }
  }
  /* A hollow circle is drawn in the fill colour. */
  CSetFillColr(ctx, &red);
  C_Circ3D(ctx, &lid, cgi_f64(120), up);
  for (k = 0; k <= kTurns * kSteps; ++k) {
    const int step = k % kSteps;
    helix[k] = at3(200 + 0.08 * cosines[step], 150 + 0.08 * cosines[(step + 18) % kSteps],
                   190.0 * k / (kTurns * kSteps));
  }
  CSetLineColr(ctx, &green);
  C_Line3D(ctx, kTurns * kSteps + 1, helix);
  C_PopTransform(ctx);
  C_PopTransform(ctx);
  end(ctx);
}

const NamedScene kScenes[] = {{"corners", corners},
                              {"lines", lines},
                              {"polygons", polygons},
                              {"background", background},
                              {"curves", curves},
                              {"image", image},
                              {"text", text},
                              {"gradients", gradients},
                              {"effects", effects},
                              {"line_ends", line_ends},
                              {"figures", figures},
                              {"markers", markers},
                              {"turned_images", turned_images},
                              {"regions", regions},
                              {"transformations", transformations},
                              {"holes", holes},
                              {"hatches", hatches},
                              {"patterns", patterns},
                              {"segments", segments},
                              {"warp", warp},
                              {"block_text", block_text},
                              {"path_text", path_text},
                              {"embedded", embedded},
                              {"fitted", fitted},
                              {"solids", scene_solids},
                              {"surface", scene_surface},
                              {0, 0}};

/* Exact lines draw line ends, caps, joins and wide dashes as the picture asks. */
static const struct {
  const char* scene;
  const char* settings;
} kSceneSettings[] = {{"line_ends", "Line Mode=120\n"}};

const char* scene_settings(const char* name) {
  size_t i;
  for (i = 0; i < sizeof kSceneSettings / sizeof kSceneSettings[0]; ++i)
    if (strcmp(kSceneSettings[i].scene, name) == 0) return kSceneSettings[i].settings;
  return NULL;
}
