#pragma once

#include <memory>
#include <vector>

#include "platform/sdk/SdkSettings.h"
#include "platform/sdk/StoreReviewSdk.h"

namespace platform {

// The desktop's review flow: the request completes after a delay; the launch puts up a small prompt that the
// player dismisses (or that closes by itself in unattended runs). Errors of either step can be forced by the
// settings.
class DesktopStoreReview final : public StoreReviewSdk {
 public:
  explicit DesktopStoreReview(const SdkSettings& settings) : _settings(settings) {}

  std::shared_ptr<ReviewOperation> RequestReviewFlow() override;
  std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) override;
  void Tick(float unscaledDelta);

  // The prompt a view draws while a launch is in progress; its buttons call Dismiss.
  bool promptVisible() const { return static_cast<bool>(_launch); }
  void Dismiss(bool rated);
  std::int32_t promptCount() const { return _promptCount; }

 private:
  SdkSettings _settings;
  struct Pending {
    float timer = 0.f;
    std::shared_ptr<ReviewOperation> operation;
    ReviewErrorCode error = ReviewErrorCode::NoError;
  };
  std::vector<Pending> _requests;
  std::shared_ptr<ReviewOperation> _launch;
  float _promptTime = 0.f;
  std::int64_t _nextId = 1;
  std::int32_t _promptCount = 0;
};

}  // namespace platform
