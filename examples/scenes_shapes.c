/* The gallery's scenes of lines, shapes and curves: polylines, polygons and
 * sets of them, conics, exact line ends, figures with holes, markers and
 * protection regions. */
#include "scenes_filter.h"

#include "scenes_kit.h"

/* Four squares in the corners, the first (black) at the origin, which is bottom
 * left. */
void scene_corners(BindingContext* ctx) {
  const int side = 200;
  begin(ctx, "corners");
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
  square(ctx, 0, 0, side, colour(0, 0, 0));
  square(ctx, kWidth - side, 0, side, colour(255, 0, 0));
  square(ctx, kWidth - side, kHeight - side, side, colour(0, 160, 0));
  square(ctx, 0, kHeight - side, side, colour(0, 0, 255));
  end(ctx);
}

/* Polylines of rising width and changing colour, and a frame around the
 * picture. */
void scene_lines(BindingContext* ctx) {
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

/* Filled shapes with outlines: a star, a square with a square hole, a triangle.
 */
void scene_polygons(BindingContext* ctx) {
  const CgiColour gold = colour(240, 180, 0), teal = colour(0, 140, 140);
  const CgiColour coral = colour(250, 110, 90), ink = colour(30, 30, 60);
  const CgiPoint star[5] = {at(300, 150), at(420, 850), at(550, 150), at(150, 600), at(650, 600)};
  const CgiPoint triangle[3] = {at(1500, 150), at(1900, 150), at(1700, 850)};
  const CgiFlaggedPoint holed[8] = {
      flagged(800, 200, CGI_EDGE_FLAG_VISIBLE),
      flagged(1300, 200, CGI_EDGE_FLAG_VISIBLE),
      flagged(1300, 800, CGI_EDGE_FLAG_VISIBLE),
      flagged(800, 800, CGI_EDGE_FLAG_VISIBLE | CGI_EDGE_FLAG_CLOSES),
      flagged(950, 350, CGI_EDGE_FLAG_VISIBLE),
      flagged(1150, 350, CGI_EDGE_FLAG_VISIBLE),
      flagged(1150, 650, CGI_EDGE_FLAG_VISIBLE),
      flagged(950, 650, CGI_EDGE_FLAG_VISIBLE | CGI_EDGE_FLAG_CLOSES)};
  begin(ctx, "polygons");
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
  CSetEdgeVis(ctx, CGI_EDGE_ON);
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

/* A picture with a background colour, which the host's profile asks to be
 * painted, and a rectangle in front of it: the background covers the whole
 * picture and nothing more. */
void scene_background(BindingContext* ctx) {
  const CgiDirectColour sky = {200, 225, 255};
  const CgiColour navy = colour(20, 40, 120);
  const CgiPoint extent[2] = {at(0, 0), at(kWidth, kHeight)};
  const CgiPoint box[2] = {at(500, 250), at(1500, 750)};
  C_OpenDevice(ctx, "background");
  C_BeginPic(ctx, "background");
  CSetColrSelMode(ctx, CGI_COLOUR_DIRECT);
  CSetVDCExtent(ctx, extent);
  CSetBackgColr(ctx, &sky);
  C_BeginPicBody(ctx);
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
  CSetFillColr(ctx, &navy);
  QUEN_CRect(ctx, box);
  end(ctx);
}

/* Conics and curves: a circle, a turned ellipse, a pie, a three-point arc; a
 * cubic Bezier curve, a poly-spline through six points and a rounded rectangle.
 */
void scene_curves(BindingContext* ctx) {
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
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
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

/* Lines drawn exactly ("Line Mode" 120): the fourteen line-end shapes at both
 * ends of short lines, the five caps and three joins of wide lines, and wide
 * dashed lines. */
void scene_line_ends(BindingContext* ctx) {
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
    CSetLineType(ctx, CGI_LINE_DASH + i);
    CLine(ctx, 3, line);
  }
  CSetLineType(ctx, CGI_LINE_SOLID);
  end(ctx);
}

/* Figures: a frame with a round hole, a shape of a line and an arc, a leaf of
 * two Bezier curves and a rounded rectangle with a diamond cut out, each filled
 * as one area with its outline. */
void scene_figures(BindingContext* ctx) {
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
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
  CSetEdgeVis(ctx, CGI_EDGE_ON);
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

/* Every marker type, the five standard ones first, each at three sizes' worth
 * of spacing. */
void scene_markers(BindingContext* ctx) {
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

/* Holes: shapes between BEGIN FIGURE and END FIGURE fill as one area, so that
 * what lies in two of them is a hole. A square with a round hole; two
 * overlapping circles, empty where they overlap; a rounded rectangle with a
 * triangular hole. */
void scene_holes(BindingContext* ctx) {
  const CgiPoint square_corners[2] = {at(100, 150), at(700, 850)};
  const CgiPoint hole_centre = at(400, 500);
  const CgiPoint left_centre = at(1030, 500), right_centre = at(1270, 500);
  const CgiPoint rounded[2] = {at(1550, 150), at(1950, 850)};
  const CgiValue radii[2] = {cgi_i16(80), cgi_i16(80)};
  const CgiPoint notch[3] = {at(1650, 300), at(1850, 300), at(1750, 700)};
  const CgiColour ink = colour(30, 30, 60), coral = colour(250, 110, 90);
  const CgiColour teal = colour(0, 140, 140), gold = colour(240, 180, 0);
  begin(ctx, "holes");
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
  CSetEdgeVis(ctx, CGI_EDGE_ON);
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

/* A ring of two circles around (x, y), sent as one polygon set: the inner
 * circle is its hole. */
static void ring(BindingContext* ctx, int x, int y, int outer, int inner) {
  enum { kSides = 36 };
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
                        (uint16_t)(step == kSides - 1 ? CGI_EDGE_FLAG_VISIBLE | CGI_EDGE_FLAG_CLOSES
                                                      : CGI_EDGE_FLAG_VISIBLE));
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

/* Protection regions: stripes through a ring as a clip (left), and around a
 * ring as a shield (right); then a frame that no region clips any more. */
void scene_regions(BindingContext* ctx) {
  enum { kLeft = 1, kRight = 2, kOff = 1, kClip = 2, kShield = 3 };
  const CgiColour red = colour(220, 40, 40), orange = colour(250, 170, 40);
  const CgiColour blue = colour(40, 80, 200), green = colour(40, 170, 110);
  const CgiColour black = colour(0, 0, 0);
  const CgiPoint frame[5] = {at(20, 20), at(kWidth - 20, 20), at(kWidth - 20, kHeight - 20),
                             at(20, kHeight - 20), at(20, 20)};
  begin(ctx, "regions");
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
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
