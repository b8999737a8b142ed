/*
 * Keeps one table of the standard schemes with their default ports and answers questions about a
 * scheme from it. The table is constant, so lookups share no changing state.
 */
#include "url/scheme_registry.h"

#include <algorithm>
#include <iterator>

#include "absl/strings/match.h"
#include "url/port.h"

namespace url {
namespace {

struct StandardScheme {
  std::string_view name;
  int32_t default_port = kNoPort;
};

constexpr StandardScheme kStandardSchemes[] = {
    {"http", 80},       {"https", 443},  {kFileScheme},     {"ftp", 21},
    {"gopher", 70},     {"ws", 80},      {"wss", 443},      {kFileSystemScheme},
    {"quic-transport"}, {"http-so", 80}, {"https-so", 443},
};

}  // namespace

bool IsStandardScheme(std::string_view scheme) {
  return std::ranges::any_of(kStandardSchemes, [scheme](const StandardScheme& standard) {
    return absl::EqualsIgnoreCase(scheme, standard.name);
  });
}

int32_t DefaultPortOfScheme(std::string_view scheme) {
  // This comparison is exact, unlike the others here: "HTTP" would not be found and would yield
  // kNoPort.
  const auto* found = std::ranges::find(kStandardSchemes, scheme, &StandardScheme::name);
  return found == std::end(kStandardSchemes) ? kNoPort : found->default_port;
}

UrlKind KindOfScheme(std::string_view scheme) {
  // The file and filesystem schemes are in the standard table too, so they must be tested before
  // it, or they would come out as kStandard.
  if (absl::EqualsIgnoreCase(scheme, kFileScheme)) return UrlKind::kFile;
  if (absl::EqualsIgnoreCase(scheme, kFileSystemScheme)) return UrlKind::kFileSystem;
  if (absl::EqualsIgnoreCase(scheme, kMailtoScheme)) return UrlKind::kMailto;
  return IsStandardScheme(scheme) ? UrlKind::kStandard : UrlKind::kPath;
}

}  // namespace url
