/* The gallery's scenes that build a picture out of parts: effects, modelling
 * transformations, segment copies, a warp, and a drawing embedded from another
 * file. */
#include "scenes_filter.h"

#include <string.h>

#include "metaink/io.h"
#include "scenes_kit.h"

/* One effect definition around what `draw` sends: the effect's kind and count,
 * its matrix (a, b, c, d and the offsets e, f), the flags, the first and second
 * colour. The effect fills solid in the second colour with its edges in the
 * same colour. */
static void effect(BindingContext* ctx, uint32_t kind, int32_t count, const double m[4], int e,
                   int f, uint32_t flags, CgiColour first, CgiColour second,
                   void (*draw)(BindingContext*)) {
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
  fill.kind = CGI_INTERIOR_SOLID;
  fill.colour = second;
  line.index = CGI_LINE_SOLID;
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

/* Effects: a star with its shadow, a disc trailing six copies of itself that
 * shrink to the right and blend from red into its own colour, a plate in a
 * bevelled frame, and a line of text with its shadow. */
void scene_effects(BindingContext* ctx) {
  enum { kShadow = 2, kBlend = 8, kBevel = 10, kBevelSides = 1, kBevelWidth = 250 };
  const double identity[4] = {1, 0, 0, 1};
  const double shrink[4] = {0.85, 0, 0, 0.85};
  const CgiColour white = colour(255, 255, 255), grey = colour(120, 120, 120);
  const CgiColour gold = colour(240, 190, 20), navy = colour(20, 40, 120);
  const CgiColour red = colour(220, 30, 30), sky = colour(120, 190, 255);
  const CgiColour ink = colour(20, 20, 60);
  begin(ctx, "effects");
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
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

/* Modelling transformations: a ring of twelve bars, each drawn with the same
 * corners under its own rotation about the picture's centre; a star moved and
 * halved; a square sheared into a parallelogram. Each transformation is popped
 * after its shape. */
void scene_transformations(BindingContext* ctx) {
  enum { kBars = 12 };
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
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
  CSetEdgeVis(ctx, CGI_EDGE_ON);
  CSetEdgeColr(ctx, &ink);
  CSetEdgeWidth(ctx, cgi_i16(4));
  for (i = 0; i < kBars; ++i) {
    const CgiColour shade = colour((uint32_t)(20 * i), 60, (uint32_t)(240 - 20 * i));
    CSetFillColr(ctx, &shade);
    C_SetTranTranslation2D(ctx, centre, CGI_TRANSFORM_REPLACE);
    C_SetTranRotation2D(ctx, cgi_f64(2 * pi * i / kBars), CGI_TRANSFORM_COMPOSE);
    QUEN_CRect(ctx, bar);
    C_PopTransform(ctx);
    C_PopTransform(ctx);
  }
  CSetFillColr(ctx, &gold);
  C_SetTranTranslation2D(ctx, star_place, CGI_TRANSFORM_REPLACE);
  C_SetTranScale2D(ctx, half, CGI_TRANSFORM_COMPOSE);
  CPolygon(ctx, 5, star);
  C_PopTransform(ctx);
  C_PopTransform(ctx);
  CSetFillColr(ctx, &teal);
  C_SetTranMatrix2D(ctx, shear, CGI_TRANSFORM_REPLACE);
  QUEN_CRect(ctx, square_corners);
  C_PopTransform(ctx);
  end(ctx);
}

/* Segment copies: a segment holding a square, a triangle and a small image
 * passed by reference, copied under a move, a scale, a turn and a mirror; then
 * a second segment, a frame around a copy of the first that takes the
 * transformation in force, copied twice. */
static void copy(BindingContext* ctx, uint32_t id, const double m[4], double tx, double ty,
                 uint16_t applied) {
  const CgiValue matrix[4] = {cgi_f64(m[0]), cgi_f64(m[1]), cgi_f64(m[2]), cgi_f64(m[3])};
  const CgiValue translation[2] = {cgi_i16((int16_t)tx), cgi_i16((int16_t)ty)};
  CCopySeg(ctx, id, matrix, translation, applied);
}

void scene_segments(BindingContext* ctx) {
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
  CSetEdgeVis(ctx, CGI_EDGE_ON);
  CSetEdgeColr(ctx, &ink);
  CSetEdgeWidth(ctx, cgi_i16(4));
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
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

/* A warp: a patch of 2 x 2 quadratic Bezier patches over the picture, its
 * control points pushed up in the middle, bends a grid of lines and a row of
 * squares drawn after it. */
void scene_warp(BindingContext* ctx) {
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
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
  for (i = 0; i < 5; ++i) square(ctx, 250 + 320 * i, 400, 200, coral);
  C_PopTran(ctx);
  end(ctx);
}

/* A drawing of the example filter's "drw" format, embedded twice from a window
 * of a memory file: once as drawn and once stretched, each onto a framed
 * placement. */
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

void scene_embedded(BindingContext* ctx) {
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
