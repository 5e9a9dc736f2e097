// A filter's calls from fuzzer input: well-formed calls of the exported element functions in
// the order and with the values that the input picks, the way an import filter describes a
// picture. Nothing but the public headers is used.
//
// The input starts with four bytes of choices: the driver (the library's own as EMF, standard
// or placeable WMF, or a driver of the caller's whose capabilities follow from the next bytes,
// so that the layer emulates, spools and replays), the attachment mode, the VDC type and the
// colour and font selection modes. Then each call is a byte that picks it and the bytes of its
// values. The metafile, a picture and its body are opened first and closed at the end, as any
// filter does; the calls may close and open pictures, segments, figures, regions and the rest
// in between, in any order.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "budget.h"
#include "hosting.h"
#include "metaink/binding.h"
#include "metaink/driver.h"
#include "metaink/host.h"
#include "metaink/setup.h"

namespace metaink::fuzz::calls {

// The values of the input, taken in order; past its end every value is 0.
struct Input {
  // Borrowed from the caller of run(), so the bytes must outlive this object. It moves only
  // together with left.
  const std::uint8_t* at;
  std::size_t left;

  // The loop in run() stops on this. A call that is already under way when the bytes run out still
  // completes, with zeros for the rest of its values.
  bool done() const { return left == 0; }
  // An exhausted input neither moves the pointer nor lets the count wrap below zero. Every other
  // reader here goes through this one, so this is the single bounds check.
  std::uint8_t u8() {
    if (left == 0) return 0;
    --left;
    return *at++;
  }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }
  // The cast comes before the shift because a 16-bit value promotes to signed int, where 0x8000 <<
  // 16 would overflow.
  std::uint32_t u32() { return u16() | static_cast<std::uint32_t>(u16()) << 16; }
  // 0 .. n - 1.
  std::int32_t below(std::int32_t n) { return static_cast<std::int32_t>(u8() % n); }
  // A number as filters send them: mostly small, picture-sized or fractional, sometimes a
  // value at the edge of what a double or the coordinate forms hold.
  double number() {
    // Picked by remainder, so entries may be added or dropped freely, though this changes which
    // value an existing input stands for.
    static constexpr double kEdges[] = {
        0,     1,   -1,   0.5, 2,    1e-9,  269.047, 404.5,  32767,        -32768,
        65536, 1e6, -1e6, 1e9, 1e15, 1e300, -1e300,  1e-300, 2147483648.0, 3.14159265};
    // The first byte chooses the family of values. Exhausted input gives 0 here, which leads to
    // the first family and a result of 0.0.
    const std::uint8_t kind = u8();
    // A second byte, read as signed, is scaled by 1, 10 or 100, which gives whole numbers from
    // -12800 to 12700. With kind 4 and a byte of 0xF6, 4 % 3 picks 10.0 and the result is -10 * 10
    // = -100.
    if (kind < 192) return static_cast<std::int8_t>(u8()) * std::array{1.0, 10.0, 100.0}[kind % 3];
    // Kinds 192 to 249 take no second byte. Kind 192 gives 192 % 20 = 12, which is -1e6; the 58
    // kinds cover all twenty entries at least twice.
    if (kind < 250) return kEdges[kind % std::size(kEdges)];
    // 251 gives minus infinity, 250 and 252 plus infinity.
    if (kind < 253) return std::numeric_limits<double>::infinity() * (kind == 251 ? -1 : 1);
    // The three kinds left, 253 to 255, are not a number; vdc_of() has to catch this before it
    // converts to an integer.
    return std::numeric_limits<double>::quiet_NaN();
  }
};

// What the rows of kCalls share: the context they call into, the input they draw from and the form
// of coordinates. The helpers build arguments from the input, so the bytes a row consumes depend
// on the values it meets, and changing one helper shifts the meaning of all later bytes.
struct FilterCalls {
  // Opened, terminated and closed by run(); the rows only borrow it.
  BindingContext* ctx = nullptr;
  Input in;
  // Has to agree with the type that run() announces through CSetVDCType, and is therefore set
  // before the first coordinate is made.
  bool real_vdc = false;

  // For scales, knots, weights and other values that stay doubles whichever form the coordinates
  // have. NaN and infinities pass through.
  CgiValue real() { return cgi_f64(in.number()); }
  // A coordinate or length from the input, in the form chosen for the whole run.
  CgiValue vdc() { return vdc_of(in.number()); }
  // Also used by run() for its fixed extent, so that those corners take the same form as the
  // coordinates from the input.
  CgiValue vdc_of(double v) {
    // Real coordinates go out unfiltered, with NaN, infinities and 1e300 among them.
    if (real_vdc) return cgi_f64(v);
    // An integer caller holds only 16-bit coordinates.
    if (!(v == v)) v = 0;
    // Clamping comes before the cast because converting a double outside the target's range is
    // undefined. 1e300 becomes 32767, minus infinity -32768, and 404.5 is cut to 404. NaN would
    // pass through std::clamp, hence the test above.
    return cgi_i16(static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)));
  }
  // The elements of a braced list are evaluated from left to right, so x is taken from the input
  // before y.
  CgiPoint point() { return {vdc(), vdc()}; }
  CgiPoint3 point3() { return {vdc(), vdc(), vdc()}; }
  // Gives 1 to `most` points, so a list is never empty and its data() can be read at index 0.
  // Exhausted input gives a single point at the origin.
  std::vector<CgiPoint> points(std::int32_t most = 24) {
    std::vector<CgiPoint> p(static_cast<std::size_t>(1 + in.below(most)));
    for (auto& q : p) q = point();
    return p;
  }
  std::vector<CgiPoint3> points3(std::int32_t most = 16) {
    std::vector<CgiPoint3> p(static_cast<std::size_t>(1 + in.below(most)));
    for (auto& q : p) q = point3();
    return p;
  }
  // The caller fixes the count, as the array lengths are part of each call's contract. With n = 0
  // the vector is empty and its data() may be null.
  std::vector<CgiValue> reals(std::size_t n) {
    std::vector<CgiValue> v(n);
    for (auto& r : v) r = real();
    return v;
  }
  std::vector<CgiValue> vdcs(std::size_t n) {
    std::vector<CgiValue> v(n);
    for (auto& r : v) r = vdc();
    return v;
  }
  // Value-initialised first, so whatever these four bytes do not set is zero and not left over
  // from the stack.
  CgiColour colour() {
    CgiColour c{};
    c.first = in.u8();
    c.second = in.u8();
    c.third = in.u8();
    c.channel[0] = in.u8();
    return c;
  }
  CgiDirectColour direct() { return {in.u8(), in.u8(), in.u8()}; }
  // The length is 0 to most - 1, so the default gives up to 39 characters, and `most` must not be
  // 0. Characters run from 32 to 126; as none is a terminator, c_str() hands over the whole
  // string. Callers pass c_str() of the temporary, which lives until the end of the full call
  // expression.
  std::string text(std::size_t most = 40) {
    std::string s(static_cast<std::size_t>(in.below(static_cast<std::int32_t>(most))), ' ');
    for (char& c : s) c = static_cast<char>(32 + in.u8() % 95);
    return s;
  }
  // Identifiers are kept within 0 to 15 so that separate calls often hit the same one: a segment
  // begun by one row can be copied by another, and the same number can be begun twice.
  std::int32_t small() { return in.below(16); }
};

using Call = void (*)(FilterCalls&);

// The calls, one per row; a row may make a few related calls that a filter makes together.
inline constexpr Call kCalls[] = {
    // Delimiters and structure.
    [](FilterCalls& s) {
      // run() has a picture open while the rows execute, so this one ends it before beginning the
      // next. The row must leave a picture body open again, both for the rows after it and for the
      // C_EndPic in run().
      C_EndPic(s.ctx);
      C_BeginPic(s.ctx, "fuzz");
      // Between C_BeginPic and C_BeginPicBody, on half of the inputs; another row makes the same
      // call from inside the body.
      if (s.in.u8() & 1) C_Init3D(s.ctx);
      // The corners come straight from the input, so the extent may be empty, reversed or, with
      // real coordinates, not finite.
      const CgiPoint extent[2] = {s.point(), s.point()};
      CSetVDCExtent(s.ctx, extent);
      C_BeginPicBody(s.ctx);
    },
    [](FilterCalls& s) {
      const CgiPoint corners[2] = {s.point(), s.point()};
      // Nothing here ensures that a segment is closed before another begins; nesting and stray
      // ends are left to the order of the input.
      CBeginSeg(s.ctx, s.small(), corners, "s");
    },
    [](FilterCalls& s) { CEndSeg(s.ctx); },
    [](FilterCalls& s) {
      // The four factors are plain doubles, while the translation is in coordinates and follows
      // real_vdc.
      const auto transform = s.reals(4);
      const auto translation = s.vdcs(2);
      // The segment number is drawn on its own, so it may name a segment that was never begun or
      // is still open.
      CCopySeg(s.ctx, static_cast<std::uint32_t>(s.small()), transform.data(), translation.data(),
               s.in.u8() & 1);
    },
    [](FilterCalls& s) { CBeginFigure(s.ctx); },
    [](FilterCalls& s) { CEndFigure(s.ctx); },
    [](FilterCalls& s) { CBegProtRegion(s.ctx, s.small()); },
    [](FilterCalls& s) { CEndProtRegion(s.ctx); },
    [](FilterCalls& s) {
      static constexpr std::int32_t kIndicators[] = {1, 2, 3, 2048, 2050, 2051};
      // The bound of 6 is the length of kIndicators and has to change with it. The region number
      // need not belong to a region that was begun.
      CSetProtRegionInd(s.ctx, s.small(), kIndicators[s.in.below(6)]);
    },
    [](FilterCalls& s) { CBeginCompoundTextPath(s.ctx); },
    [](FilterCalls& s) { CEndCompoundTextPath(s.ctx); },
    [](FilterCalls& s) {
      const CgiPoint corners[2] = {s.point(), s.point()};
      CBeginGroup(s.ctx, s.small(), corners);
    },
    [](FilterCalls& s) { CEndGroup(s.ctx); },
    [](FilterCalls& s) {
      const CgiPoint corners[2] = {s.point(), s.point()};
      // All identifiers here share the range of small(), so a definition can refer to numbers that
      // C_SetPatchID and C_PushTranWarp use as well.
      C_BeginPatchDef(s.ctx, s.small(), corners, s.small(), s.small(), s.in.u8() % 4);
    },
    [](FilterCalls& s) { C_EndPatchDef(s.ctx); },
    [](FilterCalls& s) { C_PushTranWarp(s.ctx, s.small()); },
    [](FilterCalls& s) { C_PopTran(s.ctx); },
    [](FilterCalls& s) { C_SetPatchID(s.ctx, s.small(), s.in.u8() & 1); },
    [](FilterCalls& s) { C_BeginPattern(s.ctx, s.small()); },
    [](FilterCalls& s) { C_EndPattern(s.ctx); },
    [](FilterCalls& s) { C_InitBuffering(s.ctx, s.in.u8() % 3); },
    [](FilterCalls& s) { CNewRegion(s.ctx); },
    [](FilterCalls& s) {
      const CgiPoint corners[2] = {s.point(), s.point()};
      C_BeginLayer(s.ctx, s.in.u8(), "layer");
      // The number is a fresh byte, so it need not be that of the layer just begun.
      if (s.in.u8() & 1) C_SetLayerVis(s.ctx, s.in.u8(), s.in.u8() & 1);
      (void)corners;
    },
    [](FilterCalls& s) { C_EndLayer(s.ctx); },

    // Transformations.
    [](FilterCalls& s) {
      // The factors may be zero, negative or not finite, so the transformation may have no
      // inverse.
      const auto f = s.reals(2);
      C_SetTranScale2D(s.ctx, f.data(), s.in.u8() % 3);
    },
    [](FilterCalls& s) { C_SetTranRotation2D(s.ctx, s.real(), s.in.u8() % 3); },
    [](FilterCalls& s) {
      const auto f = s.vdcs(2);
      C_SetTranTranslation2D(s.ctx, f.data(), s.in.u8() % 3);
    },
    [](FilterCalls& s) {
      // Sixteen values, as many as the 3-D call below gets. They are unrelated to each other, so
      // the matrix is rarely a well-behaved one.
      const auto m = s.reals(16);
      C_SetTranMatrix2D(s.ctx, m.data(), s.in.u8() % 3);
    },
    [](FilterCalls& s) {
      const auto m = s.reals(16);
      C_SetTranMatrix3D(s.ctx, m.data(), s.in.u8() % 3);
    },
    [](FilterCalls& s) {
      const auto f = s.reals(3);
      C_SetTranScale3D(s.ctx, f.data(), s.in.u8() % 3);
    },
    [](FilterCalls& s) {
      const auto axis = s.reals(3);
      C_SetTranRotation3D(s.ctx, axis.data(), s.real(), s.in.u8() % 3);
    },
    [](FilterCalls& s) { C_SetTranStackMark(s.ctx, s.in.u8() % 4); },
    [](FilterCalls& s) { C_PopTransform(s.ctx); },
    [](FilterCalls& s) { C_ClearTransforms(s.ctx); },

    // Primitives.
    [](FilterCalls& s) {
      const auto p = s.points();
      CLine(s.ctx, static_cast<std::int32_t>(p.size()), p.data());
    },
    [](FilterCalls& s) {
      const auto p = s.points();
      // The count may be odd, which leaves the last point without a partner.
      CDisjLine(s.ctx, static_cast<std::int32_t>(p.size()), p.data());
    },
    [](FilterCalls& s) {
      const auto p = s.points(8);
      CMarker(s.ctx, static_cast<std::int32_t>(p.size()), p.data());
    },
    [](FilterCalls& s) {
      const auto p = s.points();
      CPolygon(s.ctx, static_cast<std::int32_t>(p.size()), p.data());
    },
    [](FilterCalls& s) {
      std::vector<CgiFlaggedPoint> p(static_cast<std::size_t>(1 + s.in.below(24)));
      // The two low bits give flags 0 to 3; the trailing braces zero the remaining member. Nothing
      // makes the last point close its polygon.
      for (auto& q : p) q = {s.vdc(), s.vdc(), static_cast<std::uint16_t>(s.in.u8() & 3), {}};
      CPolygonSet(s.ctx, static_cast<std::int32_t>(p.size()), p.data());
    },
    [](FilterCalls& s) {
      // Held in a local because the call takes its address.
      const CgiPoint at = s.point();
      CText(s.ctx, &at, s.in.u8() & 1, s.text().c_str());
    },
    [](FilterCalls& s) { CAppendText(s.ctx, s.in.u8() & 1, s.text().c_str()); },
    [](FilterCalls& s) {
      // Declarators are evaluated in order, so the width is read before the height, and both
      // before the position.
      const CgiValue w = s.vdc(), h = s.vdc();
      const CgiPoint at = s.point();
      CRestrText(s.ctx, w, h, &at, s.in.u8() & 1, s.text().c_str());
    },
    [](FilterCalls& s) {
      // Bits per cell. The 0 is sent to the call as it stands, but counts as 1 when the buffer is
      // sized.
      static constexpr std::int32_t kPrecisions[] = {0, 1, 4, 8, 24, 32};
      const CgiPoint corners[3] = {s.point(), s.point(), s.point()};
      const std::int32_t dimensions[2] = {1 + s.in.below(8), 1 + s.in.below(8)};
      const std::int32_t precision = kPrecisions[s.in.below(6)];
      // Bytes in one row, rounded up to a multiple of four. Five cells of 4 bits are 20 bits: (20
      // + 31) / 32 * 4 = 4 bytes; eight of 24 bits are 192: (192 + 31) / 32 * 4 = 24. The buffer
      // has to be at least what the call reads for these dimensions, or the harness itself would
      // cause an overrun.
      const std::size_t row = (static_cast<std::size_t>(dimensions[0]) *
                                   static_cast<std::size_t>(std::max(precision, 1)) +
                               31) /
                              32 * 4;
      // At most 32 bytes by 8 rows, so 256 bytes of input; cells beyond the end of the input are
      // 0.
      std::vector<std::uint8_t> cells(row * static_cast<std::size_t>(dimensions[1]));
      for (auto& c : cells) c = s.in.u8();
      CCellArray(s.ctx, corners, dimensions, precision, s.in.u8() % 17, cells.data());
    },
    [](FilterCalls& s) {
      const CgiPoint corners[3] = {s.point(), s.point(), s.point()};
      const std::int32_t dimensions[2] = {1 + s.in.below(8), 1 + s.in.below(8)};
      // Opens a cell array without sending cells. Its end is a row of its own, so other calls may
      // fall in between or the end may never come.
      C_BeginCellArray(s.ctx, corners, dimensions, 24, static_cast<std::int16_t>(s.in.u8() % 3), 0,
                       0, 0);
    },
    [](FilterCalls& s) { C_EndCellArray(s.ctx); },
    [](FilterCalls& s) {
      const CgiPoint corners[2] = {s.point(), s.point()};
      QUEN_CRect(s.ctx, corners);
    },
    [](FilterCalls& s) {
      const CgiPoint c = s.point();
      // The radius may be zero, negative or, with real coordinates, not finite; the same holds for
      // the sizes of the other curves.
      CCirc(s.ctx, &c, s.vdc());
    },
    [](FilterCalls& s) {
      const CgiPoint p[3] = {s.point(), s.point(), s.point()};
      CCircArc3PtClose(s.ctx, p, s.in.u8() % 3);
    },
    [](FilterCalls& s) {
      const CgiPoint c = s.point();
      const auto v = s.vdcs(4);
      CCircArcCtrClose(s.ctx, &c, v.data(), s.vdc(), s.in.u8() % 3);
    },
    [](FilterCalls& s) {
      const CgiPoint c = s.point();
      const CgiPoint ends[2] = {s.point(), s.point()};
      CEllip(s.ctx, &c, ends);
    },
    [](FilterCalls& s) {
      const CgiPoint c = s.point();
      const CgiPoint ends[2] = {s.point(), s.point()};
      const auto v = s.vdcs(4);
      CEllipArcClose(s.ctx, &c, ends, v.data(), s.in.u8() % 3);
    },
    [](FilterCalls& s) {
      const CgiPoint c = s.point();
      const CgiPoint ends[2] = {s.point(), s.point()};
      const CgiPoint arc[2] = {s.point(), s.point()};
      CHyperbArc(s.ctx, &c, ends, arc);
    },
    [](FilterCalls& s) {
      const CgiPoint p[3] = {s.point(), s.point(), s.point()};
      CParabArc(s.ctx, p);
    },
    [](FilterCalls& s) {
      // Order 1 to 6 and 1 to 12 points are drawn apart, so the order may exceed the number of
      // points, as with order 6 and one point.
      const std::int32_t order = 1 + s.in.below(6);
      const auto p = s.points(12);
      // A knot vector has as many entries as points plus order: 4 points of order 3 take 7 knots.
      // The array must have that length, but its values are neither sorted nor distinct.
      const auto knots = s.reals(p.size() + static_cast<std::size_t>(order));
      // Read before the choice below, so both branches leave the input at a point that does not
      // depend on whether the weights are used.
      const auto weights = s.reals(p.size());
      if (s.in.u8() & 1) {
        CNUB(s.ctx, order, static_cast<std::int32_t>(p.size()), p.data(), knots.data(), s.real(),
             s.real());
      } else {
        CNURB(s.ctx, order, static_cast<std::int32_t>(p.size()), p.data(), knots.data(), s.real(),
              s.real(), weights.data());
      }
    },
    [](FilterCalls& s) {
      const auto p = s.points();
      // The indicator, 1 or 2, and the point count are independent, so the points need not make up
      // whole curves.
      CPolybezier(s.ctx, 1 + s.in.below(2), static_cast<std::int32_t>(p.size()), p.data());
    },
    [](FilterCalls& s) {
      const auto p = s.points();
      C_PolyBezier(s.ctx, static_cast<std::int32_t>(p.size()), p.data(), 1 + s.in.below(3));
    },
    [](FilterCalls& s) {
      const auto p = s.points();
      C_PolySpline(s.ctx, static_cast<std::int32_t>(p.size()), p.data());
    },
    [](FilterCalls& s) {
      const CgiPoint corners[2] = {s.point(), s.point()};
      const auto r = s.vdcs(2);
      C_RoundRect(s.ctx, corners, r.data());
    },
    [](FilterCalls& s) {
      const CgiPoint p[3] = {s.point(), s.point(), s.point()};
      const auto v = s.vdcs(4);
      C_EllipArc3Pt(s.ctx, p, v.data());
    },
    [](FilterCalls& s) {
      const auto p = s.points(8);
      // 0 to 31 bytes. For an empty record the pointer may be null and the count is 0.
      std::vector<std::uint8_t> data(static_cast<std::size_t>(s.in.below(32)));
      for (auto& b : data) b = s.in.u8();
      // Identifiers -1 to -8, with a point count and a data length that need not suit any of them.
      CGDP(s.ctx, -1 - s.in.below(8), static_cast<std::int32_t>(p.size()), p.data(),
           static_cast<std::int32_t>(data.size()), data.data());
    },

    // 3-D views and primitives.
    [](FilterCalls& s) { C_Init3D(s.ctx); },
    [](FilterCalls& s) { C_BeginViewDescription(s.ctx, s.in.below(4), s.in.u8() % 3); },
    [](FilterCalls& s) { C_EndViewDescription(s.ctx); },
    [](FilterCalls& s) {
      const CgiPoint3 reference = s.point3();
      const auto normal = s.vdcs(3);
      const auto up = s.vdcs(3);
      C_SetViewOrientation(s.ctx, &reference, normal.data(), up.data());
    },
    [](FilterCalls& s) {
      const CgiPoint3 window[2] = {s.point3(), s.point3()};
      // The reference point is independent of the window, so it may lie inside it or on its
      // planes.
      const CgiPoint3 reference = s.point3();
      C_SetViewMapping(s.ctx, window, &reference, s.vdc(), s.in.u8() % 2);
    },
    [](FilterCalls& s) {
      const auto m = s.reals(16);
      C_SetViewOrientationMatrix(s.ctx, m.data());
    },
    [](FilterCalls& s) {
      const CgiPoint3 corners[2] = {s.point3(), s.point3()};
      C_SetVDCExtent3D(s.ctx, corners);
    },
    [](FilterCalls& s) { C_SetViewStatus(s.ctx, s.in.below(4), s.in.u8() % 3); },
    [](FilterCalls& s) { C_BeginObject3D(s.ctx, s.in.u8() % 8); },
    [](FilterCalls& s) { C_EndObject3D(s.ctx); },
    [](FilterCalls& s) {
      const auto p = s.points3();
      C_Line3D(s.ctx, static_cast<std::int32_t>(p.size()), p.data());
    },
    [](FilterCalls& s) {
      const auto p = s.points3(8);
      C_Marker3D(s.ctx, static_cast<std::int32_t>(p.size()), p.data());
    },
    [](FilterCalls& s) {
      const auto p = s.points3();
      C_PolySpline3D(s.ctx, static_cast<std::int32_t>(p.size()), p.data());
    },
    [](FilterCalls& s) {
      const auto p = s.points3();
      C_Vertex3D(s.ctx, static_cast<std::int32_t>(p.size()), p.data());
    },
    [](FilterCalls& s) {
      std::vector<std::uint32_t> v(static_cast<std::size_t>(1 + s.in.below(16)));
      // Indices up to 255, not held to the number of vertices that C_Vertex3D was given, so they
      // may point past the last one.
      for (auto& i : v) i = s.in.u8();
      C_VertexInd(s.ctx, static_cast<std::int32_t>(v.size()), v.data());
    },
    [](FilterCalls& s) {
      const CgiPoint3 c = s.point3();
      const auto normal = s.vdcs(3);
      C_Circ3D(s.ctx, &c, s.vdc(), normal.data());
    },
    [](FilterCalls& s) {
      const CgiPoint3 c = s.point3();
      const CgiPoint3 ends[2] = {s.point3(), s.point3()};
      C_Ellip3D(s.ctx, &c, ends);
    },
    [](FilterCalls& s) {
      const CgiPoint3 p[3] = {s.point3(), s.point3(), s.point3()};
      C_CircArc3Pt3D(s.ctx, p);
    },
    [](FilterCalls& s) {
      const std::int32_t order = 1 + s.in.below(5);
      const auto p = s.points3(10);
      // Points plus order again, as in the 2-D row: 10 points of order 5 take 15 knots.
      const auto knots = s.reals(p.size() + static_cast<std::size_t>(order));
      const auto weights = s.reals(p.size());
      C_NURB3D(s.ctx, order, static_cast<std::int32_t>(p.size()), p.data(), knots.data(), s.real(),
               s.real(), weights.data());
    },
    [](FilterCalls& s) {
      const CgiPoint3 origin = s.point3();
      const auto direction = s.vdcs(3);
      C_CadRay(s.ctx, &origin, direction.data(), s.in.u8() % 3);
    },
    [](FilterCalls& s) {
      const auto direction = s.vdcs(3);
      C_SetExtrusion(s.ctx, direction.data(), s.in.u8() % 3);
    },

    // Block text.
    [](FilterCalls& s) { C_BeginBlockTextRegion(s.ctx, s.in.u8() % 3); },
    [](FilterCalls& s) { C_EndBlockTextRegion(s.ctx); },
    [](FilterCalls& s) {
      const CgiPoint anchor = s.point();
      C_SetBlockTextRegionAnchor(s.ctx, &anchor);
    },
    [](FilterCalls& s) {
      const auto m = s.vdcs(4);
      C_SetBlockTextRegionMargins(s.ctx, m.data());
    },
    [](FilterCalls& s) { C_BlockText(s.ctx, s.in.u8() % 4, s.text(80).c_str()); },
    [](FilterCalls& s) {
      // 0 to 7 tabs, so an empty list is sent too. Positions are in no order and may repeat.
      std::vector<CgiTab> tabs(static_cast<std::size_t>(s.in.below(8)));
      for (auto& t : tabs)
        t = {static_cast<std::uint16_t>(s.in.u8() % 5), s.vdc(), s.in.u8(), {}, {}};
      C_SetBlockTextParaTabs(s.ctx, static_cast<std::int32_t>(tabs.size()), tabs.data());
    },
    [](FilterCalls& s) {
      // The font part is filled whatever the kind says, and the record is zeroed first so that
      // parts not set below are defined.
      CgiBullet b{};
      b.kind = static_cast<std::int16_t>(s.in.u8() % 5);
      b.size = s.vdc();
      b.u.font.height = s.vdc();
      b.u.font.colour = s.colour();
      std::strcpy(b.u.font.font.name, "Arial");
      for (auto& c : b.u.font.tail.characters) c = s.in.u8();
      C_SetBlockTextParaBullet(s.ctx, s.in.u8() % 9, &b);
    },
    [](FilterCalls& s) { C_SetBlockTextParaBulletLevel(s.ctx, s.in.u8() % 9); },
    [](FilterCalls& s) {
      const auto v = s.vdcs(3);
      C_SetBlockTextParaIndent(s.ctx, v.data());
    },
    [](FilterCalls& s) { C_SetBlockTextParaLineSpacing(s.ctx, s.in.u8() % 3, s.vdc()); },
    [](FilterCalls& s) { C_SetBlockTextParaSpacing(s.ctx, s.in.u8() % 3, s.vdc(), s.vdc()); },
    [](FilterCalls& s) {
      // These settings take one byte each and are sent together, so a single pick changes the
      // whole layout of later block text.
      C_SetBlockTextWordWrap(s.ctx, s.in.u8() % 2);
      C_SetBlockTextParaHorizAlign(s.ctx, s.in.u8() % 5);
      C_SetBlockTextParaVertAlign(s.ctx, s.in.u8() % 5);
      C_SetBlockTextLineFlow(s.ctx, s.in.u8() % 3);
    },
    [](FilterCalls& s) {
      C_SetBlockTextForwardAdvDist(s.ctx, s.vdc());
      C_SetBlockTextWordSpacing(s.ctx, s.vdc());
      C_SetBlockTextExternalLeading(s.ctx, s.vdc());
      C_SetBlockTextRegionExpansion(s.ctx, s.in.u8() % 3);
    },

    // Embedded objects.
    [](FilterCalls& s) {
      const CgiPoint corners[2] = {s.point(), s.point()};
      CgiInsertRecord object{};
      object.kind = CGI_INSERT_FILE;
      // Half of the inputs ask for detection; the others spend two more bytes on an arbitrary
      // type, which may be unknown.
      object.file_type = s.in.u8() & 1 ? CGI_FILE_TYPE_DETECT : s.in.u16();
      // A constant name, so the input has no say in which path is opened.
      std::strcpy(object.u.file.name, "missing.cgm");
      C_InsertObject(s.ctx, corners, &object);
    },
    [](FilterCalls& s) {
      const CgiPoint3 corners[2] = {s.point3(), s.point3()};
      CgiInsertRecord object{};
      // Kinds 3 to 5 with every other member left at zero, so the call meets a record that carries
      // a kind but no contents.
      object.kind = static_cast<std::uint16_t>(3 + s.in.below(3));
      C_InsertObject3D(s.ctx, corners, &object);
    },

    // Inquiries.
    [](FilterCalls& s) {
      std::int32_t count = 0, overflow = 0;
      // The request below is for at most 11 entries, so the 12 here are enough room. If below(12)
      // grows, this array has to grow with it.
      std::uint32_t top = 0, entries[12] = {};
      CInqErrorStack(s.ctx, &count, &top, &overflow);
      CPopErrorStack(s.ctx, s.in.below(12), &count, entries);
      // Emptied on half of the inputs; otherwise errors stay and build up, so that the stack can
      // also reach its overflow.
      if (s.in.u8() & 1) CEmptyErrorStack(s.ctx);
    },
    [](FilterCalls& s) {
      // The answers are thrown away. One pair of points serves three inquiries in turn, each of
      // which overwrites the last.
      CgiPoint p[2] = {};
      C_InqCurPosition(s.ctx, p);
      C_InqInsObjExtent(s.ctx, p);
      CInqClipRect(s.ctx, p);
      CgiValue origin[2] = {};
      C_InqOrigin(s.ctx, origin);
      CgiValue metrics[11] = {};
      CInqFontMetrics(s.ctx, metrics);
    },
    [](FilterCalls& s) {
      std::uint16_t support = 0;
      std::uint32_t entry = 0;
      // Any 16-bit pattern, negative numbers included, so most of them are likely to name no
      // function.
      C_InqFunctionSupport(s.ctx, static_cast<std::int16_t>(s.in.u16()), 0, &support);
      C_InqSupport(s.ctx, s.in.u8(), &entry);
    },
    [](FilterCalls& s) {
      const CgiPoint corners[2] = {s.point(), s.point()};
      const auto vectors = s.vdcs(4);
      // The same ranges, 0 to 5 and 0 to 6, as the alignment that CSetTextAlign gets in the
      // attribute rows.
      const std::uint16_t alignment[2] = {static_cast<std::uint16_t>(s.in.u8() % 6),
                                          static_cast<std::uint16_t>(s.in.u8() % 7)};
      CgiFont font{};
      std::strcpy(font.name, "Arial");
      const CgiPoint at = s.point();
      CgiPoint result[5] = {};
      CInqTextExtent(s.ctx, corners, s.real(), s.real(), s.vdc(), vectors.data(), s.in.u8() % 4,
                     alignment, &font, 0, &at, s.text().c_str(), result);
    },

    // Attributes.
    [](FilterCalls& s) {
      // Taken before the selector, so the colour bytes mean the same whichever attribute they go
      // to.
      const CgiColour c = s.colour();
      switch (s.in.below(6)) {
        case 0:
          CSetLineColr(s.ctx, &c);
          break;
        case 1:
          CSetFillColr(s.ctx, &c);
          break;
        case 2:
          CSetEdgeColr(s.ctx, &c);
          break;
        case 3:
          CSetTextColr(s.ctx, &c);
          break;
        case 4:
          CSetMarkerColr(s.ctx, &c);
          break;
        default:
          CSetAuxColr(s.ctx, &c);
          break;
      }
    },
    [](FilterCalls& s) {
      std::vector<CgiDirectColour> table(static_cast<std::size_t>(1 + s.in.below(40)));
      for (auto& c : table) c = s.direct();
      // The start index is 0 to 255 and the table has 1 to 40 entries, so it may run past index
      // 255: 250 with 40 entries would end at 289.
      CSetColrTable(s.ctx, s.in.u8(), static_cast<std::int32_t>(table.size()), table.data());
    },
    [](FilterCalls& s) {
      // Types -4 to 7. The negative ones are those that the CSetLineEdgeTypeDef row defines, so a
      // line can use a definition made earlier, or one not made yet.
      CSetLineType(s.ctx, s.in.below(12) - 4);
      CSetLineWidth(s.ctx, s.vdc());
    },
    [](FilterCalls& s) {
      // The same range as for lines, since one definition call serves both.
      CSetEdgeType(s.ctx, s.in.below(12) - 4);
      CSetEdgeWidth(s.ctx, s.vdc());
      CSetEdgeVis(s.ctx, s.in.u8() & 1);
    },
    [](FilterCalls& s) {
      CSetFillIntStyle(s.ctx, s.in.u8() % 8);
      // Hatch indices -4 to 7 overlap the -1 to -4 that CSetHatchStyleDef defines; pattern indices
      // 0 to 5 match those of CSetPatTable and CSetGeoPatDef.
      CSetFillHatchInd(s.ctx, s.in.below(12) - 4);
      CSetFillPatInd(s.ctx, s.in.below(6));
    },
    [](FilterCalls& s) {
      CSetMarkerType(s.ctx, s.in.below(8));
      CSetMarkerSize(s.ctx, s.vdc());
    },
    [](FilterCalls& s) {
      std::vector<std::int32_t> dashes(static_cast<std::size_t>(1 + s.in.below(8)));
      // Elements of 0 to 19. All may be 0, which gives a dash pattern of no length that a stepping
      // loop could not advance along.
      for (auto& d : dashes) d = s.in.below(20);
      CSetLineEdgeTypeDef(s.ctx, -1 - s.in.below(4), s.vdc(),
                          static_cast<std::int32_t>(dashes.size()), dashes.data());
    },
    [](FilterCalls& s) {
      // One count governs four arrays: two vector components per line, and one width, gap value
      // and type each. For n = 3 that is 6, 3, 3 and 3 values.
      const std::int32_t n = 1 + s.in.below(4);
      const auto vectors = s.vdcs(2 * static_cast<std::size_t>(n));
      const auto widths = s.vdcs(static_cast<std::size_t>(n));
      std::vector<std::int32_t> types(static_cast<std::size_t>(n)), values(types.size());
      for (auto& t : types) t = s.in.below(4);
      for (auto& v : values) v = s.in.below(4);
      CSetHatchStyleDef(s.ctx, -1 - s.in.below(4), n, vectors.data(), widths.data(), types.data(),
                        0, values.data(), nullptr);
    },
    [](FilterCalls& s) {
      const std::int32_t nx = 1 + s.in.below(8), ny = 1 + s.in.below(8);
      // Three bytes per cell at 24 bits, without padding at the end of a row, unlike the cells
      // given to CCellArray: 5 by 2 cells take 30 bytes.
      std::vector<std::uint8_t> cells(static_cast<std::size_t>(nx * ny * 3));
      for (auto& c : cells) c = s.in.u8();
      CSetPatTable(s.ctx, s.in.below(6), nx, ny, 24, cells.data());
      const CgiPoint size[2] = {s.point(), s.point()};
      CSetPatSize(s.ctx, size);
    },
    [](FilterCalls& s) {
      const CgiPoint corners[2] = {s.point(), s.point()};
      // The second number comes from the range that CBeginSeg uses, and may name something that
      // does not exist.
      CSetGeoPatDef(s.ctx, s.in.below(6), s.small(), corners);
    },
    [](FilterCalls& s) {
      C_SetGradientStyle(s.ctx, s.in.u8() % 8, s.real());
      // Shifts 0 .. 65535 to -32768 .. 32767. 0x8000 gives 0, and exhausted input gives -32768.
      C_SetGradientAngle(s.ctx, static_cast<std::int32_t>(s.in.u16()) - 32768);
      // 0 to 5 stops with one colour more than stops, so there is a colour even when the stop list
      // is empty. The stops are not sorted or held to 0 .. 1.
      const std::int32_t n = s.in.below(6);
      const auto stops = s.reals(static_cast<std::size_t>(n));
      std::vector<CgiColour> colours(static_cast<std::size_t>(n + 1));
      for (auto& c : colours) c = s.colour();
      C_SetGradientDescription(s.ctx, 0, n, stops.data(), colours.data(), 0);
    },
    [](FilterCalls& s) {
      CgiFont font{};
      std::strcpy(font.name, s.in.u8() & 1 ? "Arial" : "Times New Roman");
      CSetTextFont(s.ctx, &font);
      CSetCharHt(s.ctx, s.vdc());
      CSetCharExpanFactor(s.ctx, s.real());
      CSetCharSpace(s.ctx, s.real());
    },
    [](FilterCalls& s) {
      const auto v = s.vdcs(4);
      // Up and base vectors are four unrelated values: they may be zero or parallel.
      CSetCharOri(s.ctx, v.data());
      CSetTextPath(s.ctx, s.in.u8() % 4);
      CSetTextAlign(s.ctx, s.in.u8() % 6, s.in.u8() % 7, s.real(), s.real());
    },
    [](FilterCalls& s) {
      const CgiPoint corners[2] = {s.point(), s.point()};
      // The rectangle is set before clipping is switched on or off, so the indicator applies to
      // the new one.
      CSetClipRect(s.ctx, corners);
      CSetClipInd(s.ctx, s.in.u8() & 1);
    },
    [](FilterCalls& s) {
      const CgiColour c = s.colour();
      CSetTranspCellColr(s.ctx, s.in.u8() & 1, &c);
      CSetDrawMode(s.ctx, s.in.u8() % 17);
    },
    [](FilterCalls& s) {
      const CgiPoint p[2] = {s.point(), s.point()};
      const CgiColour c[2] = {s.colour(), s.colour()};
      // The two reference points may coincide, which leaves the interpolation no distance to
      // divide by.
      CSetInterpIntDef(s.ctx, p, c, s.in.u8() % 4);
      const CgiPoint reference = s.point();
      CSetFillRefPt(s.ctx, &reference);
    },
    [](FilterCalls& s) {
      C_SetLineCapAttr(s.ctx, s.in.u8() % 5, s.in.u8() % 5, s.real(), s.real());
      C_SetLineEndStyleAttr(s.ctx, s.in.u8() % 5, s.in.u8() % 5, s.real(), s.real());
      CSetEdgeCap(s.ctx, s.in.below(5), s.in.below(5));
    },
    [](FilterCalls& s) {
      C_SetDropShadowMode(s.ctx, s.in.u8() % 3);
      // One colour serves both the shadow and the underline, so it is read once and passed by
      // address twice.
      const CgiColour c = s.colour();
      C_SetShadowMode(s.ctx, s.in.u8() % 3, &c, s.vdc(), s.vdc());
      C_SetUnderlineMode(s.ctx, s.in.u8() % 3, &c);
    },
    [](FilterCalls& s) { CSetTextPrec(s.ctx, s.in.u8() % 3); },
};

// A driver of the caller's: it takes every element and draws nothing, and says it can do what
// its capability table, made from the input, says.
struct CallerDriver {
  // Filled by make_capabilities() and handed out when the layer opens the driver.
  std::array<std::uint32_t, DRIVER_CAPABILITY_COUNT> capabilities{};
  std::array<std::uint8_t, DRIVER_CAPABILITY_FLAG_COUNT> flags{};
};
// The entry below is a plain function pointer, so the table reaches it through this single static.
// It outlives an input, and runs must not overlap.
inline CallerDriver& caller_driver() {
  static CallerDriver driver;
  return driver;
}
// Answers the version and open requests and reports success for all else, so the layer's own code
// runs without a real device behind it.
inline std::uint32_t caller_entry(std::uint64_t, std::int16_t operation, void* block,
                                  std::uint32_t) {
  switch (operation) {
    case DRIVER_OP_VERSION: {
      const std::uint32_t version = 0x2000006;
      // Copied bytewise, as the block is untyped and nothing is assumed about its alignment.
      std::memcpy(block, &version, sizeof version);
      return 0;
    }
    case DRIVER_OP_OPEN: {
      auto* open = static_cast<DriverOpenBlock*>(block);
      const CallerDriver& d = caller_driver();
      // Either array may be absent. Where present, it must have room for the full count, since the
      // whole table is copied.
      if (open->capabilities != nullptr)
        std::copy(d.capabilities.begin(), d.capabilities.end(), open->capabilities);
      if (open->capability_flags != nullptr)
        std::copy(d.flags.begin(), d.flags.end(), open->capability_flags);
      // There is a single driver, so a constant serves as its handle.
      open->driver_handle = 1;
      return 0;
    }
    // The block is left untouched, so an operation that expects an answer keeps whatever the layer
    // put there.
    default:
      return 0;
  }
}

// Each entry of the table: every state, none, or a mask of states; from a small generator so
// that eight bytes of input make the whole table.
inline void make_capabilities(Input& in) {
  // The generator would stay at zero forever if it started there, so the lowest bit is forced on.
  // An input that ends before these bytes starts from 1 and still gets a full table.
  std::uint64_t state = in.u32() | static_cast<std::uint64_t>(in.u32()) << 32 | 1;
  // A 64-bit xorshift step. It takes a nonzero state to a nonzero state, and the sequence is fixed
  // by the seed, so an input always reproduces its table.
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // Every entry is written anew. The driver is shared between runs, and anything left from the
  // last input would make the result depend on the order of inputs.
  CallerDriver& d = caller_driver();
  for (auto& c : d.capabilities) {
    const std::uint64_t r = next();
    // The remainder picks the case and the high half is the mask. 9 gives 0, 10 gives all bits,
    // and 0x1200000002, with remainder 2, gives the mask 0x12.
    c = r % 3 == 0 ? 0 : r % 3 == 1 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(r >> 32);
  }
  for (auto& f : d.flags) f = static_cast<std::uint8_t>(next() & 1);
}

// Runs one input; the finished metafile's bytes (none behind the caller's driver).
inline std::vector<std::uint8_t> run(const std::uint8_t* data, std::size_t size) {
  FilterCalls s{nullptr, {data, size}};
  // Separate statements fix the order of the four bytes. The calls start at the fifth byte, or at
  // the thirteenth with the caller's driver, whose table takes eight bytes first.
  const std::uint8_t driver = s.in.u8();
  const std::uint8_t mode = s.in.u8();
  const std::uint8_t vdc = s.in.u8();
  const std::uint8_t selection = s.in.u8();
  // Indexed by driver % 4, which is below 3 whenever `own` holds; the remaining value, 3, selects
  // the caller's driver.
  static constexpr int kKinds[] = {7, 3, 2};
  const bool own = driver % 4 != 3;
  // Zeroed so that unused members are defined, and kept in this scope because C_Init gets its
  // address and take_result() reads it at the end.
  HostRecord host{};
  std::uint64_t setup = 0;
  if (own) {
    setup = setup_for(kKinds[driver % 4]);
  } else {
    // Has to come before C_Init and C_OpenDevice, as the driver hands out its table on being
    // opened.
    make_capabilities(s.in);
    host.kind = HOST_KIND_LONG_ENTRY;
    host.long_entry = caller_entry;
  }
  // Bit 0 sets the form of coordinates, bit 1 the size of the extent below; the other bits are
  // ignored.
  s.real_vdc = (vdc & 1) != 0;
  s.ctx = C_OpenCGI();
  // Nothing has been acquired yet, so there is nothing to release.
  if (s.ctx == nullptr) return {};
  // The layer in front, mostly; the own driver alone now and then.
  const std::uint16_t attach = own && mode % 4 == 3 ? 1 : 0;
  std::vector<std::uint8_t> file;
  // Zero means success. After a failure the device and the calls are skipped, but the context is
  // still terminated and closed below.
  if (C_Init(s.ctx, "", "", attach, setup, &host) == 0) {
    C_OpenDevice(s.ctx, "fuzz");
    // Sent before any coordinate, so that the library reads them in the form that vdc_of() gives
    // them.
    CSetVDCType(s.ctx, s.real_vdc ? 1 : 0);
    // Bit 2 is independent of the remainder by 4 used for the colour selection, so all
    // combinations occur.
    if ((selection & 4) != 0) CSetFontSelMode(s.ctx, 1);
    C_BeginPic(s.ctx, "fuzz");
    // Four entries for the two low bits; 1 stands twice and is therefore chosen twice as often.
    static constexpr std::uint16_t kSelections[] = {0, 1, 3, 1};
    CSetColrSelMode(s.ctx, kSelections[selection % 4]);
    // 10000 by 4400 or 2000 by 1000. Both fit 16 bits, so the extent is the same in either form of
    // coordinates.
    const CgiPoint extent[2] = {
        {s.vdc_of(0), s.vdc_of(0)},
        {s.vdc_of(vdc & 2 ? 10000 : 2000), s.vdc_of(vdc & 2 ? 4400 : 1000)}};
    CSetVDCExtent(s.ctx, extent);
    // The loop that follows spends at least one byte per turn to pick a row, so it ends after at
    // most as many calls as there are bytes left.
    C_BeginPicBody(s.ctx);
    while (!s.in.done()) kCalls[s.in.u8() % std::size(kCalls)](s);
    // Ends the picture that is open now, which may be one that a row began. Whatever the rows left
    // open inside it is not closed first.
    C_EndPic(s.ctx);
    C_CloseDevice(s.ctx);
  }
  // Reached after a failed C_Init too, so that the context is released on both paths.
  C_Term(s.ctx);
  C_CloseCGI(s.ctx);
  // Taken after the device and the context are closed, when nothing more can be written to it.
  file = take_result(host);
  return file;
}

}  // namespace metaink::fuzz::calls
