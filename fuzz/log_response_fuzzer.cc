// Answers an upload with a status, header lines and a body, through the real HTTP client adapter.
// The input is the status in decimal, the header lines, an empty line and the body.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "absl/log/check.h"
#include "absl/strings/numbers.h"
#include "absl/strings/str_split.h"
#include "clock/fake_clock.h"
#include "lumenlog/cplusplus/portable_tarnwell_uploader.h"
#include "lumenlog/cplusplus/store/in_memory_log_store.h"
#include "lumenlog/cplusplus/tarnwell_logger.h"
#include "lumenlog/cplusplus/vorn_http_client.h"
#include "vorn/testing/fake_network_manager.h"

namespace lumenlog {
namespace {

using ::vorn::net::FakeNetworkManager;

struct Answer {
  uint32_t status = 0;
  std::vector<std::string> header_lines;
  std::string body;
};

Answer ReadAnswer(std::string_view input) {
  const std::pair<std::string_view, std::string_view> parts =
      absl::StrSplit(input, absl::MaxSplits("\n\n", 1));
  Answer answer = {200, absl::StrSplit(parts.first, '\n'), std::string(parts.second)};
  if (uint32_t status;
      !answer.header_lines.empty() && absl::SimpleAtoi(answer.header_lines.front(), &status)) {
    answer.status = status;
    answer.header_lines.erase(answer.header_lines.begin());
  }
  return answer;
}

// Starting the workers anew for each input would take most of the time.
struct Rig {
  vorn::net::RequestResult Respond(const FakeNetworkManager::Exchange& exchange) const {
    exchange.header_lines = answer.header_lines;
    exchange.response_body = answer.body;
    return vorn::net::RequestResult::Http(answer.status);
  }

  Answer answer;
  brisant::FakeClock clock;
  std::unique_ptr<PortableTarnwellUploader> uploader = PortableTarnwellUploader::Create(
      std::make_unique<VornHttpClient>(
          FakeNetworkManager::Create([this](const auto& exchange) { return Respond(exchange); })),
      [] { return std::string(); }, "https://localhost/log", &clock);
};

void Fuzz(std::string_view input) {
  static Rig rig;
  rig.answer = ReadAnswer(input);
  InMemoryLogStore store({});
  CHECK_OK(TarnwellLogger(&store).Log("batch"));

  rig.uploader->ResetNotBefore();
  const absl::Status status = rig.uploader->Upload(&store);
  // A closed gate puts the requested time, however remote, into words.
  rig.uploader->CheckNotBefore().IgnoreError();

  CHECK_EQ(status.ok(), rig.answer.status == 200);
  CHECK_EQ(*store.GetNextBatch() == nullptr, status.ok() || rig.answer.status == 400);
}

}  // namespace
}  // namespace lumenlog

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumenlog::Fuzz({reinterpret_cast<const char*>(data), size});
  return 0;
}
