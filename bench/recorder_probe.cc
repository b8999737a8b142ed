// Measures the recorder's memory and slowest calls. Reads one command a line and answers each with
// one line.

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tallyhost.h"

namespace {

PROCESS_MEMORY_COUNTERS Memory() {
  PROCESS_MEMORY_COUNTERS counters = {};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return counters;
}

int64_t Growth(size_t bytes, const PROCESS_MEMORY_COUNTERS& since) {
  return static_cast<int64_t>(bytes - since.WorkingSetSize);
}

// One of the calls that fold into an existing entry.
void Fold(int i) {
  const int64_t value = i * 2654435761u % 2000;
  switch (i % 4) {
    case 0:
      return increment_high_frequency_event(10052);
    case 1:
      return increment_high_frequency_descriptor_event(10052, value % 8);
    case 2:
      return increment_histogram_metric(10008, value);
    default:
      return increment_summarized_metric(10022, value);
  }
}

// Prints the growth in bytes over ten million calls.
void MeasureFolding() {
  const auto before = Memory();
  for (int i = 0; i < 10'000'000; ++i) Fold(i);
  std::cout << Growth(Memory().WorkingSetSize, before) << std::endl;
}

// Prints the growth in bytes at the peak of a million queued events, and after their export.
void MeasureQueueing(int64_t first_code, int64_t code_count) {
  const auto before = Memory();
  for (int i = 0; i < 1'000'000; ++i) add_instant_event(first_code + i % code_count);
  start_new_session();
  const auto after = Memory();
  std::cout << Growth(after.PeakWorkingSetSize, before) << ' '
            << Growth(after.WorkingSetSize, before) << std::endl;
}

// Prints the nanoseconds of the call at the 99.99th percentile and of the slowest one.
void MeasureLatency() {
  std::vector<std::chrono::nanoseconds> times(1'000'000);
  for (size_t i = 0; i < times.size(); ++i) {
    const auto start = std::chrono::steady_clock::now();
    i % 101 == 0 ? add_instant_event(10052) : Fold(i);
    times[i] = std::chrono::steady_clock::now() - start;
  }
  std::ranges::sort(times);
  std::cout << times[times.size() - times.size() / 10'000].count() << ' ' << times.back().count()
            << std::endl;
}

}  // namespace

int main() {
  if (!initialize_recorder(TALLYHOST_LOG_SOURCE_TESTING, nullptr, 0)) return 1;
  // The first upload loads the system's network libraries, and the workers take a while to start.
  start_new_session();
  Sleep(2000);

  std::vector<std::jthread> exporters;
  for (std::string command; std::getline(std::cin, command);) {
    if (command == "fold") MeasureFolding();
    if (command == "queue") MeasureQueueing(10'000, 100);
    // The recorder's own rate-limit code is the only one whose events are all stored.
    if (command == "queue_worst_case") MeasureQueueing(3, 1);
    if (command == "latency") MeasureLatency();
    // An export that the collector may stall, and one that returns once it has been answered.
    if (command == "export") {
      exporters.emplace_back(start_new_session);
      std::cout << "started" << std::endl;
    }
    if (command == "export_and_wait") {
      start_new_session();
      std::cout << "exported" << std::endl;
    }
  }
  return 0;
}
