#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "url/value_ptr.h"

namespace url {

// Where one component lies in a URL text, in bytes. A component may be absent ("http://h/" has no
// query), which is not the same as empty ("http://h/?" has one).
struct ComponentRange {
  int32_t begin = 0;
  int32_t length = -1;

  static constexpr ComponentRange Between(size_t begin, size_t end) {
    return {static_cast<int32_t>(begin), static_cast<int32_t>(end - begin)};
  }

  constexpr bool IsValid() const { return length != -1; }
  constexpr bool IsNonEmpty() const { return length > 0; }
  constexpr int32_t end() const { return begin + length; }

  // The component's bytes in the text that the range was made for; empty when it is absent.
  constexpr std::string_view In(std::string_view text) const {
    return IsNonEmpty() ? text.substr(begin, length) : std::string_view();
  }

  // The same for callers that tell an absent component from an empty one.
  constexpr std::optional<std::string_view> OptionalIn(std::string_view text) const {
    return IsValid() ? std::optional(In(text)) : std::nullopt;
  }

  friend constexpr bool operator==(ComponentRange, ComponentRange) = default;
};

// The ranges of one URL text. Delimiters, such as the "?" before the query, belong to no range.
struct UrlComponents {
  ComponentRange scheme;
  ComponentRange username;
  ComponentRange password;
  ComponentRange host;
  ComponentRange port;
  ComponentRange path;
  ComponentRange query;
  ComponentRange ref;

  // The URL nested in a "filesystem" URL. Its ranges refer to the same text.
  ValuePtr<UrlComponents> inner;

  // Where the URL ends. The delimiter after a final scheme, user name or password counts.
  int32_t EndPosition() const;

  // Moves the ranges that are present by `offset` bytes. The inner record stays as it is.
  void Shift(int32_t offset);
};

}  // namespace url
