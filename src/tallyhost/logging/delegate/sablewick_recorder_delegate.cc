// The exports of tallyhost.dll. Their contracts are in tallyhost.h.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "absl/base/internal/raw_logging.h"
#include "absl/log/log.h"
#include "absl/strings/str_format.h"
#include "absl/time/time.h"
#include "logging/delegate/arguments.h"
#include "logging/delegate/recorder_accessor.h"
#include "logging/delegate/registry_util.h"
#include "logging/sablewick_recorder.h"

// Defined before the include so that the header sees it; the definitions below carry no export
// mark of their own.
#define TALLYHOST_API __declspec(dllexport)
#include "tallyhost.h"

// The exports are global, and use the recorder's names throughout.
using namespace ::sablewick::logging;
using namespace ::sablewick::logging::delegate;

namespace {

// The result of a failure, where 0 is a valid id or size.
constexpr int kFailed = -1;

// Initialized at compile time, so it is ready before any dynamic initializer runs. GetRegistryUtil
// is only stored here, and is called if a fallback recorder has to be made.
constinit RecorderAccessor accessor(GetRegistryUtil);

// The accessor makes no other kind, and overwrite_recorder must be given no other.
SablewickRecorder& GetRecorder() { return static_cast<SablewickRecorder&>(accessor.GetRecorder()); }

// Runs the body of an export. If that throws, the result is `failure`.
template <typename Body, typename Result = std::invoke_result_t<Body>>
Result Guarded(Body body, int failure = 0,
               std::source_location where = std::source_location::current()) {
  // Memory may have run out, and raw logging needs none.
  try {
    // An exception must not leave an export, since the callers on the other side of the C
    // interface cannot be expected to handle it.
    return body();
  } catch (const std::exception& exception) {
    // `where` is a default argument, so it is evaluated at the call and names the export, not
    // Guarded.
    ABSL_RAW_LOG(ERROR, "Exception in %s: %s", where.function_name(), exception.what());
  } catch (...) {
    ABSL_RAW_LOG(ERROR, "Exception in %s", where.function_name());
  }
  // For a void body the cast just discards the value. A bool body must keep the default of 0,
  // because kFailed would convert to true.
  return static_cast<Result>(failure);
}

// The details of a call to the primary destination, which goes ahead without them if they are
// malformed. Lives as a temporary in the argument list.
//
// Package details are passed serialized: a recording that folds into an entry then builds no
// message, which would take several allocations.
class Details {
 public:
  // A null name gives details with an empty name, which is not the same as passing no details.
  explicit Details(const char* package_name)
      : serialized_(SerializePackageNameDetails(package_name)) {}
  Details(const char* package_name, const char* version_string, int32_t version_code)
      : serialized_(SerializePackageDetails(package_name, version_string, version_code)) {}
  // Parses in place and drops the message on failure, so that no half-read details are recorded.
  // Null with size 0 is not malformed: it gives an empty message, not absent details.
  Details(const void* data, int32_t size) : message_(std::in_place) {
    if (!Parse(data, size, *message_)) message_.reset();
  }

  // The result points into this object, so it is valid only as long as the object is. A temporary
  // in the argument list lasts until the recorder's method returns, which is why a Details should
  // not be replaced by a stored BorrowedDetails.
  operator BorrowedDetails() const {
    if (serialized_) return BorrowedDetails::Serialized({serialized_->data(), serialized_->size()});
    return message_ ? &*message_ : nullptr;
  }

 private:
  // At most one of them; neither for malformed details.
  std::optional<SerializedDetails> serialized_;
  std::optional<RecordDetails> message_;
};

// Runs `operation` on the parsed message, or fails without touching the recorder.
template <typename Message, typename Operation>
bool WithParsed(const void* data, int32_t size, Operation operation,
                std::source_location where = std::source_location::current()) {
  // The message is built inside the guarded body, so running out of memory while parsing also ends
  // in false. The caller's `where` is handed on, as the default would name this function instead.
  return Guarded(
      [&] {
        Message message;
        return ParseOrLog(data, size, message) && operation(message);
      },
      false, where);
}

// The size protocol of the two getters.
int64_t CopyOut(const google::protobuf::Message& message, void* buffer, int64_t size,
                std::string_view copying_line, const absl::FormatSpec<int64_t>& null_buffer_line) {
  // Also caches the sizes that SerializeWithCachedSizesToArray relies on, so the message must not
  // change between the two calls.
  const int64_t required = message.ByteSizeLong();
  if (buffer == nullptr) {
    LOG(INFO) << absl::StrFormat(null_buffer_line, required);
  } else if (size < required) {
    // A negative size ends up here too, since the required size is never below 0.
    LOG(INFO) << "Insufficient buffer size of " << size << ", required buffer of size " << required;
  } else {
    LOG(INFO) << copying_line;
    message.SerializeWithCachedSizesToArray(static_cast<uint8_t*>(buffer));
  }
  // Returned in all three cases, so a caller can ask for the size first and copy afterwards. For a
  // message of 12 bytes, a null buffer and a size of 8 both give 12 with nothing written; a size
  // of 12 gives 12 and a full copy. With a buffer, a result above `size` means that nothing was
  // copied.
  return required;
}

}  // namespace

// False covers a recorder that already exists, unreadable client info, a refused log source and an
// exception; the log tells them apart.
bool initialize_recorder(int32_t log_source, const void* client_info, int32_t size) {
  return Guarded([&] { return accessor.Initialize(log_source, client_info, size); });
}

// The pointer must have been a SablewickRecorder* when it became a void*. A pointer to the base
// class would be cast back as the wrong type. After null, the next export that needs a recorder
// creates the fallback.
bool overwrite_recorder(void* recorder) {
  accessor.Overwrite(static_cast<SablewickRecorder*>(recorder));
  return true;
}

// Like every export that goes through GetRecorder, this first creates the fallback if there is no
// recorder. The accessor keeps its pointer, so later calls reach the same recorder after its
// shutdown.
void shutdown_recorder() {
  Guarded([] { GetRecorder().Shutdown(); });
}

void start_new_session() {
  Guarded([] { GetRecorder().StartNewSession(nullptr, /*export_first=*/true); });
}

// Starts a session even if the invariants are malformed, then with null just as start_new_session
// does. False therefore means that the invariants were not used, not that the old session goes on.
bool start_new_session_overwrite_invariants(const void* invariants, int32_t size) {
  return Guarded([&] {
    // On the heap because the recorder takes ownership of it.
    auto message = std::make_unique<SessionInvariants>();
    const bool parsed = ParseOrLog(invariants, size, *message);
    GetRecorder().StartNewSession(parsed ? std::move(message) : nullptr, /*export_first=*/true);
    return parsed;
  });
}

// Unlike starting a session, this does nothing at all with malformed invariants.
bool merge_session_invariants(const void* invariants, int32_t size) {
  return WithParsed<SessionInvariants>(invariants, size, [](const SessionInvariants& parsed) {
    GetRecorder().MergeSessionInvariants(parsed);
    return true;
  });
}

bool merge_global_state(const void* state, int32_t size) {
  return WithParsed<GlobalState>(state, size, [](const GlobalState& parsed) {
    GetRecorder().MergeGlobalState(parsed);
    return true;
  });
}

// An empty message has size 0, so an exception is reported as kFailed instead.
int64_t get_session_invariants(void* buffer, int64_t size) {
  return Guarded(
      [&] {
        return CopyOut(GetRecorder().GetSessionInvariants(), buffer, size,
                       "Copying invariant buffer",
                       "Buffer cannot be null, required buffer of size %d");
      },
      kFailed);
}

// The state may grow between a call that asks for the size and the one that copies, so the second
// result has to be compared with the buffer's size again.
int64_t get_global_state(void* buffer, int64_t size) {
  return Guarded(
      [&] {
        return CopyOut(GetRecorder().GetGlobalState(), buffer, size, "Copying global state buffer",
                       "Global state buffer has a size of %d, but the buffer itself is null");
      },
      kFailed);
}

void get_last_batch_debug_string(char* buffer, int32_t size) {
  Guarded([&] {
    const std::string text = GetRecorder().GetLastBatchDebugString();
    // Copies at most size - 1 characters and ends the text after the last one copied: with a size
    // of 4, "abcdef" becomes "abc". A size of 1 leaves room for the terminator alone, and a null
    // buffer or a size below 1 writes nothing.
    if (buffer != nullptr && size > 0) buffer[text.copy(buffer, size - 1)] = '\0';
  });
}

// Null is passed on as the empty text, since a string cannot be built from a null pointer.
void set_muffinet_cookie(const char* cookie) {
  Guarded([&] { GetRecorder().SetMuffinetCookie(OrEmpty(cookie)); });
}

// The length is explicit, so the token may contain zero bytes and needs no terminator.
void set_experiment_token(const char* token, int32_t length) {
  Guarded([&] {
    // Checked before the conversion to an unsigned length, where -1 would become the largest
    // possible size. Null with length 0 passes and sets an empty token. A rejected call leaves the
    // recorder as it was.
    if (length < 0 || (token == nullptr && length > 0)) {
      LOG(ERROR) << "Unable to read an experiment token of length " << length;
      return;
    }
    GetRecorder().SetExperimentToken(std::string_view(token, length));
  });
}

void clear_experiment_token() {
  Guarded([] { GetRecorder().ClearExperimentToken(); });
}

void add_test_code(int64_t code) {
  Guarded([&] { GetRecorder().AddTestCode(code); });
}

void set_oauth_token(const char* token) {
  Guarded([&] { GetRecorder().SetOAuthToken(OrEmpty(token)); });
}

// Null stands for no details, which makes a different key from details with an empty package name.
void add_instant_event(int64_t code) {
  Guarded([&] { GetRecorder().AddInstantEvent(code, nullptr); });
}

// Malformed details cost only the details: the event is still recorded, and Parse logs nothing.
void add_instant_event_with_serialized_details(int64_t code, const void* details, int32_t size) {
  Guarded([&] { GetRecorder().AddInstantEvent(code, Details(details, size)); });
}

void add_instant_event_with_package_name(int64_t code, const char* package_name) {
  Guarded([&] { GetRecorder().AddInstantEvent(code, Details(package_name)); });
}

// The texts are copied into the serialized bytes before the recorder is called, and a null one
// counts as empty.
void add_instant_event_with_package_details(int64_t code, const char* package_name,
                                            const char* version_string, int32_t version_code) {
  Guarded([&] {
    GetRecorder().AddInstantEvent(code, Details(package_name, version_string, version_code));
  });
}

void add_instant_event_with_descriptor(int64_t code, int64_t descriptor) {
  Guarded([&] { GetRecorder().AddInstantEventWithDescriptor(code, descriptor, nullptr); });
}

// The descriptor is recorded even if the details are dropped as malformed.
void add_instant_event_with_descriptor_and_serialized_details(int64_t code, int64_t descriptor,
                                                              const void* details, int32_t size) {
  Guarded([&] {
    GetRecorder().AddInstantEventWithDescriptor(code, descriptor, Details(details, size));
  });
}

void add_instant_event_with_descriptor_and_package_name(int64_t code, int64_t descriptor,
                                                        const char* package_name) {
  Guarded([&] {
    GetRecorder().AddInstantEventWithDescriptor(code, descriptor, Details(package_name));
  });
}

void add_instant_event_with_descriptor_and_package_details(int64_t code, int64_t descriptor,
                                                           const char* package_name,
                                                           const char* version_string,
                                                           int32_t version_code) {
  Guarded([&] {
    GetRecorder().AddInstantEventWithDescriptor(
        code, descriptor, Details(package_name, version_string, version_code));
  });
}

void add_instant_event_with_metric(int64_t code, int64_t metric) {
  Guarded([&] { GetRecorder().AddInstantEventWithMetric(code, metric, nullptr); });
}

// Treats malformed details as add_instant_event_with_serialized_details does, keeping the code and
// the metric.
void add_instant_event_with_metric_and_serialized_details(int64_t code, int64_t metric,
                                                          const void* details, int32_t size) {
  Guarded([&] { GetRecorder().AddInstantEventWithMetric(code, metric, Details(details, size)); });
}

void add_instant_event_with_metric_and_package_name(int64_t code, int64_t metric,
                                                    const char* package_name) {
  Guarded([&] { GetRecorder().AddInstantEventWithMetric(code, metric, Details(package_name)); });
}

void add_instant_event_with_metric_and_package_details(int64_t code, int64_t metric,
                                                       const char* package_name,
                                                       const char* version_string,
                                                       int32_t version_code) {
  Guarded([&] {
    GetRecorder().AddInstantEventWithMetric(code, metric,
                                            Details(package_name, version_string, version_code));
  });
}

void increment_high_frequency_event(int64_t code) {
  Guarded([&] { GetRecorder().IncrementHighFrequencyEvent(code, /*step=*/1); });
}

// The step is handed on unchecked, so any limit on it is up to the recorder.
void increment_high_frequency_event_step(int64_t code, int64_t step) {
  Guarded([&] { GetRecorder().IncrementHighFrequencyEvent(code, step); });
}

// Passes no details; among the exports for descriptor counts, only the one for accounts accepts
// them.
void increment_high_frequency_descriptor_event(int64_t code, int64_t descriptor) {
  Guarded([&] {
    GetRecorder().IncrementHighFrequencyDescriptorEvent(code, descriptor, nullptr, /*step=*/1);
  });
}

void increment_high_frequency_descriptor_event_step(int64_t code, int64_t descriptor,
                                                    int64_t step) {
  Guarded([&] {
    GetRecorder().IncrementHighFrequencyDescriptorEvent(code, descriptor, nullptr, step);
  });
}

void increment_histogram_metric(int64_t code, int64_t value) {
  Guarded([&] { GetRecorder().IncrementHistogramMetric(code, value, nullptr); });
}

// The value is counted even if the details are malformed, but then under the key without details.
void increment_histogram_metric_with_serialized_details(int64_t code, int64_t value,
                                                        const void* details, int32_t size) {
  Guarded([&] { GetRecorder().IncrementHistogramMetric(code, value, Details(details, size)); });
}

void increment_histogram_metric_with_package_name(int64_t code, int64_t value,
                                                  const char* package_name) {
  Guarded([&] { GetRecorder().IncrementHistogramMetric(code, value, Details(package_name)); });
}

void increment_histogram_metric_with_package_details(int64_t code, int64_t value,
                                                     const char* package_name,
                                                     const char* version_string,
                                                     int32_t version_code) {
  Guarded([&] {
    GetRecorder().IncrementHistogramMetric(code, value,
                                           Details(package_name, version_string, version_code));
  });
}

void increment_summarized_metric(int64_t code, int64_t value) {
  Guarded([&] { GetRecorder().IncrementSummarizedMetric(code, value, nullptr); });
}

// Nothing reports malformed details here, while merge_summarized_metric returns false for them.
void increment_summarized_metric_with_serialized_details(int64_t code, int64_t value,
                                                         const void* details, int32_t size) {
  Guarded([&] { GetRecorder().IncrementSummarizedMetric(code, value, Details(details, size)); });
}

// The details are themselves what is merged, so there is nothing to go ahead with if they are
// malformed. The parsed message is local to this call and can be moved into the recorder.
bool merge_summarized_metric(int64_t code, const void* details, int32_t size) {
  return WithParsed<RecordDetails>(details, size, [&](RecordDetails& parsed) {
    return GetRecorder().MergeSummarizedMetric(code, std::move(parsed));
  });
}

// The id is needed to end or cancel the event. As 0 can be a valid id, a caller has to test for
// -1.
int64_t start_duration_event(int64_t code) {
  return Guarded([&] { return GetRecorder().StartDurationEvent(code); }, kFailed);
}

// False may come from the recorder or from an exception. An id of -1 from a failed start is not
// filtered out here but reaches the recorder.
bool end_duration_event(int64_t id) {
  return Guarded([&] { return GetRecorder().EndDurationEvent(id); });
}

bool cancel_duration_event(int64_t id) {
  return Guarded([&] { return GetRecorder().CancelDurationEvent(id); });
}

// Any int64_t count of milliseconds fits in an absl::Duration, so the conversion cannot overflow;
// 1500 becomes 1.5 seconds. Negative values are passed on too.
void add_duration_event(int64_t code, int64_t milliseconds) {
  Guarded([&] { GetRecorder().AddDurationEvent(code, absl::Milliseconds(milliseconds)); });
}

// Returns the account to pass to the exports below, or -1, since 0 can be a valid one.
int32_t add_account() {
  return Guarded([] { return GetRecorder().AddAccount(); }, kFailed);
}

bool remove_account(int32_t account) {
  return Guarded([&] { return GetRecorder().RemoveAccount(account); });
}

// A null token is set as the empty one, not rejected.
bool set_access_token_for_account(int32_t account, const char* token) {
  return Guarded([&] { return GetRecorder().SetAccessTokenForAccount(account, OrEmpty(token)); });
}

// Stricter than the exports for the primary destination: malformed details are logged and the
// event is not recorded. A caller without details passes null and 0, and the recorder then gets an
// empty message, never null.
bool add_instant_event_for_account(int32_t account, int64_t code, const void* details,
                                   int32_t size) {
  return WithParsed<RecordDetails>(details, size, [&](const RecordDetails& parsed) {
    return GetRecorder().AddInstantEventForAccount(code, &parsed, account);
  });
}

// Takes no details, so there is nothing to parse and the result is the recorder's own, or false
// after an exception.
bool increment_high_frequency_event_for_account(int32_t account, int64_t code, int64_t step) {
  return Guarded(
      [&] { return GetRecorder().IncrementHighFrequencyEventForAccount(code, step, account); });
}

// The account comes first here but last in the recorder's method, with the details before the
// step. Swapped integers would still compile, so check the order when changing a call.
bool increment_high_frequency_descriptor_event_for_account(int32_t account, int64_t code,
                                                           int64_t descriptor, int64_t step,
                                                           const void* details, int32_t size) {
  return WithParsed<RecordDetails>(details, size, [&](const RecordDetails& parsed) {
    return GetRecorder().IncrementHighFrequencyDescriptorEventForAccount(code, descriptor, &parsed,
                                                                         step, account);
  });
}

bool increment_histogram_metric_for_account(int32_t account, int64_t code, int64_t value,
                                            const void* details, int32_t size) {
  return WithParsed<RecordDetails>(details, size, [&](const RecordDetails& parsed) {
    return GetRecorder().IncrementHistogramMetricForAccount(code, value, &parsed, account);
  });
}

// `parsed` lives only until the operation returns, so the pointer is lent for this one call.
bool increment_summarized_metric_for_account(int32_t account, int64_t code, int64_t value,
                                             const void* details, int32_t size) {
  return WithParsed<RecordDetails>(details, size, [&](const RecordDetails& parsed) {
    return GetRecorder().IncrementSummarizedMetricForAccount(code, value, &parsed, account);
  });
}

// Moves the message as merge_summarized_metric does, which is why the operation takes it by
// non-const reference.
bool merge_summarized_metric_for_account(int32_t account, int64_t code, const void* details,
                                         int32_t size) {
  return WithParsed<RecordDetails>(details, size, [&](RecordDetails& parsed) {
    return GetRecorder().MergeSummarizedMetricForAccount(code, std::move(parsed), account);
  });
}

// Reports whether the recorder accepted the event, which add_duration_event cannot do.
bool add_duration_event_for_account(int32_t account, int64_t code, int64_t milliseconds) {
  return Guarded([&] {
    return GetRecorder().AddDurationEventForAccount(code, absl::Milliseconds(milliseconds),
                                                    account);
  });
}
