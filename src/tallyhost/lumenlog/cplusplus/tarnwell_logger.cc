/*
 * Turns a pending event into the LogEvent message and hands it to the store. The overload of Log
 * that takes bytes stamps a new event and passes it to the other overload, so both go through
 * ToLogEvent.
 */
#include "lumenlog/cplusplus/tarnwell_logger.h"

#include <utility>

#include "absl/time/time.h"
#include "experiments/framework/extensions/tandemix/proto/device_experiment_ids.pb.h"
#include "tessel/util/status/status.h"

namespace lumenlog {
namespace {

// Takes the pending event by value, so that its strings can be moved into the message.
std::unique_ptr<LogEvent> ToLogEvent(PendingLogEvent pending) {
  auto event = std::make_unique<LogEvent>();
  event->set_event_time_ms(pending.event_time_ms);
  event->set_source_extension(std::move(pending.source_extension));
  for (std::string& token : pending.experiment_tokens) {
    event->mutable_experiment_ids()->add_encrypted_blob(std::move(token));
  }
  // Without this test an event without ids would still carry an experiment_ids message with an
  // empty blob.
  if (!pending.extra_experiment_ids.empty()) {
    experiments::tandemix::DeviceExperimentIds ids;
    for (int64_t id : pending.extra_experiment_ids) ids.add_always(static_cast<int32_t>(id));
    event->mutable_experiment_ids()->set_clear_blob(ids.SerializeAsString());
  }
  for (int64_t code : pending.test_codes) event->add_test_code(static_cast<int32_t>(code));
  return event;
}

}  // namespace

std::unique_ptr<PendingLogEvent> TarnwellLogger::NewLogEvent() {
  auto event = std::make_unique<PendingLogEvent>();
  event->event_time_ms = absl::ToUnixMillis(clock_->TimeNow());
  return event;
}

absl::Status TarnwellLogger::Log(std::unique_ptr<PendingLogEvent> event) {
  if (event == nullptr) return util::InvalidArgumentError("Log event is null");
  return store_->AddLogEvent(ToLogEvent(std::move(*event)));
}

absl::Status TarnwellLogger::Log(const std::string& source_extension) {
  // NewLogEvent and Log are virtual, so a subclass that overrides either one changes this overload
  // too.
  std::unique_ptr<PendingLogEvent> event = NewLogEvent();
  event->source_extension = source_extension;
  return Log(std::move(event));
}

}  // namespace lumenlog
