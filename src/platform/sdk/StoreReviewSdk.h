#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class ReviewErrorCode { NoError, StoreNotFound, ErrorRequestingFlow, ErrorLaunchingFlow };
const char* ToString(ReviewErrorCode code);
// The code of this name; none for an empty name, ErrorRequestingFlow for an unknown one.
ReviewErrorCode ReviewErrorCodeFromName(const std::string& name);

// Ticket for a review flow, handed from the request to the launch.
struct ReviewInfo {
  std::int64_t id = 0;
};

// An asynchronous store-review operation: poll isDone(); then error() and, for a request, result().
class ReviewOperation {
 public:
  bool isDone() const { return _done; }
  ReviewErrorCode error() const { return _error; }
  const ReviewInfo& result() const { return _result; }

  void Complete(ReviewErrorCode error, ReviewInfo result = {}) {
    _error = error;
    _result = result;
    _done = true;
  }

 private:
  bool _done = false;
  ReviewErrorCode _error = ReviewErrorCode::NoError;
  ReviewInfo _result;
};

// The store's in-app review API: request a flow, then launch it.
class StoreReviewSdk {
 public:
  virtual ~StoreReviewSdk() = default;
  virtual std::shared_ptr<ReviewOperation> RequestReviewFlow() = 0;
  virtual std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

}  // namespace platform
