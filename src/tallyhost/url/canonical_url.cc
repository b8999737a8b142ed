/*
 * Canonicalizes text straight into the object's own string and, for a valid URL with another
 * nested in it, builds a second object from that part without parsing it again.
 */
#include "url/canonical_url.h"

#include <utility>

#include "url/canon_output.h"
#include "url/canon_url.h"
#include "url/port.h"
#include "url/scheme_registry.h"

namespace url {

CanonicalUrl::CanonicalUrl(std::string_view text) {
  StdStringCanonOutput output(spec_);
  is_valid_ = CanonicalizeUrl(text, /*trim_path_url_end=*/true, output, components_);
  output.Complete();
  if (!is_valid_ || !components_.inner) return;

  UrlComponents inner = *components_.inner;
  const auto extent = ComponentRange::Between(inner.scheme.begin, inner.EndPosition());
  inner.Shift(-extent.begin);
  inner_url_ = ValuePtr(CanonicalUrl(extent.In(spec_), std::move(inner)));
}

CanonicalUrl::CanonicalUrl(std::string_view spec, UrlComponents components)
    : spec_(spec), is_valid_(true), components_(std::move(components)) {}

int32_t CanonicalUrl::EffectivePort() const {
  const int32_t port = ReadPortNumber(components_.port.In(spec_));
  return port != kNoPort ? port : DefaultPortOfScheme(components_.scheme.In(spec_));
}

}  // namespace url
