/* What the gallery's scenes share: the page of kWidth x kHeight VDC units in
 * direct colour, points and colours as the binding takes them, and the opening
 * and closing of a picture. */
#ifndef METAINK_EXAMPLE_SCENES_KIT_H
#define METAINK_EXAMPLE_SCENES_KIT_H

#include <string.h>

#include "metaink/binding.h"

enum { kWidth = 2000, kHeight = 1000 };
static inline CgiPoint at(int x, int y) {
  CgiPoint p;
  p.x = cgi_i16((int16_t)x);
  p.y = cgi_i16((int16_t)y);
  return p;
}

static inline CgiColour colour(uint32_t red, uint32_t green, uint32_t blue) {
  CgiColour c = {0};
  c.first = red;
  c.second = (int32_t)green;
  c.third = blue;
  return c;
}

/* A picture of kWidth x kHeight VDC units in direct colour, up to its body. */
static inline void begin(BindingContext* ctx, const char* name) {
  const CgiPoint extent[2] = {at(0, 0), at(kWidth, kHeight)};
  C_OpenDevice(ctx, name);
  CSetFontSelMode(ctx, CGI_FONT_BY_NAME);
  C_BeginPic(ctx, name);
  CSetColrSelMode(ctx, CGI_COLOUR_DIRECT);
  CSetVDCExtent(ctx, extent);
  C_BeginPicBody(ctx);
}

/* Closes the picture and its metafile. */
static inline void end(BindingContext* ctx) {
  C_EndPic(ctx);
  C_CloseDevice(ctx);
}

/* A filled square of side `side` with its lower left corner at (x, y). */
static inline void square(BindingContext* ctx, int x, int y, int side, CgiColour fill) {
  const CgiPoint ring[4] = {at(x, y), at(x + side, y), at(x + side, y + side), at(x, y + side)};
  CSetFillColr(ctx, &fill);
  CPolygon(ctx, 4, ring);
}

/* A point of a polygon set; `flag` says whether the edge from it is seen and
 * whether it closes its polygon. */
static inline CgiFlaggedPoint flagged(int x, int y, uint16_t flag) {
  CgiFlaggedPoint p = {0};
  p.x = cgi_i16((int16_t)x);
  p.y = cgi_i16((int16_t)y);
  p.flag = flag;
  return p;
}

/* Selects the text font by name (the pictures choose fonts by name). */
static inline void font(BindingContext* ctx, const char* name) {
  CgiFont f = {0};
  f.index = (int32_t)strlen(name);
  strncpy(f.name, name, sizeof f.name - 1);
  CSetTextFont(ctx, &f);
}

static inline CgiPoint3 at3(double x, double y, double z) {
  CgiPoint3 p;
  p.x = cgi_f64(x);
  p.y = cgi_f64(y);
  p.z = cgi_f64(z);
  return p;
}

#endif
