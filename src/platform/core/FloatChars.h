#pragma once

#include <charconv>
#include <system_error>

namespace platform {

// Floating-point <charconv> for every standard library the game is built with. Where the library has the
// float overloads (the desktop's) these forward to it; where it lacks them (the web build's) the portable
// versions below stand in with the same output: shortest round-trip text, scientific with the shortest
// digits, fixed with a given precision, and parsing by the same grammar (no leading '+' or whitespace).
std::to_chars_result FloatToChars(char* first, char* last, float value);
std::to_chars_result FloatToChars(char* first, char* last, double value);
std::to_chars_result FloatToChars(char* first, char* last, float value, std::chars_format format);
std::to_chars_result FloatToChars(char* first, char* last, double value, std::chars_format format);
std::to_chars_result FloatToChars(char* first, char* last, double value, std::chars_format format,
                                  int precision);
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value,
                                      std::chars_format format = std::chars_format::general);
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value,
                                      std::chars_format format = std::chars_format::general);

// The stand-ins themselves, built everywhere so that the desktop tests hold them to the standard library.
// Formats supported: general or none (shortest), scientific (shortest digits), fixed (shortest or with a
// precision). Parsing follows fast_float's general, fixed and scientific grammars.
namespace portable_chars {
std::to_chars_result ToChars(char* first, char* last, float value);
std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, float value, std::chars_format format);
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format);
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format, int precision);
std::from_chars_result FromChars(const char* first, const char* last, float& value, std::chars_format format);
std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format format);
}  // namespace portable_chars

}  // namespace platform
