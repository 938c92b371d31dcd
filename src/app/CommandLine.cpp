/*
 * Turns the argument list into fields of the caller's AppOptions and holds the usage text. Each
 * argument is split into flag and value, then tried as --autoplay, as a switch without a value,
 * and as a flag with one, whose setter both stores the value and judges it. Parsing stops at the
 * first bad argument with a message. Fields are written while the arguments are read, so after a
 * failure the options may be partly changed. A flag given twice keeps its last value.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <type_traits>

#include "platform/core/FloatChars.h"

namespace {

// The whole text has to be the number: parsing stops at the first character that does not fit, so
// "12ab" ends short of the text's end and is refused. An integer too large for T is refused
// through the error code.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  std::from_chars_result result{};
  if constexpr (std::is_floating_point_v<T>) {
    result = platform::FloatFromChars(text.data(), end, out);
  } else {
    result = std::from_chars(text.data(), end, out);
  }
  return result.ec == std::errc() && result.ptr == end && !text.empty();
}

// For 1080x2340@400 the x is at 4 and the @ at 9, so the height is the 9 - 4 - 1 = 4 characters
// from 5 on. The options are written only after every part has passed, so a refused size leaves
// them as they were.
bool ParseScreen(const std::string& text, AppOptions& o) {
  // WxH@DPI, e.g. 1080x2340@400
  const auto x = text.find('x');
  const auto at = text.find('@');
  if (x == std::string::npos || at == std::string::npos || at < x) return false;
  std::int32_t w = 0;
  std::int32_t h = 0;
  float dpi = 0.f;
  if (!ParseNumber(text.substr(0, x), w) || !ParseNumber(text.substr(x + 1, at - x - 1), h) ||
      !ParseNumber(text.substr(at + 1), dpi)) {
    return false;
  }
  // The test is !(dpi > 0) and not dpi <= 0 because NaN fails every comparison and must be refused
  // too.
  if (w < 16 || h < 16 || w > 16384 || h > 16384 || !(dpi > 0.f) || dpi > 2000.f) return false;
  o.screenWidth = w;
  o.screenHeight = h;
  o.screenDpi = dpi;
  return true;
}

}  // namespace

std::string UsageText() {
  return "usage: slowstrike [--headless] [--render] [--frames N | --seconds S] [--fixed-dt S] "
         "[--autoplay[=win|idle|block]] [--levels N] [--screenshot FILE --screenshot-frame N] [--data-dir "
         "DIR] "
         "[--screen WxH@DPI] [--seed N] [--dev] [--log-file FILE] [--scene PATH] [--save-replay FILE] "
         "[--replay FILE] [--export-replay FILE.mp4] [--play-sound NAME] "
         "[--country CC] "
         "[--consent-applies] "
         "[--offline] "
         "[--ad-fill F] [--analytics-status STATUS]";
}

bool ParseCommandLine(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
  using Setter = std::function<bool(const std::string&)>;
  // A flag whose value is any text but the empty one.
  const auto text = [](std::string& field) -> Setter {
    return [&field](const std::string& v) {
      field = v;
      return !v.empty();
    };
  };
  // Flags that take a value; the value follows as the next argument or after "=".
  const std::map<std::string, Setter> valued = {
      {"--frames",
       [&](const std::string& v) { return ParseNumber(v, o.frames.emplace()) && *o.frames >= 0; }},
      {"--seconds",
       [&](const std::string& v) {
         // Infinity would pass the test against 0, so finiteness is asked for separately.
         return ParseNumber(v, o.seconds.emplace()) && std::isfinite(*o.seconds) && *o.seconds >= 0;
       }},
      {"--fixed-dt",
       [&](const std::string& v) {
         // Below a tenth of a millisecond a run would take forever to get anywhere; above a second every
         // frame is clipped to the maximum frame delta anyway.
         return ParseNumber(v, o.fixedDt.emplace()) && *o.fixedDt >= 1e-4f && *o.fixedDt <= 1.f;
       }},
      {"--levels", [&](const std::string& v) { return ParseNumber(v, o.levels.emplace()) && *o.levels > 0; }},
      {"--screenshot", text(o.screenshotFile)},
      {"--screenshot-frame",
       [&](const std::string& v) { return ParseNumber(v, o.screenshotFrame) && o.screenshotFrame >= 0; }},
      {"--data-dir", text(o.dataDir)},
      {"--screen", [&](const std::string& v) { return ParseScreen(v, o); }},
      {"--seed", [&](const std::string& v) { return ParseNumber(v, o.seed.emplace()); }},
      {"--log-file", text(o.logFile)},
      {"--scene",
       [&](const std::string& v) {
         o.scene = v;
         // Emptiness is tested first because front() needs at least one character.
         return !v.empty() && v.front() != '/' && v.find("..") == std::string::npos;
       }},
      {"--save-replay", text(o.saveReplay)},
      {"--replay", text(o.replay)},
      {"--export-replay", text(o.exportReplay)},
      {"--play-sound",
       [&](const std::string& v) {
         o.playSound = v;
         return !v.empty() && v.find('/') == std::string::npos && v.find("..") == std::string::npos;
       }},
      {"--country",
       [&](const std::string& v) {
         o.country = v;
         return v.size() == 2;
       }},
      {"--ad-fill",
       [&](const std::string& v) {
         return ParseNumber(v, o.adFill.emplace()) && *o.adFill >= 0.f && *o.adFill <= 1.f;
       }},
      {"--analytics-status", text(o.analyticsStatus)},
  };
  const std::map<std::string, bool*> switches = {
      {"--headless", &o.headless}, {"--render", &o.render},
      {"--dev", &o.dev},           {"--consent-applies", &o.consentApplies},
      {"--offline", &o.offline},
  };

  // Starts at index 0, so the caller has to leave the program's name out of the list.
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::string value;
    bool hasValue = false;
    // Splits at the first "=" only, so "--data-dir=a=b" gives the value "a=b".
    if (const auto eq = flag.find('='); eq != std::string::npos && flag.rfind("--", 0) == 0) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
      hasValue = true;
    }
    // Handled apart from the tables because its value is optional and comes only after "=". In
    // "--autoplay idle" the mode becomes win, and idle is then refused as an unknown flag.
    if (flag == "--autoplay") {
      o.autoplay = hasValue ? value : "win";
      if (o.autoplay != "win" && o.autoplay != "idle" && o.autoplay != "block") {
        error = "--autoplay: unknown mode \"" + o.autoplay + "\" (win, idle or block)";
        return false;
      }
      continue;
    }
    if (auto s = switches.find(flag); s != switches.end()) {
      if (hasValue) {
        error = flag + " takes no value";
        return false;
      }
      *s->second = true;
      continue;
    }
    auto v = valued.find(flag);
    if (v == valued.end()) {
      error = "unknown flag \"" + args[i] + "\"";
      return false;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) {
        error = flag + " needs a value";
        return false;
      }
      // Moves the loop's own index on, so that the value is not read as a flag in the next pass.
      // It is taken whatever it looks like, leading dashes included.
      value = args[++i];
    }
    if (!v->second(value)) {
      error = flag + ": bad value \"" + value + "\"";
      return false;
    }
  }
  if (o.frames && o.seconds) {
    error = "--frames and --seconds cannot be combined";
    return false;
  }
  // The setter of --screenshot-frame refuses negative numbers, so a negative one here was in the
  // options before parsing.
  if (!o.screenshotFile.empty() && o.screenshotFrame < 0) o.screenshotFrame = 0;
  return true;
}
