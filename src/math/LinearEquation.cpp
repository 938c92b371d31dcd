/*
 * Solves and logs tridiagonal systems whose right-hand sides are floats or 3D vectors. The public
 * overloads forward to one template per task, and both templates check the matrix size before they
 * read it. Solving works on copies, so the inputs stay unchanged.
 */
#include "math/LinearEquation.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "math/MathFormat.h"
#include "platform/core/Log.h"

namespace {

// Longer inputs pass, and what lies beyond the given rows is ignored.
void CheckSizes(std::size_t matrix, std::size_t rightSide, std::size_t rows, const char* operation) {
  if (matrix < 3 * rows || rightSide < rows)
    throw std::invalid_argument(std::string("LinearEquation.") + operation + ": the system has fewer than " +
                                std::to_string(rows) + " rows");
}

template <class T>
void Solve(std::span<const float> aSrc, std::span<const T> bSrc, std::span<T> x) {
  const std::size_t n = x.size();
  CheckSizes(aSrc.size(), bSrc.size(), n, "SolveTridiagonal");
  // Also keeps n - 1 below from wrapping around for an empty system.
  if (n == 0) return;
  std::vector<float> a(aSrc.begin(), aSrc.begin() + static_cast<std::ptrdiff_t>(3 * n));
  std::vector<T> rhs(bSrc.begin(), bSrc.begin() + static_cast<std::ptrdiff_t>(n));
  auto sub = [&](std::size_t i) -> float& { return a[3 * i]; };
  auto diag = [&](std::size_t i) -> float& { return a[3 * i + 1]; };
  auto super = [&](std::size_t i) -> float& { return a[3 * i + 2]; };

  for (std::size_t i = 1; i < n; ++i) {
    // Removes the sub-diagonal using the row above, which is already reduced, so rows must go top
    // down. For 2x + y = 3 and x + 2y = 3, f is 0.5 and the second row becomes 1.5y = 1.5.
    const float f = sub(i) / diag(i - 1);
    sub(i) = 0.f;
    diag(i) -= f * super(i - 1);
    rhs[i] -= f * rhs[i - 1];
  }
  // Each solved value is substituted into the row above: y = 1 turns the first row into 2x = 2.
  // The unsigned index stops at 1, and row 0 is finished after the loop.
  for (std::size_t i = n - 1; i >= 1; --i) {
    rhs[i] /= diag(i);
    rhs[i - 1] -= super(i - 1) * rhs[i];
  }
  rhs[0] /= diag(0);
  for (std::size_t i = 0; i < n; ++i) x[i] = rhs[i];
}

// The two Text overloads let Dump print either kind of right side.
std::string Text(float value) {
  return MathFormat::Default(value);
}
std::string Text(const glm::vec3& value) {
  return MathFormat::Default(value);
}

template <class T>
void Dump(std::span<const float> a, std::span<const T> b) {
  const std::size_t n = b.size();
  CheckSizes(a.size(), n, n, "DumpTridiagonal");
  std::string text;
  for (std::size_t row = 0; row < n; ++row) {
    // Column c of row `row` holds entry (c - row + 1) of the row's band when that is in 0..2 and used.
    for (std::size_t column = 0; column < n; ++column) {
      // Blank columns still get their tab, which keeps the band entries aligned.
      if (column > 0) text += '\t';
      // Adding 1 before subtracting avoids unsigned wrap-around. Row 2 prints columns 1, 2 and 3
      // from entries 0, 1 and 2.
      if (column + 1 >= row && column <= row + 1) text += Text(a[3 * row + (column + 1 - row)]);
    }
    text += "\t\t" + Text(b[row]);
    if (row + 1 < n) text += '\n';
  }
  platform::Log::Info(text);
}

}  // namespace

void LinearEquation::SolveTridiagonal(std::span<const float> aSrc, std::span<const float> bSrc,
                                      std::span<float> x) {
  Solve<float>(aSrc, bSrc, x);
}

void LinearEquation::SolveTridiagonal(std::span<const float> aSrc, std::span<const glm::vec3> bSrc,
                                      std::span<glm::vec3> x) {
  Solve<glm::vec3>(aSrc, bSrc, x);
}

void LinearEquation::DumpTridiagonal(std::span<const float> a, std::span<const float> b) {
  Dump<float>(a, b);
}

void LinearEquation::DumpTridiagonal(std::span<const float> a, std::span<const glm::vec3> b) {
  Dump<glm::vec3>(a, b);
}
