#pragma once

#include <string>

#include <glm/vec3.hpp>

// Number texts of the maker's library, independent of the process locale: "F<n>" fixed notation (ties round
// away from zero, on the exact binary value) and the default shortest round-trip form of a float.
struct MathFormat {
  static std::string Fixed(double value, int decimals);
  // "(x, y, z)" with every component in fixed notation.
  static std::string Fixed(const glm::vec3& value, int decimals);
  static std::string Fixed(float value, int decimals) { return Fixed(static_cast<double>(value), decimals); }

  // Shortest text that reads back as the same float: "0.3", "12", "1E-06", "3.4028235E+38".
  static std::string Default(float value);
  // A 3D value in its default form has two decimals per component.
  static std::string Default(const glm::vec3& value) { return Fixed(value, 2); }
};
