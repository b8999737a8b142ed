#pragma once

#include <string>
#include <string_view>

namespace crash_reporter {

// The address that reports are posted to at `host`, which is "host" or "host:port". For any other
// value it logs an error and returns the empty string.
std::string UploadUrlForHost(std::string_view host);

// The same for the environment variable FAULTWARDEN_UPLOAD_HOST or, if that is unset or empty, for
// the build's setting of that name.
std::string UploadUrl();

}  // namespace crash_reporter
