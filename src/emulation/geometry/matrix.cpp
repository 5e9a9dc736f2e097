/*
 * Multiplies affine maps and inverts small matrices, both on the same row-major 4 x 4 storage. The
 * product is built in a fresh matrix, while the solver works in place and transforms its matrix
 * and right-hand sides together. Both reach entries through at(), whose stride stays 4 for smaller
 * blocks, so a 2 x 2 block occupies entries 0, 1, 4 and 5. Neither function keeps state between
 * calls.
 */
#include "emulation/geometry/matrix.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace metaink::emulation {
namespace {

constexpr std::size_t kSize = 4;

constexpr std::size_t at(std::size_t row, std::size_t column) { return kSize * row + column; }

}  // namespace

Matrix4 xf_matrix_multiply(const Matrix4& a, const Matrix4& b, std::uint16_t kind) {
  Matrix4 p{};
  if (kind == kMatrix2D) {
    // Row 2 is (0, 0, 1) and row 3 stays zero, as in every 2-D node.
    p[at(2, 2)] = 1;
    for (std::size_t i = 0; i < 2; ++i) {
      for (std::size_t j = 0; j < 3; ++j) {
        double sum = 0;
        sum += a[at(i, 0)] * b[at(0, j)];
        sum += a[at(i, 1)] * b[at(1, j)];
        // B's last row is taken as (0, 0, 1), so A's translation is added only in the last column.
        // If A shifts x by 5 and B by 3, entry (0, 2) is 1 * 3 + 0 * 0 + 5 = 8.
        if (j == 2) sum += a[at(i, 2)];
        p[at(i, j)] = sum;
      }
    }
  } else if (kind == kMatrix3D) {
    p[at(3, 3)] = 1;
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 4; ++j) {
        double sum = 0;
        sum += a[at(i, 0)] * b[at(0, j)];
        sum += a[at(i, 1)] * b[at(1, j)];
        sum += a[at(i, 2)] * b[at(2, j)];
        if (j == 3) sum += a[at(i, 3)];
        p[at(i, j)] = sum;
      }
    }
  }
  return p;
}

std::int32_t xf_matrix_solve(Matrix4& a, std::int32_t n, std::span<double> vectors,
                             std::int32_t m) {
  constexpr std::int32_t kSingular = 1;
  if (n <= 0) return 0;
  if (n > static_cast<std::int32_t>(kSize) || m < 0 ||
      vectors.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(m)) {
    return kSingular;
  }
  const auto size = static_cast<std::size_t>(n);
  const auto count = static_cast<std::size_t>(m);
  // Vectors are packed n apart, unlike the matrix rows, which stay 4 apart.
  auto entry = [&](std::size_t vector, std::size_t position) -> double& {
    return vectors[vector * size + position];
  };
  std::size_t used[kSize] = {};
  std::size_t pivot_rows[kSize] = {};
  std::size_t pivot_columns[kSize] = {};

  for (std::size_t step = 0; step < size; ++step) {
    // The last entry of largest magnitude in a row-by-row scan wins a tie.
    double big = 0;
    bool found = false;
    std::size_t row = 0;
    std::size_t column = 0;
    for (std::size_t j = 0; j < size; ++j) {
      if (used[j] == 1) continue;
      for (std::size_t k = 0; k < size; ++k) {
        if (used[k] == 0) {
          // Because big starts at 0, an all-zero remainder still yields a candidate, which the
          // zero test below rejects. NaN fails the comparison and is never chosen.
          if (std::fabs(a[at(j, k)]) >= big) {
            big = std::fabs(a[at(j, k)]);
            row = j;
            column = k;
            found = true;
          }
        } else if (used[k] > 1) {
          return kSingular;
        }
      }
    }
    if (!found) return kSingular;
    ++used[column];
    // Swapping rows brings the pivot onto the diagonal; the vectors follow, so each equation keeps
    // its right-hand side.
    if (row != column) {
      for (std::size_t l = 0; l < size; ++l) std::swap(a[at(row, l)], a[at(column, l)]);
      for (std::size_t v = 0; v < count; ++v) std::swap(entry(v, row), entry(v, column));
    }
    pivot_rows[step] = row;
    pivot_columns[step] = column;
    if (a[at(column, column)] == 0.0) return kSingular;
    const double inverse = 1.0 / a[at(column, column)];
    // Storing 1 before scaling lets the inverse grow in the column being eliminated. For n = 1,
    // entry 4 and vector 8, the entry becomes 1 * 0.25 = 0.25 and the vector 2.
    a[at(column, column)] = 1;
    for (std::size_t l = 0; l < size; ++l) a[at(column, l)] *= inverse;
    for (std::size_t v = 0; v < count; ++v) entry(v, column) *= inverse;
    for (std::size_t r = 0; r < size; ++r) {
      if (r == column) continue;
      const double d = a[at(r, column)];
      a[at(r, column)] = 0;
      for (std::size_t l = 0; l < size; ++l) a[at(r, l)] -= a[at(column, l)] * d;
      for (std::size_t v = 0; v < count; ++v) entry(v, r) -= entry(v, column) * d;
    }
  }
  // Undo the column interchanges, last step first.
  for (std::size_t step = size; step-- > 0;) {
    // Row swaps on the way in become column swaps of the inverse. The vectors need none, as they
    // were swapped along with the rows.
    if (pivot_rows[step] == pivot_columns[step]) continue;
    for (std::size_t r = 0; r < size; ++r) {
      std::swap(a[at(r, pivot_rows[step])], a[at(r, pivot_columns[step])]);
    }
  }
  return 0;
}

}  // namespace metaink::emulation
