// Prints and rebuilds a failure that carries arbitrary bytes under each kind of payload URL.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "absl/log/check.h"
#include "absl/strings/cord.h"
#include "tessel/util/status/annotate.h"
#include "tessel/util/status/payload_keys.h"
#include "tessel/util/status/status.h"
#include "tessel/util/status/status_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::string_view kUrls[] = {util::kErrorSpaceUrl, util::kMessageSetUrl,
                                        util::kStackTraceKey, "host/quarrow.rpc.Status"};
  // The cord copies the input once, and the statuses of all four rounds take their payload from
  // it. An empty input gives an empty payload, which is still attached.
  const absl::Cord payload(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const std::string_view url : kUrls) {
    // A fresh status each round keeps the payloads apart, so a failed check concerns a single URL.
    absl::Status status = util::InternalError("m");
    status.SetPayload(url, payload);
    // Only the start is compared, since what follows may depend on the payload.
    CHECK(util::FullStatusText(status).starts_with("INTERNAL: m"));
    CHECK_EQ(util::Annotate(status, "t").message(), "m; t");
  }
  return 0;
}
