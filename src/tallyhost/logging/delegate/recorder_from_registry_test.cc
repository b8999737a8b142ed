/*
 * Runs the creation against a fake registry and a factory that accepts a single log source, and
 * compares both the outcome and the exact log lines. The log shows which source was tried and why
 * it was passed over.
 */
#include "logging/delegate/recorder_from_registry.h"

#include "gmock/gmock.h"
#include "logging/recorder_testing.h"

namespace sablewick::logging::delegate {
namespace {

// Answers each read with the same value or error, whatever the location.
struct FakeRegistry : RegistryUtil {
  explicit FakeRegistry(absl::StatusOr<uint32_t> value) : value(std::move(value)) {}
  absl::StatusOr<uint32_t> ReadDword(const RegistryValueLocation&) override { return value; }

  absl::StatusOr<uint32_t> value;
};

// Refusing everything but 1 lets a case choose, by its numbers alone, which source succeeds.
absl::StatusOr<std::unique_ptr<MetricsRecorder>> AcceptOnlyOne(int32_t log_source,
                                                               SablewickClientInfo) {
  if (log_source != 1) return absl::InvalidArgumentError("refused");
  return CreateDefaultRecorder();
}

TEST(CreateRecorderFromRegistry, TriesTheRegistryAndThenTheFallback) {
  // In order: the registry works and the fallback 2 is never tried; the registry's 0xFFFFFFFF is
  // refused as -1 and the fallback 1 works; the registry fails and 2 is refused; the registry
  // fails and there is no fallback.
  const struct {
    absl::StatusOr<uint32_t> value;
    std::optional<int32_t> fallback;
    bool created;
    std::vector<std::string> lines;
  } kCases[] = {
      {1u,
       2,
       true,
       {"I Log source value read from registry: 1",
        "I Successfully initialized recorder using log source value read from registry: 1"}},
      {0xFFFFFFFF,
       1,
       true,
       {"I Log source value read from registry: -1",
        "E Unable to initialize recorder with log source value read from registry: "
        "INVALID_ARGUMENT: refused",
        "I Using fallback log source: 1",
        "I Successfully initialized recorder using fallback log source value: 1"}},
      {absl::NotFoundError("no key"),
       2,
       false,
       {"E Unable to read log source value from registry: NOT_FOUND: no key",
        "I Using fallback log source: 2",
        "E Unable to initialize recorder with fallback log source: INVALID_ARGUMENT: refused",
        "E Unable to initialize SablewickRecorder from registry."}},
      {absl::NotFoundError("no key"),
       std::nullopt,
       false,
       {"E Unable to read log source value from registry: NOT_FOUND: no key",
        "E No fallback log source provided.",
        "E Unable to initialize SablewickRecorder from registry."}},
  };
  // Copies the case, because its lines are changed below.
  for (auto [value, fallback, created, lines] : kCases) {
    LogLines log;
    FakeRegistry registry(value);
    const auto recorder = CreateRecorderFromRegistry(fallback, registry, AcceptOnlyOne);
    EXPECT_EQ(recorder != nullptr, created);
    // Every case begins with this line, so the table leaves it out.
    lines.insert(lines.begin(), "I Creating SablewickRecorder from registry");
    EXPECT_EQ(log.Take(), lines);
  }
}

}  // namespace
}  // namespace sablewick::logging::delegate
