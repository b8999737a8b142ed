#pragma once

#include "metricsrecorder/bucket_histogram.h"

namespace lumen::games::metricsrecorder {

// The built-in histograms: the emulator's CPU usage, network rates and frame time. Thread-safe.
const HistogramDefinitions& DefaultHistograms();

}  // namespace lumen::games::metricsrecorder
