#pragma once

#include <string_view>

namespace crash_reporter {

// Has the C runtime's standard error append to a file in the product's directory, also where the
// stream had no descriptor, as in a windowed program. Both names are UTF-8. A name that leaves the
// directory or names a device is refused. On failure the stream stays as it was.
bool RedirectStderr(std::string_view product, std::string_view file_name);

}  // namespace crash_reporter
