#include "vorn/net/request_url.h"

#include <utility>

#include "url/canonical_url.h"

namespace vorn::net {
namespace {

using url::UrlComponents;

std::string TextOf(const url::CanonicalUrl& url, auto UrlComponents::* component) {
  return std::string((url.Components().*component).In(url.Spec()));
}

}  // namespace

RequestUrl::RequestUrl(std::string_view text) : url_(std::make_unique<url::CanonicalUrl>(text)) {}

RequestUrl::RequestUrl(const RequestUrl& other)
    : url_(std::make_unique<url::CanonicalUrl>(*other.url_)) {}

RequestUrl::RequestUrl(RequestUrl&& other) noexcept = default;

RequestUrl& RequestUrl::operator=(RequestUrl other) noexcept {
  url_ = std::move(other.url_);
  return *this;
}

RequestUrl::~RequestUrl() = default;

std::string RequestUrl::GetSpec() const { return url_->Spec(); }

std::string RequestUrl::GetScheme() const { return TextOf(*url_, &UrlComponents::scheme); }

std::string RequestUrl::GetHost() const { return TextOf(*url_, &UrlComponents::host); }

std::string RequestUrl::GetPath() const { return TextOf(*url_, &UrlComponents::path); }

std::string RequestUrl::GetQuery() const { return TextOf(*url_, &UrlComponents::query); }

std::string RequestUrl::GetFragment() const { return TextOf(*url_, &UrlComponents::ref); }

int32_t RequestUrl::GetEffectivePort() const { return url_->EffectivePort(); }

}  // namespace vorn::net
