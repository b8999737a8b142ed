// Times the recording exports through the real DLL. run.py relates them to the unit.

#include <windows.h>

#include <array>
#include <chrono>
#include <random>

#include "benchmark/benchmark.h"
#include "tallyhost.h"

namespace {

constexpr int64_t kFrameTime = 10008;
constexpr int64_t kOtherCode = 10022;

// One minute of a very busy host.
constexpr int64_t kCallsPerBatch = 500'000;

// Too many for a branch predictor to learn.
const auto kValues = [] {
  std::array<int16_t, 1 << 16> values;
  std::mt19937 random(1);
  for (int16_t& value : values) value = random() % 2000;
  return values;
}();

// Times `calls` calls as one iteration and reports the time of one of them. The library's own
// timer would add its start and stop, which read the CPU time and under Wine cost as much as a
// thousand calls.
template <typename Call>
void Time(benchmark::State& state, Call call, int64_t calls) {
  uint16_t next = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < calls; ++i) call(kValues[next++]);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count() / static_cast<double>(calls));
  }
  // Each run begins with empty queues.
  if (state.thread_index() == 0) start_new_session();
}

template <typename Call>
benchmark::internal::Benchmark* Register(const char* name, Call call,
                                         int64_t calls_per_batch = kCallsPerBatch) {
  return benchmark::RegisterBenchmark(name, Time<Call>, call, calls_per_batch)
      ->Iterations(1)
      ->UseManualTime();
}

// The library times several threads itself, and reports the time of a call of all of them
// together.
template <typename Call>
void TimeThreads(benchmark::State& state, Call call) {
  uint16_t next = 0;
  for (auto _ : state) call(kValues[next++]);
  if (state.thread_index() == 0) start_new_session();
}

void Unit(int64_t) {
  static SRWLOCK lock = SRWLOCK_INIT;
  LARGE_INTEGER now;
  AcquireSRWLockExclusive(&lock);
  QueryPerformanceCounter(&now);
  ReleaseSRWLockExclusive(&lock);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!initialize_recorder(TALLYHOST_LOG_SOURCE_TESTING, nullptr, 0)) return 1;

  const auto count = [](int64_t) { increment_high_frequency_event(kOtherCode); };
  Register("unit", [](int64_t value) { Unit(value); });
  Register("increment_histogram_metric",
           [](int64_t value) { increment_histogram_metric(kFrameTime, value); });
  Register("increment_summarized_metric",
           [](int64_t value) { increment_summarized_metric(kOtherCode, value); });
  Register("increment_high_frequency_event", count);
  benchmark::RegisterBenchmark("four_threads_counting", TimeThreads<decltype(count)>, count)
      ->Iterations(kCallsPerBatch)
      ->UseRealTime()
      ->Threads(4);
  Register("add_instant_event", [](int64_t code) { add_instant_event(code); });
  // Most of those are only counted, since a batch takes 30 of a code. These are all stored, and the
  // fullest batch that the known codes allow needs fresh memory every time.
  const auto store = [next = 0](int64_t) mutable { add_instant_event(kOtherCode + next++ / 30); };
  Register("add_instant_event, 1000 stored in a batch", store, 1'000);
  Register("add_instant_event, 20000 stored in a batch", store, 20'000);
  Register("increment_histogram_metric_with_package_name", [](int64_t value) {
    increment_histogram_metric_with_package_name(kFrameTime, value, "com.example.some_game");
  });

  benchmark::RunSpecifiedBenchmarks();
  shutdown_recorder();
  return 0;
}
