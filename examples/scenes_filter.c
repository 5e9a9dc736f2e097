/* The gallery's scenes, as an import filter would send them: one call per element. */
#include "scenes_filter.h"

#include <string.h>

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

const NamedScene kScenes[] = {{"corners", corners},   {"lines", lines},
                              {"polygons", polygons}, {"background", background},
                              {"curves", curves},     {"image", image},
                              {"text", text},         {"turned_images", turned_images},
                              {"regions", regions},   {0, 0}};
