#pragma once

#include <span>

#include <glm/vec3.hpp>

// Tridiagonal systems of n rows passed as 3n floats, row by row (sub-diagonal, diagonal, super-diagonal; the
// first row's sub-diagonal and the last row's super-diagonal are ignored), with n right-hand sides. The
// length of `x` is n. Throws std::invalid_argument when `aSrc` or `bSrc` is shorter than that.
class LinearEquation {
 public:
  // Thomas algorithm without pivoting: a zero pivot gives non-finite results.
  static void SolveTridiagonal(std::span<const float> aSrc, std::span<const float> bSrc, std::span<float> x);
  // The same per component.
  static void SolveTridiagonal(std::span<const float> aSrc, std::span<const glm::vec3> bSrc,
                               std::span<glm::vec3> x);

  // Writes the system as one log message: a row a line, band entries in their matrix columns, then the right
  // side. Its size is that of `b`.
  static void DumpTridiagonal(std::span<const float> a, std::span<const float> b);
  static void DumpTridiagonal(std::span<const float> a, std::span<const glm::vec3> b);
};
