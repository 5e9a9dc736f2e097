// Products and solutions of the layer's 4 x 4 matrices.
//
// A matrix is 16 f64, row-major (m[r][c] at 4r + c), for column vectors: the new x is row 0
// times the old point. A 2-D affine map lives in rows 0 and 1, columns 0 to 2; a 3-D affine map
// in rows 0 to 2, columns 0 to 3.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace metaink::emulation {

using Matrix4 = std::array<double, 16>;

// The kinds of an affine map, as a transformation node carries them.
enum MatrixKind : std::uint16_t {
  kMatrix2D = 1,
  kMatrix3D = 2,
};

inline constexpr Matrix4 kIdentity4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// P := A B as affine maps of `kind` (a point is mapped first by B, then by A). Only the rows
// that the kind uses are read; the rest of P is that of the identity's last rows. Any other
// kind gives all zeros.
Matrix4 xf_matrix_multiply(const Matrix4& a, const Matrix4& b, std::uint16_t kind);

// Gauss-Jordan elimination with full pivoting on the n x n block (n from 1 to 4) of `a`: on
// success `a` holds the inverse and each of the m vectors (n values each, one after another in
// `vectors`) is replaced by the solution x of A x = vector. 0 on success; 1 when the matrix is
// singular, or no entry can serve as pivot (NaN), or n is above 4, or `vectors` holds fewer
// than n m values; `a` and the vectors are then left as the elimination had made them. n of 0
// or less changes nothing and succeeds.
std::int32_t xf_matrix_solve(Matrix4& a, std::int32_t n, std::span<double> vectors, std::int32_t m);

}  // namespace metaink::emulation
