/*
 * Answers dependency checks after a configured delay and writes events and user properties to the
 * local event log. A check waits in _checks until Tick has run its timer down, then receives the
 * status named in the settings. Logging does not wait for a check.
 */
#include "platform/sdk/DesktopAnalytics.h"

#include <stdexcept>

#include "platform/sdk/LocalEventLog.h"

namespace platform {

namespace {
// ToString returns these exact spellings; the reverse lookup ignores case, so "unavailablemissing"
// matches too.
constexpr std::pair<DependencyStatus, const char*> kStatusNames[] = {
    {DependencyStatus::Available, "Available"},
    {DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
    {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
    {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
    {DependencyStatus::UnavailablePermission, "UnavailablePermission"},
    {DependencyStatus::UnavailableUpdateRequired, "UnavailableUpdaterequired"},
    {DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
    {DependencyStatus::UnavailableOther, "UnavailableOther"},
};

// Folds only the letters A to Z, so the result doesn't depend on the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}
}  // namespace

const char* ToString(DependencyStatus status) {
  for (const auto& [s, name] : kStatusNames) {
    if (s == status) return name;
  }
  return "UnavailableOther";
}

DependencyStatus DependencyStatusFromName(std::string_view name) {
  for (const auto& [s, n] : kStatusNames) {
    if (EqualsIgnoringCase(name, n)) return s;
  }
  return DependencyStatus::UnavailableOther;
}

void DesktopAnalytics::CheckAndFixDependenciesAsync(DependencyContinuation continuation) {
  // Thrown before anything is queued, so the continuation of a check that could not start is never
  // called.
  if (EqualsIgnoringCase(_settings.analyticsStatus, "error")) {
    throw std::runtime_error("analytics: the dependency check could not be started");
  }
  _checks.push_back({_settings.analyticsDelay, std::move(continuation)});
}

void DesktopAnalytics::Tick(float unscaledDelta) {
  // Finished checks are collected here and called after the loop: a continuation may start another
  // check, and that push_back could invalidate the iterator.
  std::vector<DependencyContinuation> due;
  for (auto it = _checks.begin(); it != _checks.end();) {
    it->timer -= unscaledDelta;
    if (it->timer <= 0.f) {
      due.push_back(std::move(it->continuation));
      it = _checks.erase(it);
    } else {
      ++it;
    }
  }
  const DependencyStatus status = DependencyStatusFromName(_settings.analyticsStatus);
  for (auto& continuation : due) {
    // Calling an empty std::function would throw, so a check without a continuation just ends.
    if (continuation) continuation(status);
  }
}

void DesktopAnalytics::LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) {
  nlohmann::ordered_json fields;
  // Made an object from the start, so an event without parameters logs {} and not null.
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const auto& p : parameters) {
    // The visitor receives the type actually held, so an integer 3 stays a JSON integer. A
    // repeated name keeps its last value.
    std::visit([&](const auto& v) { values[p.name] = v; }, p.value);
  }
  fields["parameters"] = std::move(values);
  LocalEventLog::Append("event", name, fields);
}

void DesktopAnalytics::SetUserProperty(std::string_view name, std::string_view value) {
  nlohmann::ordered_json fields;
  fields["value"] = value;
  LocalEventLog::Append("user_property", name, fields);
}

}  // namespace platform
