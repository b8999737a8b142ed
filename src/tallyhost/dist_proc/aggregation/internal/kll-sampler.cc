/*
 * Keeps one candidate out of a stream of weighted values and hands it to the owner's level each
 * time the gathered weight reaches capacity().
 */
#include "dist_proc/aggregation/internal/kll-sampler.h"

#include "dist_proc/aggregation/internal/kll-quantile.h"
#include "tessel/util/status/status_macros.h"

namespace dist_proc::aggregation::internal {

absl::Status KLLSampler::Add(int64_t value) { return AddWithWeight(value, 1); }

absl::Status KLLSampler::AddWithWeight(int64_t value, uint64_t weight) {
  while (weight > 0) {
    const uint64_t taken = std::min(weight, capacity() - weight_);
    weight -= taken;
    weight_ += taken;
    // The new value wins with a chance of taken / weight_: 2 joining 6 wins 2 times in 8, and the
    // first after a flush is certain to.
    if (owner_.Uniform(weight_) < taken) sampled_item_ = value;
    if (weight_ == capacity()) {
      RETURN_IF_ERROR(Flush());
    }
  }
  return absl::OkStatus();
}

absl::Status KLLSampler::Flush() {
  // Cleared first, so the sampler starts a new round even if AddToLevel fails.
  weight_ = 0;
  return owner_.AddToLevel(log_capacity_, sampled_item_);
}

}  // namespace dist_proc::aggregation::internal
