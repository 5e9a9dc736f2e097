// The curve primitives that no metafile record holds, as point sequences in device units:
// Bezier curves of degree 2 to 5, the poly-spline of blended parabolas, and the rounded
// rectangle's four quarter arcs.
//
// Samples come at fixed parameters (sixteenths of a segment), so a curve's points depend only on
// its control points. Point flags are not written.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "driver/drawing/arcs.h"

namespace metaink::driver {

inline constexpr std::int32_t kMaxBezierDegree = 5;
// Samples of one Bezier segment: parameters 0, 1/16, ..., 1.
inline constexpr std::size_t kBezierSamples = 17;

// One segment of degree d (2 to 5) from its d + 1 control points, sampled at the 17
// parameters with the Bernstein weights: the first sample is C0 and the last Cd exactly.
// Repeated points are removed. Returns the number written to `out` (room for kBezierSamples).
std::uint32_t bezier_segment(std::int32_t degree, std::span<const Point> control,
                             std::span<Point, kBezierSamples> out);

// How n points split into segments of degree d that share their end points: `complete`
// segments, then a partial piece of `left_over` + 1 points when left_over > 0.
struct BezierPieces {
  std::uint32_t complete = 0;
  std::uint32_t left_over = 0;
  std::uint32_t count() const { return complete + (left_over > 0 ? 1 : 0); }
};
BezierPieces bezier_pieces(std::uint32_t n, std::int32_t degree);

// The d + 1 control points of piece i; the partial piece is padded by repeating the last point.
std::array<Point, kMaxBezierDegree + 1> bezier_piece(std::span<const Point> points,
                                                     std::int32_t degree, std::uint32_t piece);

// The control points of a cubic poly-Bezier for one native Bezier record: the complete segments
// and the padded partial piece, 3k + 1 points (none for fewer than 2 points).
std::vector<Point> native_bezier_points(std::span<const Point> points);

// The poly-spline through P0 .. Pn-1 (n >= 3): parabolas through each three consecutive points,
// blended where two overlap. It is drawn as separate polylines so that line ends and caps fall
// only at the curve's ends: one for 3 or 4 points, else n - 3.
inline constexpr std::size_t kSplinePieceRoom = 25;
std::uint32_t poly_spline_piece_count(std::uint32_t n);
// Piece `piece`'s samples; returns their number (17, 25 for n = 4, or 9 for inner pieces).
std::uint32_t poly_spline_piece(std::span<const Point> points, std::uint32_t piece,
                                std::span<Point, kSplinePieceRoom> out);

// The rounded rectangle's outline as four open quarter arcs in VDC, clockwise from the top
// right corner, for corners (x1, y1), (x2, y2) and corner radii rx, ry.
struct VdcArc {
  Point centre, p, q;
  DevicePoint start, end;
};
std::array<VdcArc, 4> rounded_rect_arcs(double x1, double y1, double x2, double y2, double rx,
                                        double ry);

}  // namespace metaink::driver
