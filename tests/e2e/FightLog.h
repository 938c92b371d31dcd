#pragma once

// Reading the game's log of whole fights played by the autoplay bot.

#include <cstddef>
#include <string>
#include <vector>

namespace test {

inline const std::string kAttemptStart = "[GameManager.CoStartLevel] Level:";
inline const std::string kAttack = "[Level.Attack] ";

// The pieces of `text` that begin at `marker`, each up to the next one (or the end).
inline std::vector<std::string> SplitAt(const std::string& text, const std::string& marker) {
  std::vector<std::string> pieces;
  for (auto at = text.find(marker); at != std::string::npos;) {
    const auto next = text.find(marker, at + 1);
    pieces.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return pieces;
}

inline std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The rest of the line after `prefix`, for every line that has it.
inline std::vector<std::string> LineEnds(const std::string& text, const std::string& prefix) {
  std::vector<std::string> ends;
  for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    const auto start = at + prefix.size();
    ends.push_back(text.substr(start, text.find('\n', start) - start));
  }
  return ends;
}

// The number the bot counted when the attempt began ("autoplay: 2 enemies to beat").
inline int EnemiesOf(const std::string& attempt) {
  const auto at = attempt.find(" enemies to beat");
  if (at == std::string::npos) return -1;
  const auto start = attempt.rfind(' ', at - 1) + 1;
  return std::stoi(attempt.substr(start, at - start));
}

}  // namespace test
