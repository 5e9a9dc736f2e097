/* The gallery's 3-D scenes: solids and a surface described once in space and
 * drawn through several views, and a drawing fitted to its own extent, which
 * the library projects for a driver without 3-D. */
#include "scenes_filter.h"

#include "scenes_kit.h"

enum { kDrawingView = 1, kViewOn = 1 };
enum { kFaceSet = 4, kMesh = 5, kSurface = 8, kRuledSurface = 9 };

static double root(double v) {
  double x = v > 1 ? v : 1;
  int i;
  for (i = 0; i < 60; ++i) x = 0.5 * (x + v / x);
  return x;
}

static double dot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/* A view from the direction `normal` with `up` upwards, placed so that the
 * origin of space lands on (cx, cy) of the page: the reference point is the
 * origin moved back along the view's right and up directions. */
typedef struct View {
  double normal[3], up[3];
  double cx, cy;
} View;

static void describe(BindingContext* ctx, int32_t id, const View* v) {
  double n[3], u[3], r[3], length, along;
  CgiValue normal[3], up[3];
  CgiPoint3 reference;
  int i;
  length = root(dot(v->normal, v->normal));
  for (i = 0; i < 3; ++i) n[i] = v->normal[i] / length;
  along = dot(n, v->up);
  for (i = 0; i < 3; ++i) u[i] = v->up[i] - along * n[i];
  length = root(dot(u, u));
  for (i = 0; i < 3; ++i) u[i] /= length;
  r[0] = u[1] * n[2] - u[2] * n[1];
  r[1] = u[2] * n[0] - u[0] * n[2];
  r[2] = u[0] * n[1] - u[1] * n[0];
  reference = at3(-(v->cx * r[0] + v->cy * u[0]), -(v->cx * r[1] + v->cy * u[1]),
                  -(v->cx * r[2] + v->cy * u[2]));
  for (i = 0; i < 3; ++i) {
    normal[i] = cgi_f64(v->normal[i]);
    up[i] = cgi_f64(v->up[i]);
  }
  C_BeginViewDescription(ctx, id, kDrawingView);
  C_SetViewOrientation(ctx, &reference, normal, up);
  C_EndViewDescription(ctx);
}

/* A picture in real VDC whose views are described in its descriptor and
 * switched on in its body, with thin lines. */
static void begin3d(BindingContext* ctx, const char* name, const View* views, int n) {
  CgiPoint extent[2];
  const CgiColour ink = colour(40, 40, 70);
  int i;
  extent[0].x = cgi_f64(0);
  extent[0].y = cgi_f64(0);
  extent[1].x = cgi_f64(kWidth);
  extent[1].y = cgi_f64(kHeight);
  C_OpenDevice(ctx, name);
  CSetVDCType(ctx, CGI_VDC_REAL);
  C_BeginPic(ctx, name);
  CSetColrSelMode(ctx, CGI_COLOUR_DIRECT);
  CSetVDCExtent(ctx, extent);
  for (i = 0; i < n; ++i) describe(ctx, i + 1, &views[i]);
  C_BeginPicBody(ctx);
  for (i = 0; i < n; ++i) C_SetViewStatus(ctx, i + 1, kViewOn);
  CSetLineWidth(ctx, cgi_f64(0));
  CSetLineColr(ctx, &ink);
  CSetEdgeColr(ctx, &ink);
  CSetEdgeVis(ctx, CGI_EDGE_ON);
}

static void end3d(BindingContext* ctx) {
  C_EndPic(ctx);
  C_CloseDevice(ctx);
}

/* A cube of side 2h about (cx, 0, h) on the floor z = 0, as a face set: the
 * faces that the views look away from come first, so that the near ones cover
 * them. */
static void cube(BindingContext* ctx, double cx, double h) {
  static const uint32_t faces[6][4] = {{1, 3, 7, 5}, {3, 4, 8, 7}, {1, 2, 4, 3},
                                       {2, 4, 8, 6}, {1, 2, 6, 5}, {5, 6, 8, 7}};
  CgiPoint3 corners[8];
  int i;
  for (i = 0; i < 8; ++i)
    corners[i] = at3(cx + (i & 1 ? h : -h), i & 2 ? h : -h, i & 4 ? 2 * h : 0);
  C_BeginObject3D(ctx, kFaceSet);
  C_Vertex3D(ctx, 8, corners);
  for (i = 0; i < 6; ++i) {
    if (i > 0) C_NewFace(ctx);
    C_VertexInd(ctx, 4, faces[i]);
  }
  C_EndObject3D(ctx);
}

/* A bowl: a mesh of 7 x 7 points over the square of side 2h about (cx, 0), z =
 * (x^2 + y^2) / s from the centre. */
static void bowl(BindingContext* ctx, double cx, double h) {
  enum { kSide = 7 };
  const uint16_t open[2] = {0, 0};
  CgiPoint3 grid[kSide * kSide];
  int i, j;
  for (i = 0; i < kSide; ++i)
    for (j = 0; j < kSide; ++j) {
      const double x = -h + 2 * h * j / (kSide - 1), y = -h + 2 * h * i / (kSide - 1);
      grid[i * kSide + j] = at3(cx + x, y, (x * x + y * y) / (1.5 * h));
    }
  C_SetRectMeshAttrs(ctx, kSide, kSide, open);
  C_BeginObject3D(ctx, kMesh);
  C_Vertex3D(ctx, kSide * kSide, grid);
  C_EndObject3D(ctx);
}

/* A cone standing on the floor at (cx, 0): a ruled surface from its base circle
 * to its apex. */
static void cone(BindingContext* ctx, double cx, double r, double height) {
  const CgiPoint3 base[3] = {at3(cx, 0, 0), at3(cx + r, 0, 0), at3(cx, r, 0)};
  const CgiPoint3 apex[3] = {at3(cx, 0, height), at3(cx, 0, height), at3(cx, 0, height)};
  C_SetRulings(ctx, 16, 16);
  C_BeginObject3D(ctx, kRuledSurface);
  C_Ellip3D(ctx, &base[0], base + 1);
  C_Ellip3D(ctx, &apex[0], apex + 1);
  C_EndObject3D(ctx);
}

/* A cube, a bowl and a cone seen from the front, from above and from a corner.
 */
void scene_solids(BindingContext* ctx) {
  const View views[3] = {{{0, -1, 0}, {0, 0, 1}, 333, 380},
                         {{0, 0, 1}, {0, 1, 0}, 1000, 500},
                         {{1, -1, 0.8}, {0, 0, 1}, 1667, 430}};
  const CgiColour coral = colour(250, 150, 120), teal = colour(0, 130, 140);
  const CgiColour plum = colour(120, 60, 140);
  begin3d(ctx, "solids", views, 3);
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
  CSetFillColr(ctx, &coral);
  cube(ctx, -190, 80);
  CSetFillIntStyle(ctx, CGI_INTERIOR_HOLLOW);
  CSetFillColr(ctx, &teal);
  CSetEdgeColr(ctx, &teal);
  bowl(ctx, 0, 90);
  CSetLineColr(ctx, &plum);
  cone(ctx, 200, 80, 220);
  end3d(ctx);
}

/* A bicubic NURBS surface of 5 x 5 control points with a raised middle and a
 * lowered corner, drawn as its ruling curves over its grey control net, from
 * above and from a corner; and a rational circle around it in space. */
void scene_surface(BindingContext* ctx) {
  enum { kSide = 5, kOrder = 4, kMadeKnots = 1 };
  static const double heights[kSide][kSide] = {{0, 0, 0, 0, -60},
                                               {0, 40, 60, 40, 0},
                                               {0, 60, 220, 60, 0},
                                               {0, 40, 60, 40, 0},
                                               {0, 0, 0, 0, 0}};
  const View views[2] = {{{0, 0, 1}, {0, 1, 0}, 500, 500}, {{1, -1.2, 1}, {0, 0, 1}, 1500, 420}};
  const CgiColour grey = colour(170, 170, 180), blue = colour(30, 70, 200);
  const CgiColour red = colour(210, 40, 40);
  const uint16_t modes[3] = {kMadeKnots, kMadeKnots, 0};
  CgiPoint3 net[kSide * kSide], row[kSide];
  int i, j;
  for (j = 0; j < kSide; ++j)
    for (i = 0; i < kSide; ++i)
      net[j * kSide + i] = at3(-300 + 150 * i, -300 + 150 * j, heights[j][i]);
  begin3d(ctx, "surface", views, 2);
  CSetLineColr(ctx, &grey);
  for (j = 0; j < kSide; ++j) C_Line3D(ctx, kSide, net + j * kSide);
  for (i = 0; i < kSide; ++i) {
    for (j = 0; j < kSide; ++j) row[j] = net[j * kSide + i];
    C_Line3D(ctx, kSide, row);
  }
  /* The surface's curves reach the driver as plain polylines, which it draws
   * this wide. */
  CSetLineWidth(ctx, cgi_f64(8));
  CSetLineColr(ctx, &blue);
  C_SetRulings(ctx, 9, 9);
  C_BeginObject3D(ctx, kSurface);
  C_SetSurfaceAttrs(ctx, kSide, kSide, modes);
  C_SetCurveSurfaceParameters(ctx, 0, kOrder, cgi_f64(0), cgi_f64(1), 0, 0);
  C_SetCurveSurfaceParameters(ctx, 1, kOrder, cgi_f64(0), cgi_f64(1), 0, 0);
  C_Cvpoint3D(ctx, kSide * kSide, net);
  C_EndObject3D(ctx);
  {
    /* The nine-point rational circle of radius 420 about the surface, at height
     * 120. */
    static const double corners[9][2] = {{1, 0},   {1, 1},  {0, 1},  {-1, 1}, {-1, 0},
                                         {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    static const double knots[12] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
    const double w = 0.70710678118654752;
    CgiPoint3 control[9];
    CgiValue knot_values[12], weights[9];
    for (i = 0; i < 9; ++i) {
      control[i] = at3(420 * corners[i][0], 420 * corners[i][1], 120);
      weights[i] = cgi_f64(i % 2 == 0 ? 1 : w);
    }
    for (i = 0; i < 12; ++i) knot_values[i] = cgi_f64(knots[i]);
    CSetLineColr(ctx, &red);
    C_NURB3D(ctx, 3, 9, control, knot_values, cgi_f64(0), cgi_f64(4), weights);
  }
  end3d(ctx);
}

/* A 3-D drawing that states no extent: the library measures it first (INIT
 * BUFFERING 1) and fits the picture to it. A wire box with a circle on its lid
 * and a helix standing in it, turned by 30 degrees about z and tilted back by
 * 60 about x. */
void scene_fitted(BindingContext* ctx) {
  enum { kTurns = 3, kSteps = 24 };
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
  CSetVDCType(ctx, CGI_VDC_REAL);
  C_Init3D(ctx);
  CSetFontSelMode(ctx, CGI_FONT_BY_NAME);
  C_BeginPic(ctx, "fitted");
  CSetColrSelMode(ctx, CGI_COLOUR_DIRECT);
  C_BeginPicBody(ctx);
  C_SetTranRotation3D(ctx, x_axis, cgi_f64(-pi / 3), CGI_TRANSFORM_REPLACE);
  C_SetTranRotation3D(ctx, z_axis, cgi_f64(pi / 6), CGI_TRANSFORM_COMPOSE);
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
