/*
 * Simulates a store's in-app review in two steps, each handed to the caller as a shared operation
 * to poll. A request waits in a list until Tick has counted down its delay, then completes with a
 * ticket or a forced error. A launch needs a ticket and stays open until Dismiss completes it,
 * called from outside or by Tick once the automatic closing time is reached.
 */
#include "platform/sdk/DesktopStoreReview.h"

#include "platform/core/Log.h"
#include "platform/sdk/LocalEventLog.h"

namespace platform {

const char* ToString(ReviewErrorCode code) {
  switch (code) {
    case ReviewErrorCode::StoreNotFound:
      return "StoreNotFound";
    case ReviewErrorCode::ErrorRequestingFlow:
      return "ErrorRequestingFlow";
    case ReviewErrorCode::ErrorLaunchingFlow:
      return "ErrorLaunchingFlow";
    case ReviewErrorCode::NoError:
      break;
  }
  return "NoError";
}

ReviewErrorCode ReviewErrorCodeFromName(const std::string& name) {
  // Matching goes through ToString, so names are spelled in one place; a new code must be added to
  // this list as well.
  for (auto code : {ReviewErrorCode::NoError, ReviewErrorCode::StoreNotFound,
                    ReviewErrorCode::ErrorRequestingFlow, ReviewErrorCode::ErrorLaunchingFlow}) {
    if (name == ToString(code)) return code;
  }
  return name.empty() ? ReviewErrorCode::NoError : ReviewErrorCode::ErrorRequestingFlow;
}

std::shared_ptr<ReviewOperation> DesktopStoreReview::RequestReviewFlow() {
  auto operation = std::make_shared<ReviewOperation>();
  // The delay is counted in Tick: 0.25 with steps of 0.1 completes on the third. Even a zero delay
  // waits for the next Tick.
  _requests.push_back(
      {_settings.reviewDelay, operation, ReviewErrorCodeFromName(_settings.reviewRequestError)});
  return operation;
}

std::shared_ptr<ReviewOperation> DesktopStoreReview::LaunchReviewFlow(const ReviewInfo& info) {
  auto operation = std::make_shared<ReviewOperation>();
  const ReviewErrorCode forced = _settings.reviewLaunchError.empty()
                                     ? ReviewErrorCode::NoError
                                     : ReviewErrorCodeFromName(_settings.reviewLaunchError);
  // Id 0 marks a failed request. Only one prompt can be open, so a second launch fails at once and
  // leaves the first untouched.
  if (info.id == 0 || forced != ReviewErrorCode::NoError || _launch) {
    operation->Complete(forced != ReviewErrorCode::NoError ? forced : ReviewErrorCode::ErrorLaunchingFlow);
    return operation;
  }
  _launch = operation;
  _promptTime = 0.f;
  ++_promptCount;
  Log::Info("store review: prompt shown");
  return operation;
}

void DesktopStoreReview::Dismiss(bool rated) {
  if (!_launch) return;
  nlohmann::ordered_json fields;
  fields["parameters"] = {{"rated", rated}};
  LocalEventLog::Append("store_review", "prompt", fields);
  // Emptied before completing, so promptVisible is already false when the operation reports done.
  auto launch = std::move(_launch);
  _launch.reset();
  launch->Complete(ReviewErrorCode::NoError);
}

void DesktopStoreReview::Tick(float unscaledDelta) {
  for (auto it = _requests.begin(); it != _requests.end();) {
    it->timer -= unscaledDelta;
    if (it->timer <= 0.f) {
      // Ids start at 1 and only successful requests use one up, which keeps 0 free to mean "no
      // ticket".
      it->operation->Complete(it->error, ReviewInfo{it->error == ReviewErrorCode::NoError ? _nextId++ : 0});
      it = _requests.erase(it);
    } else {
      ++it;
    }
  }
  if (_launch) {
    _promptTime += unscaledDelta;
    // An autoClose of 0 closes the prompt on the first Tick after the launch.
    if (_settings.autoClose >= 0.f && _promptTime >= _settings.autoClose) Dismiss(false);
  }
}

}  // namespace platform
