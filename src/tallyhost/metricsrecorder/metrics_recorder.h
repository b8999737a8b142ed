#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "absl/status/status.h"
#include "absl/time/time.h"
#include "lumen/games/metricsrecorder/statistics.pb.h"
#include "metricsrecorder/borrowed_details.h"
#include "metricsrecorder/recorder_session.h"
#include "metricsrecorder/transport_interface.h"

namespace lumen::games::metricsrecorder {

// Records events and metrics, each identified by an event code and optionally described by a
// details message of type D, and exports them in batches.
//
// Every operation may be called from any thread at any time. `details` may be null for none, which
// is not the same as an empty message. Details and texts are only borrowed for the call: the
// recorder copies what it keeps. The operations of the primary destination that fold or queue
// details also take them serialized, as BorrowedDetails.
template <typename D>
class MetricsRecorder {
 public:
  virtual ~MetricsRecorder() = default;

  // Replaces and destroys the primary transport.
  virtual void SetTransport(std::unique_ptr<TransportInterface> transport) = 0;

  // Null `invariants` carry the current ones over. With `export_first`, what is queued leaves under
  // the old session.
  virtual void StartNewSession(std::unique_ptr<SessionInvariants> invariants,
                               bool export_first) = 0;
  virtual SessionInvariants GetSessionInvariants() = 0;
  virtual void MergeSessionInvariants(const SessionInvariants& invariants) = 0;
  virtual GlobalState GetGlobalState() = 0;
  virtual void MergeGlobalState(const GlobalState& state) = 0;

  // Each instant event becomes a record of its own.
  virtual void AddInstantEvent(int64_t code) { AddInstantEvent(code, nullptr); }
  virtual void AddInstantEvent(int64_t code, BorrowedDetails<D> details) = 0;
  virtual void AddInstantEventWithDescriptor(int64_t code, int64_t descriptor) {
    AddInstantEventWithDescriptor(code, descriptor, nullptr);
  }
  virtual void AddInstantEventWithDescriptor(int64_t code, int64_t descriptor,
                                             BorrowedDetails<D> details) = 0;
  virtual void AddInstantEventWithMetric(int64_t code, int64_t metric) {
    AddInstantEventWithMetric(code, metric, nullptr);
  }
  virtual void AddInstantEventWithMetric(int64_t code, int64_t metric,
                                         BorrowedDetails<D> details) = 0;

  // Between two exports, metrics and counters with the same code, descriptor and details fold into
  // one record.
  virtual void IncrementHistogramMetric(int64_t code, int64_t value) {
    IncrementHistogramMetric(code, value, nullptr);
  }
  virtual void IncrementHistogramMetric(int64_t code, int64_t value,
                                        BorrowedDetails<D> details) = 0;
  virtual void IncrementSummarizedMetric(int64_t code, int64_t value) {
    IncrementSummarizedMetric(code, value, nullptr);
  }
  virtual void IncrementSummarizedMetric(int64_t code, int64_t value,
                                         BorrowedDetails<D> details) = 0;
  virtual absl::Status MergeSummarizedMetric(int64_t code, StatisticsProto statistics) {
    return MergeSummarizedMetric(code, std::move(statistics), nullptr);
  }
  virtual absl::Status MergeSummarizedMetric(int64_t code, StatisticsProto statistics,
                                             const D* details) = 0;
  virtual void IncrementHighFrequencyEvent(int64_t code, int64_t step) = 0;
  virtual void IncrementHighFrequencyDescriptorEvent(int64_t code, int64_t descriptor,
                                                     const D* details, int64_t step) = 0;

  // Returns the id with which to end or cancel the event. Those two return whether it was in
  // progress.
  virtual int64_t StartDurationEvent(int64_t code) = 0;
  virtual bool EndDurationEvent(int64_t id) = 0;
  virtual bool CancelDurationEvent(int64_t id) = 0;
  virtual void AddDurationEvent(int64_t code, absl::Duration duration, const D* details) = 0;
  virtual void AddDurationEvent(int64_t code, absl::Duration duration) {
    AddDurationEvent(code, duration, nullptr);
  }

  // Stops the periodic export and exports what is left.
  virtual void Shutdown() = 0;

  // These record into an account's queue, and fail when there is no such account.
  virtual bool AddInstantEventForAccount(int64_t code, const D* details, int32_t account) = 0;
  virtual bool IncrementHistogramMetricForAccount(int64_t code, int64_t value, const D* details,
                                                  int32_t account) = 0;
  virtual bool IncrementSummarizedMetricForAccount(int64_t code, int64_t value, const D* details,
                                                   int32_t account) = 0;
  virtual absl::Status MergeSummarizedMetricForAccount(int64_t code, StatisticsProto statistics,
                                                       const D* details, int32_t account) = 0;
  virtual bool IncrementHighFrequencyEventForAccount(int64_t code, int64_t step,
                                                     int32_t account) = 0;
  virtual bool IncrementHighFrequencyDescriptorEventForAccount(int64_t code, int64_t descriptor,
                                                               const D* details, int64_t step,
                                                               int32_t account) = 0;
  virtual bool EndDurationEventForAccount(int64_t id, int32_t account) = 0;
  virtual bool AddDurationEventForAccount(int64_t code, absl::Duration duration, const D* details,
                                          int32_t account) = 0;
  virtual bool AddDurationEventForAccount(int64_t code, absl::Duration duration, int32_t account) {
    return AddDurationEventForAccount(code, duration, nullptr, account);
  }

  // Both travel with every later batch.
  virtual void SetExperimentToken(std::string_view token) = 0;
  virtual void SetMuffinetCookie(std::string_view cookie) = 0;

  // Returns the id of a new account, which has its own queue and transport.
  virtual int32_t AddAccount() = 0;
  // Exports the account's queue one last time. Returns whether the account existed.
  virtual bool RemoveAccount(int32_t account) = 0;
  virtual bool SetAccessTokenForAccount(int32_t account, std::string_view token) = 0;

  // Merges the statistics that `details` carries. The rest of `details` selects the summary.
  virtual bool MergeSummarizedMetricForAccount(int64_t code, D details, int32_t account) = 0;
};

}  // namespace lumen::games::metricsrecorder
