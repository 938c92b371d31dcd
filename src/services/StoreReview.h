#pragma once

#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace Vorlan {

// The once-only request for a store review, through the store's in-app review flow.
class StoreReview {
 public:
  static platform::Routine CoRequestReview();
  static platform::Routine CoRequestReview(std::function<void()> onComplete);
  static void RequestReview(platform::Component& owner, std::function<void()> onComplete);

 private:
  static platform::Routine CoReviewFlow();
};

}  // namespace Vorlan
