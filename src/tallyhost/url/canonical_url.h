#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "url/url_components.h"
#include "url/value_ptr.h"

namespace url {

// A URL in canonical form. Copies are deep, and one value may be read from several threads.
//
//   const CanonicalUrl url("HTTP://Host:80/a/../b?q");
//   url.Spec();                            // "http://host/b?q"
//   url.Components().host.In(url.Spec());  // "host"
class CanonicalUrl {
 public:
  // Accepts any bytes and takes time linear in their number. Text that is no URL gives an invalid
  // value, whose spec holds as much as could be written, with the offending characters escaped.
  explicit CanonicalUrl(std::string_view text);
  CanonicalUrl(const char* text, size_t length) : CanonicalUrl(std::string_view(text, length)) {}

  bool IsValid() const { return is_valid_; }
  const std::string& Spec() const { return spec_; }

  // Ranges into Spec(), also when the URL is invalid.
  const UrlComponents& Components() const { return components_; }

  // The URL nested in a valid "filesystem" URL, owned by this one; null for every other URL.
  const CanonicalUrl* InnerUrl() const { return inner_url_.get(); }

  // The port that the URL names, or else the default port of its scheme. Returns -1 when there is
  // neither and -2 when the port text is no port. Works on invalid URLs too.
  int32_t EffectivePort() const;

 private:
  // Takes a valid URL that is canonical already.
  CanonicalUrl(std::string_view spec, UrlComponents components);

  std::string spec_;
  bool is_valid_ = false;
  UrlComponents components_;
  ValuePtr<CanonicalUrl> inner_url_;
};

}  // namespace url
