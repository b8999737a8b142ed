#include "crash_report/upload_url.h"

#include <windows.h>

#include "mini_vitreon/base/logging.h"
#include "mini_vitreon/base/parse_size.h"
#include "mini_vitreon/base/utf_conversion.h"

namespace crash_reporter {
namespace {

constexpr std::string_view kDigits = "0123456789";

bool ConsistsOf(std::string_view text, std::string_view alphabet) {
  return !text.empty() && text.find_first_not_of(alphabet) == text.npos;
}

bool IsPort(std::string_view text) {
  size_t port = 0;
  return ConsistsOf(text, kDigits) && base::ParseSize(text, &port) && port >= 1 && port <= 65535;
}

// A name, an IPv4 address or a bracketed IPv6 address. None has a character that ends a URL's host.
bool IsHost(std::string_view text) {
  if (text.starts_with('[') && text.ends_with(']')) {
    return ConsistsOf(text.substr(1, text.size() - 2), "0123456789abcdefABCDEF:.");
  }
  return ConsistsOf(text, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._");
}

bool IsHostWithOptionalPort(std::string_view text) {
  const size_t colon = text.rfind(':');
  return IsHost(text) ||
         (colon != text.npos && IsHost(text.substr(0, colon)) && IsPort(text.substr(colon + 1)));
}

// The C runtime's copy of the environment would miss what the host has set through Windows.
std::string EnvironmentVariable(const wchar_t* name) {
  std::wstring value;
  DWORD size = 0;
  while ((size = GetEnvironmentVariableW(name, value.data(), value.size())) > value.size()) {
    value.resize(size);
  }
  value.resize(size);
  return base::ConvertWideToUtf8(value);
}

}  // namespace

std::string UploadUrlForHost(std::string_view host) {
  if (IsHostWithOptionalPort(host)) return "https://" + std::string(host) + "/cr/report";
  LOG_ERROR() << "FAULTWARDEN_UPLOAD_HOST is not host or host:port, reports stay on disk";
  return {};
}

std::string UploadUrl() {
  const std::string host = EnvironmentVariable(L"FAULTWARDEN_UPLOAD_HOST");
  return UploadUrlForHost(host.empty() ? FAULTWARDEN_UPLOAD_HOST : host);
}

}  // namespace crash_reporter
