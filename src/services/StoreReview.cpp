/*
 * Asks the store for a review in two waits: first for a review request, then for the launch, which
 * needs the request's result. Errors are logged here and not passed on to the caller. Nothing here
 * remembers earlier requests; SystemService keeps that flag in its save data.
 */
#include "services/StoreReview.h"

#include "platform/core/Log.h"
#include "platform/sdk/Sdk.h"

namespace Vorlan {

using platform::Log;

platform::Routine StoreReview::CoRequestReview() {
  co_yield CoReviewFlow();
}

platform::Routine StoreReview::CoRequestReview(std::function<void()> onComplete) {
  co_yield CoReviewFlow();
  // Runs after a failed flow too, because CoReviewFlow logs its errors and returns normally.
  if (onComplete) onComplete();
}

void StoreReview::RequestReview(platform::Component& owner, std::function<void()> onComplete) {
  owner.StartCoroutine(CoRequestReview(std::move(onComplete)));
}

platform::Routine StoreReview::CoReviewFlow() {
  platform::StoreReviewSdk& review = platform::Sdk::review();
  const auto request = review.RequestReviewFlow();
  while (!request->isDone()) co_yield nullptr;
  Log::Info("CoAndroiReview: RequestReviewFlow()");
  if (request->error() != platform::ReviewErrorCode::NoError) {
    Log::Error(std::string("RequestReviewFlow Error: ") + platform::ToString(request->error()));
    // Ends this inner routine only; the CoRequestReview that waits on it carries on.
    co_return;
  }
  const auto launch = review.LaunchReviewFlow(request->result());
  Log::Info("CoAndroidReview: LauncheReviewFlow()");
  while (!launch->isDone()) co_yield nullptr;
  if (launch->error() != platform::ReviewErrorCode::NoError) {
    Log::Error(std::string("LaunchReviewFlow Error: ") + platform::ToString(launch->error()));
  }
  Log::Info(std::string("CoAndroidReview end : ") + platform::ToString(launch->error()));
}

}  // namespace Vorlan
