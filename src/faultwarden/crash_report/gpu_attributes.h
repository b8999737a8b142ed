#pragma once

#include <string_view>

#include "crash_report/annotations.h"

struct IDXGIAdapter;

namespace crash_reporter {

// "gpu_glintflow_desc" with the host's `description` of its renderer, and the "gpu_..." facts of
// the first DXGI adapter whose name occurs in it, if there is one.
Annotations GetGpuAttributes(std::string_view description);

// The facts of `adapter` if its name occurs in `description`, and nothing otherwise.
Annotations DescribeAdapter(IDXGIAdapter& adapter, std::string_view description);

}  // namespace crash_reporter
