/*
 * Multiplies, solves and inverts small matrices, all kept row by row in a flat Matrix4 of 16
 * doubles. The helpers build 2-D transforms and map points, so a product is judged by where it
 * sends a point. The solver overwrites its matrix with the inverse and its vectors with the
 * solutions, so the tests keep the originals and multiply back. A result of 0 means success and 1
 * failure.
 */
#include "emulation/geometry/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace metaink::emulation {
namespace {

// The row stride stays 4 for smaller systems too: at(1, 2) is 6 even when n is 3.
constexpr std::size_t at(std::size_t row, std::size_t column) { return 4 * row + column; }

// The offsets go in column 2, since a 2-D point is (x, y, 1); column 3 plays no part in apply2.
Matrix4 translation2(double tx, double ty) {
  Matrix4 m = kIdentity4;
  m[at(0, 2)] = tx;
  m[at(1, 2)] = ty;
  return m;
}

// A point (x, y) through a 2-D affine matrix.
std::array<double, 2> apply2(const Matrix4& m, double x, double y) {
  return {m[at(0, 0)] * x + m[at(0, 1)] * y + m[at(0, 2)],
          m[at(1, 0)] * x + m[at(1, 1)] * y + m[at(1, 2)]};
}

TEST(MatrixProduct, TwoDimensionalProductMapsByTheRightFactorFirst) {
  Matrix4 scale = kIdentity4;
  scale[at(0, 0)] = scale[at(1, 1)] = 2;
  // The origin is first moved to (1, 0), then doubled to (2, 0). The opposite order would leave it
  // at (1, 0).
  const Matrix4 p = xf_matrix_multiply(scale, translation2(1, 0), kMatrix2D);
  EXPECT_EQ(apply2(p, 0, 0), (std::array<double, 2>{2, 0}));
  const Matrix4 sum = xf_matrix_multiply(translation2(1, 0), translation2(0, 2), kMatrix2D);
  EXPECT_EQ(apply2(sum, 0, 0), (std::array<double, 2>{1, 2}));
  EXPECT_EQ(sum[at(2, 2)], 1);
  // Both factors hold 1 here, yet a 2-D product leaves this corner zero.
  EXPECT_EQ(sum[at(3, 3)], 0);
}

TEST(MatrixProduct, ThreeDimensionalProductWithTheIdentityKeepsTheAffineRows) {
  Matrix4 a;
  // The last row becomes 13 to 16, so the check below shows it being replaced by 0, 0, 0, 1 rather
  // than multiplied.
  for (std::size_t i = 0; i < 16; ++i) a[i] = double(i) + 1;
  const Matrix4 p = xf_matrix_multiply(a, kIdentity4, kMatrix3D);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(p[i], a[i]) << i;
  EXPECT_EQ((std::array<double, 4>{p[12], p[13], p[14], p[15]}),
            (std::array<double, 4>{0, 0, 0, 1}));
  // A kind that is neither 2-D nor 3-D yields an all-zero matrix.
  const Matrix4 none = xf_matrix_multiply(a, a, 7);
  EXPECT_EQ(none, Matrix4{});
}

TEST(MatrixSolve, RandomSystemsAreSolvedAndInverted) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-10, 10);
  for (int trial = 0; trial < 200; ++trial) {
    const std::int32_t n = 1 + trial % 4;
    Matrix4 a{};
    for (std::int32_t r = 0; r < n; ++r) {
      for (std::int32_t c = 0; c < n; ++c) a[at(r, c)] = value(random);
    }
    // The two right-hand sides lie end to end with stride n, unlike the matrix: for n = 3, row 2
    // of the second is b[5].
    std::vector<double> b(2 * n);
    for (double& v : b) v = value(random);
    Matrix4 inverse = a;
    std::vector<double> x = b;
    ASSERT_EQ(xf_matrix_solve(inverse, n, x, 2), 0);
    for (std::int32_t k = 0; k < 2; ++k) {
      for (std::int32_t r = 0; r < n; ++r) {
        double sum = 0;
        for (std::int32_t c = 0; c < n; ++c) sum += a[at(r, c)] * x[k * n + c];
        EXPECT_NEAR(sum, b[k * n + r], 1e-6) << trial;
      }
    }
    for (std::int32_t r = 0; r < n; ++r) {
      for (std::int32_t c = 0; c < n; ++c) {
        double sum = 0;
        for (std::int32_t k = 0; k < n; ++k) sum += a[at(r, k)] * inverse[at(k, c)];
        EXPECT_NEAR(sum, r == c ? 1 : 0, 1e-6) << trial;
      }
    }
  }
}

TEST(MatrixSolve, PermutationsIdentityAndNoVectors) {
  // Only off-diagonal entries: the row swaps and the final column swaps undo each other.
  Matrix4 a{};
  a[at(0, 2)] = 2;
  a[at(1, 0)] = 4;
  a[at(2, 1)] = 5;
  a[at(3, 3)] = 1;
  Matrix4 inverse = a;
  // With no vectors, the call only inverts.
  ASSERT_EQ(xf_matrix_solve(inverse, 4, {}, 0), 0);
  const Matrix4 product = [&] {
    Matrix4 p{};
    for (std::size_t r = 0; r < 4; ++r) {
      for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t k = 0; k < 4; ++k) p[at(r, c)] += a[at(r, k)] * inverse[at(k, c)];
      }
    }
    return p;
  }();
  EXPECT_EQ(product, kIdentity4);

  Matrix4 identity = kIdentity4;
  std::vector<double> v = {3, -4, 5};
  ASSERT_EQ(xf_matrix_solve(identity, 3, v, 1), 0);
  EXPECT_EQ(v, (std::vector<double>{3, -4, 5}));
  EXPECT_EQ(identity, kIdentity4);
}

TEST(MatrixSolve, SingularAndUnusableMatricesFail) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Matrix4 a;
    std::int32_t n;
  };
  const Case cases[] = {
      {"zero row", {1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 0, 0, 0, 0, 1}, 3},
      {"equal rows", {1, 2, 0, 0, 1, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 2},
      {"all NaN", {nan, nan, 0, 0, nan, nan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 2},
      {"too large", kIdentity4, 5},
  };
  for (const Case& c : cases) {
    Matrix4 a = c.a;
    EXPECT_EQ(xf_matrix_solve(a, c.n, {}, 0), 1) << c.name;
  }
  Matrix4 untouched = kIdentity4;
  untouched[0] = 9;
  // Size 0 succeeds and leaves the matrix alone, while size 5 above is refused.
  EXPECT_EQ(xf_matrix_solve(untouched, 0, {}, 0), 0);
  EXPECT_EQ(untouched[0], 9);
}

}  // namespace
}  // namespace metaink::emulation
