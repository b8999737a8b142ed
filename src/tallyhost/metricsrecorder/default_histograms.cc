/*
 * Builds the built-in histogram definitions on the first call and returns the same map from then
 * on. The map is never destroyed, so the reference stays valid even during exit.
 */
#include "metricsrecorder/default_histograms.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "absl/base/no_destructor.h"
#include "lumen/games/sablewick/logging/event_codes.pb.h"

namespace lumen::games::metricsrecorder {
namespace {

BucketHistogram FrameTimeHistogram() {
  struct Stretch {
    int64_t end;
    int64_t step;
  };
  constexpr Stretch kStretches[] = {{34, 1}, {50, 2}, {150, 4}, {1000, 50}, {2000, 1000}};

  std::vector<int64_t> bounds = {0};
  // Each stretch is a whole number of steps long, such as 16 / 2 = 8 from 34 to 50, so the bounds
  // meet every `end` exactly. No open bucket follows: frame times from 2000 up count in the last
  // one.
  for (const auto [end, step] : kStretches) {
    while (bounds.back() < end) bounds.push_back(bounds.back() + step);
  }
  return BucketHistogram(std::move(bounds));
}

HistogramDefinitions MakeDefaultHistograms() {
  // The minimum step outweighs the logarithmic spacing throughout, which gives 49 buckets of width
  // 2 from 2 to 100.
  const BucketHistogram cpu_usage(/*bucket_count=*/49, /*minimum_step=*/2, /*first_bound=*/2,
                                  /*maximum=*/100);
  const BucketHistogram network_rate(/*bucket_count=*/50, /*minimum_step=*/1000,
                                     /*first_bound=*/1000, /*maximum=*/150000);
  return {
      {sablewick::logging::EMULATOR_MAIN_PROCESS_CPU_USAGE, cpu_usage},
      {sablewick::logging::EMULATOR_NETWORK_TX_RATE, network_rate},
      {sablewick::logging::EMULATOR_NETWORK_RX_RATE, network_rate},
      {sablewick::logging::EMULATOR_FRAME_TIME, FrameTimeHistogram()},
  };
}

}  // namespace

const HistogramDefinitions& DefaultHistograms() {
  static const absl::NoDestructor<HistogramDefinitions> kDefinitions(MakeDefaultHistograms());
  return *kDefinitions;
}

}  // namespace lumen::games::metricsrecorder
