#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "absl/base/call_once.h"
#include "absl/base/thread_annotations.h"
#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "absl/functional/any_invocable.h"
#include "absl/functional/function_ref.h"
#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "absl/synchronization/mutex.h"
#include "absl/time/time.h"
#include "clock/clock_interface.h"
#include "clock/steady_clock.h"
#include "logging/recorder_options.h"
#include "logging/recorder_types.h"
#include "metricsrecorder/export_options.h"
#include "metricsrecorder/session_id_generator.h"
#include "wireless/torvik/lumen/lumenlog/proto/clientanalytics.pb.h"

namespace sablewick::logging {

using ::wireless_torvik_lumen_lumenlog::SablewickClientInfo;

// The product's telemetry recorder. It keeps a queue and a transport for the process and for each
// account, and a thread that exports the queues every 60 seconds.
//
// Thread-safe. Recording never waits for an export. SetTransport and SetOAuthToken do, and so do
// the operations that run an export of their own on the calling thread: StartNewSession,
// SetExperimentToken, ClearExperimentToken, RemoveAccount and Shutdown.
//
// The source is divided by duty among the files sablewick_recorder*.cc.
class SablewickRecorder final : public MetricsRecorder {
 public:
  // The queue factory may be called from several threads at once. Neither returns null.
  using QueueFactory = absl::AnyInvocable<std::unique_ptr<MetricsQueue>()>;
  using TransportFactory = absl::AnyInvocable<std::unique_ptr<TransportInterface>()>;

  static constexpr absl::Duration kExportPeriod = absl::Seconds(60);

  // Returns a recorder that uploads to the log-collection service, or prints where that transport
  // cannot be created. Fails with INVALID_ARGUMENT for a log source that is not the product's.
  static absl::StatusOr<std::unique_ptr<MetricsRecorder>> Create(int32_t log_source,
                                                                 SablewickClientInfo client_info);

  // The clocks must outlive the recorder.
  SablewickRecorder(std::unique_ptr<RecordManager> record_manager, QueueFactory queue_factory,
                    TransportFactory transport_factory, absl::Clock* clock,
                    brisant::SteadyClock* steady_clock);

  // Later queues have the built-in histograms, and accounts get the debug transport.
  SablewickRecorder(std::unique_ptr<RecordManager> record_manager,
                    std::unique_ptr<MetricsQueue> queue,
                    std::unique_ptr<TransportInterface> transport, absl::Clock* clock,
                    brisant::SteadyClock* steady_clock);

  // Calls Shutdown.
  ~SablewickRecorder() override;

  // Records what is still queued or unfinished, and the shutdown itself. The first call then stops
  // the export thread and runs the final export. The recorder stays usable.
  void Shutdown() override;

  void SetTransport(std::unique_ptr<TransportInterface> transport) override;

  // A merge replaces static_flags and live_games_state as a whole, and so every field that our
  // schema does not know, also inside the messages that it merges into. Where the merged message
  // sets a known field, at any depth, no unknown copy of that field remains.
  void StartNewSession(std::unique_ptr<SessionInvariants> invariants, bool export_first) override;
  SessionInvariants GetSessionInvariants() override;
  void MergeSessionInvariants(const SessionInvariants& invariants) override;
  GlobalState GetGlobalState() override;
  void MergeGlobalState(const GlobalState& state) override;

  using MetricsRecorder::AddDurationEvent;
  using MetricsRecorder::AddDurationEventForAccount;
  using MetricsRecorder::AddInstantEvent;
  using MetricsRecorder::AddInstantEventWithDescriptor;
  using MetricsRecorder::AddInstantEventWithMetric;
  using MetricsRecorder::IncrementHistogramMetric;
  using MetricsRecorder::IncrementSummarizedMetric;
  using MetricsRecorder::MergeSummarizedMetric;

  void AddInstantEvent(int64_t code, BorrowedDetails details) override;
  void AddInstantEventWithDescriptor(int64_t code, int64_t descriptor,
                                     BorrowedDetails details) override;
  void AddInstantEventWithMetric(int64_t code, int64_t metric, BorrowedDetails details) override;
  void IncrementHistogramMetric(int64_t code, int64_t value, BorrowedDetails details) override;
  void IncrementSummarizedMetric(int64_t code, int64_t value, BorrowedDetails details) override;
  absl::Status MergeSummarizedMetric(int64_t code, StatisticsProto statistics,
                                     const RecordDetails* details) override;
  // Merges the statistics that `details` carries. The rest of `details` selects the summary.
  bool MergeSummarizedMetric(int64_t code, RecordDetails details);
  void IncrementHighFrequencyEvent(int64_t code, int64_t step) override;
  void IncrementHighFrequencyDescriptorEvent(int64_t code, int64_t descriptor,
                                             const RecordDetails* details, int64_t step) override;

  int64_t StartDurationEvent(int64_t code) override;
  // If the code has a histogram, the length in microseconds goes there instead of into a record.
  bool EndDurationEvent(int64_t id) override;
  bool CancelDurationEvent(int64_t id) override;
  // Refuses a negative duration.
  void AddDurationEvent(int64_t code, absl::Duration duration,
                        const RecordDetails* details) override;

  int32_t AddAccount() override;
  // The account's transport stays, with its token.
  bool RemoveAccount(int32_t account) override;
  bool SetAccessTokenForAccount(int32_t account, std::string_view token) override;
  // Sets the primary transport's access token, if it takes one.
  void SetOAuthToken(std::string_view token);

  bool AddInstantEventForAccount(int64_t code, const RecordDetails* details,
                                 int32_t account) override;
  bool IncrementHistogramMetricForAccount(int64_t code, int64_t value, const RecordDetails* details,
                                          int32_t account) override;
  bool IncrementSummarizedMetricForAccount(int64_t code, int64_t value,
                                           const RecordDetails* details, int32_t account) override;
  absl::Status MergeSummarizedMetricForAccount(int64_t code, StatisticsProto statistics,
                                               const RecordDetails* details,
                                               int32_t account) override;
  bool MergeSummarizedMetricForAccount(int64_t code, RecordDetails details,
                                       int32_t account) override;
  bool IncrementHighFrequencyEventForAccount(int64_t code, int64_t step, int32_t account) override;
  bool IncrementHighFrequencyDescriptorEventForAccount(int64_t code, int64_t descriptor,
                                                       const RecordDetails* details, int64_t step,
                                                       int32_t account) override;
  // The event ends even if there is no such account.
  bool EndDurationEventForAccount(int64_t id, int32_t account) override;
  bool AddDurationEventForAccount(int64_t code, absl::Duration duration,
                                  const RecordDetails* details, int32_t account) override;

  // When these two change the token, what is queued first leaves under the old one.
  void SetExperimentToken(std::string_view token) override;
  void ClearExperimentToken();
  void SetMuffinetCookie(std::string_view cookie) override;
  void AddTestCode(int64_t code);

  // Whether no queue holds anything to export.
  bool IsEmpty();

  // Always empty: the recorder keeps no text of its batches.
  std::string GetLastBatchDebugString() { return ""; }

 private:
  // Told how many records of an event code a batch has left out.
  using RateLimitCallback = absl::FunctionRef<void(int64_t code, int64_t dropped_count)>;

  struct Timestamp {
    absl::Time wall;
    brisant::SteadyTime steady;
    absl::Duration since_session_start;
  };

  // Copies of what an export needs, so that it does not hold state_mu_ while it works.
  struct ExportState {
    RecorderSession session;
    GlobalState global_state;
    metricsrecorder::ExportOptions options;
  };

  void ExportLoop();
  void StopOnce();
  void ReportRemainingEvents(int64_t report_code);
  void ReportUnfinishedDurationEvents(int64_t report_code);

  std::unique_ptr<RecorderSession> NewSession();

  Timestamp Now();
  // Returns the first of `count` consecutive numbers.
  int64_t TakeSequenceNumbers(int64_t count);
  // Returns an event that starts now and has no length yet.
  ElapsedEvent NewElapsedEvent(int64_t code, int64_t first_sequence_number, int64_t count);

  // The bodies that the primary and the account operations share. The caller holds the mutex of
  // `queue`. A counter is given `now`, read before that mutex, so that other threads do not wait
  // for the clock.
  void AppendInstantEvent(MetricsQueue& queue, InstantEvent&& event);
  void AddToCounter(MetricsQueue& queue, int64_t code, std::optional<int64_t> descriptor,
                    const RecordDetails* details, int64_t step, brisant::SteadyTime now);
  void AppendWholeDuration(MetricsQueue& queue, int64_t code, absl::Duration duration,
                           const RecordDetails* details);
  static void AppendEndedDuration(MetricsQueue& queue, DurationEvent event);

  // Takes the event out of those in progress and stamps its end.
  std::optional<DurationEvent> StopDurationEvent(int64_t id);
  // Moves the statistics out of `details`, or logs what they lack.
  static std::optional<StatisticsProto> TakeStatistics(RecordDetails& details);

  // If there is no such account, logs that `action` failed for `subject` and returns null.
  MetricsQueue* FindAccountQueue(int32_t account, std::string_view action, int64_t subject,
                                 std::string_view reason = "Account not found.")
      ABSL_EXCLUSIVE_LOCKS_REQUIRED(account_queue_mu_);
  TransportInterface* FindAccountTransport(int32_t account)
      ABSL_EXCLUSIVE_LOCKS_REQUIRED(account_transport_mu_);

  void ChangeExperimentToken(std::optional<std::string> token);

  // A final export goes out whatever the server has asked for, and is retried without a token.
  void Export(bool final) ABSL_EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void ExportWithoutThrowing(bool final) ABSL_EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void ExportPrimaryQueue(bool final) ABSL_EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void ExportAccountQueues(bool final) ABSL_EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void ExportAccountQueue(int32_t account, std::unique_ptr<MetricsQueue> queue,
                          TransportInterface* transport, bool final, RateLimitCallback on_dropped)
      ABSL_EXCLUSIVE_LOCKS_REQUIRED(mu_);
  absl::Status ExportQueue(std::unique_ptr<MetricsQueue> queue, TransportInterface* transport,
                           bool final, RateLimitCallback on_dropped)
      ABSL_EXCLUSIVE_LOCKS_REQUIRED(mu_);
  absl::Status RetryWithoutToken(TransportInterface* transport, const ExportState& state);
  ExportState CopyExportState();

  // Locks nest in this order: mu_, duration_mu_, one of queue_mu_ and account_queue_mu_,
  // state_mu_. account_transport_mu_ comes after mu_ and is held with no other. Only these two are
  // ever held across a call to a transport.

  absl::once_flag shutdown_once_;
  std::thread export_thread_;

  // Held for the whole of every export.
  absl::Mutex mu_ ABSL_ACQUIRED_BEFORE(duration_mu_, account_transport_mu_);
  bool shutdown_requested_ ABSL_GUARDED_BY(mu_) = false;

  const RecorderOptions recorder_options_;

  QueueFactory queue_factory_;
  absl::Mutex queue_mu_ ABSL_ACQUIRED_BEFORE(state_mu_);
  std::unique_ptr<MetricsQueue> queue_ ABSL_GUARDED_BY(queue_mu_) ABSL_PT_GUARDED_BY(queue_mu_);

  TransportFactory transport_factory_;
  std::unique_ptr<TransportInterface> transport_ ABSL_GUARDED_BY(mu_);

  absl::Clock* const clock_;
  brisant::SteadyClock* const steady_clock_;
  const BatchingOptions batching_options_;
  const std::unique_ptr<metricsrecorder::SessionIdGenerator> session_id_generator_;

  absl::Mutex state_mu_;
  std::unique_ptr<RecorderSession> session_ ABSL_GUARDED_BY(state_mu_);
  // The steady start of `session_`, changed with it, for the recording calls to read without the
  // mutex.
  std::atomic<brisant::SteadyTime> session_start_steady_time_;
  GlobalState global_state_ ABSL_GUARDED_BY(state_mu_);
  std::optional<std::string> experiment_token_ ABSL_GUARDED_BY(state_mu_);
  std::optional<std::string> muffinet_cookie_ ABSL_GUARDED_BY(state_mu_);
  absl::flat_hash_set<int64_t> test_codes_ ABSL_GUARDED_BY(state_mu_);

  // Shared by all queues. A queue's events take their numbers while its mutex is held, which keeps
  // them in the order of their numbers; the counter needs no lock of its own.
  std::atomic<int64_t> next_sequence_number_ = 1;

  absl::Mutex duration_mu_ ABSL_ACQUIRED_BEFORE(queue_mu_, account_queue_mu_);
  int64_t next_duration_event_id_ ABSL_GUARDED_BY(duration_mu_) = 0;
  absl::flat_hash_map<int64_t, DurationEvent> in_progress_duration_events_
      ABSL_GUARDED_BY(duration_mu_);

  absl::Mutex account_queue_mu_ ABSL_ACQUIRED_BEFORE(state_mu_);
  absl::flat_hash_map<int32_t, std::unique_ptr<MetricsQueue>> account_queues_
      ABSL_GUARDED_BY(account_queue_mu_);
  int32_t next_account_id_ ABSL_GUARDED_BY(account_queue_mu_) = 0;

  // No entry is ever removed, so a transport may be used after the mutex is released.
  absl::Mutex account_transport_mu_;
  absl::flat_hash_map<int32_t, std::unique_ptr<TransportInterface>> account_transports_
      ABSL_GUARDED_BY(account_transport_mu_);
};

// Returns a recorder that prints its batches to standard output.
std::unique_ptr<MetricsRecorder> CreateDefaultRecorder();

}  // namespace sablewick::logging
