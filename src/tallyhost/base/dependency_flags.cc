// Flags for the settings of Abseil and Protocol Buffers. Each hook runs once at load with the
// default. A hook that only reads or stores its value belongs to a setting these releases lack.

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "absl/container/internal/hashtablez_sampler.h"
#include "absl/flags/flag.h"
#include "absl/strings/internal/cordz_functions.h"
#include "absl/strings/numbers.h"
#include "absl/synchronization/mutex.h"

namespace {

// Constant initialization makes these ready before any hook runs and keeps a later initializer
// from overwriting what a hook stored. The threshold is 0 until its hook stores the default of
// 512.
constinit std::atomic<int> copy_sharing_threshold = 0;
constinit std::atomic<bool> cord_steals_from_rvalue_strings = false;
constinit std::atomic<bool> cord_shallow_subcords = false;

// Takes the environment variable only if the whole text is a number: "1" gives 1 and "0" gives 0,
// while an unset variable or "abc" gives 2. There is no range check, so "7" gives 7.
int32_t DefaultDeadlockDetection() {
  const char* text = std::getenv("QUARROW_SYNCH_DEADLOCK_DETECTION");
  int32_t mode = 0;
  return text != nullptr && absl::SimpleAtoi(text, &mode) ? mode : 2;
}

// Abseil's hooks are plain functions without arguments. Passing the flag as a template argument
// gives each flag a function of its own.
template <const auto& flag>
void ReadOnly() {
  [[maybe_unused]] const auto value = absl::GetFlag(flag);
}

}  // namespace

ABSL_FLAG(bool, synch_check_invariants, false, "Check the invariants of mutexes").OnUpdate([] {
  absl::EnableMutexInvariantDebugging(absl::GetFlag(FLAGS_synch_check_invariants));
});
// Reading the flag in the hook works out the default at load, so changing the environment variable
// afterwards leaves the current value alone.
ABSL_FLAG(int32_t, synch_deadlock_detection, DefaultDeadlockDetection(),
          "0 and opt mode: no deadlock reporting; 1: report potential deadlocks (dbg mode only); "
          "2: die on potential deadlock (dbg mode only)")
    .OnUpdate(ReadOnly<FLAGS_synch_deadlock_detection>);

ABSL_FLAG(int32_t, cordz_mean_interval, 50000,
          "Sample 1 in every N Cords on average. Set to 0 to disable.")
    .OnUpdate([] {
      absl::cord_internal::set_cordz_mean_interval(absl::GetFlag(FLAGS_cordz_mean_interval));
    });
// The hook assigns to the atomic of the same name above; the flag itself is the variable with the
// FLAGS_ prefix.
ABSL_FLAG(int, copy_sharing_threshold, 512,
          "Deprecated: size from which a Cord shares bytes instead of copying them")
    .OnUpdate([] { copy_sharing_threshold = absl::GetFlag(FLAGS_copy_sharing_threshold); });
ABSL_FLAG(bool, cord_steals_from_rvalue_strings, false,
          "Let a Cord take over the storage of a temporary string")
    .OnUpdate([] {
      cord_steals_from_rvalue_strings = absl::GetFlag(FLAGS_cord_steals_from_rvalue_strings);
    });
ABSL_FLAG(bool, cord_shallow_subcords, false, "Enable shallow subcords for ring buffers")
    .OnUpdate([] { cord_shallow_subcords = absl::GetFlag(FLAGS_cord_shallow_subcords); });
// A retired name is still accepted, but its value is ignored and code can't read it.
ABSL_RETIRED_FLAG(bool, cord_enable_btree, false, "");
ABSL_RETIRED_FLAG(bool, cord_enable_ring_buffer, false, "");

// The default of true makes the hook turn the sampler on at load. Hooks in this file run from top
// to bottom, so that happens before the rate and the limit below are passed on.
ABSL_FLAG(bool, hashtablez_sample_enabled, true, "Enable the global hashtablez sampler.")
    .OnUpdate([] {
      absl::container_internal::SetHashtablezEnabled(
          absl::GetFlag(FLAGS_hashtablez_sample_enabled));
    });
// At 1024, about 98 of 100,000 tables are sampled.
ABSL_FLAG(int32_t, hashtablez_sample_parameter, 1024, "Sample 1 in every N hashtables on average.")
    .OnUpdate([] {
      absl::container_internal::SetHashtablezSampleParameter(
          absl::GetFlag(FLAGS_hashtablez_sample_parameter));
    });
ABSL_FLAG(int32_t, hashtablez_max_samples, 1048576,
          "Soft limit for number of samples to keep for hashtablez.")
    .OnUpdate([] {
      absl::container_internal::SetHashtablezMaxSamples(
          absl::GetFlag(FLAGS_hashtablez_max_samples));
    });

ABSL_FLAG(bool, pbarenaz_sample_enabled, true, "Enable the global pbarenaz sampler.")
    .OnUpdate(ReadOnly<FLAGS_pbarenaz_sample_enabled>);
ABSL_FLAG(int32_t, pbarenaz_sample_parameter, 1024,
          "Sample 1 in every N thread safe arenas on average.")
    .OnUpdate(ReadOnly<FLAGS_pbarenaz_sample_parameter>);
ABSL_FLAG(int32_t, pbarenaz_max_samples, 1048576,
          "Soft limit for number of samples to keep for pbarenaz.")
    .OnUpdate(ReadOnly<FLAGS_pbarenaz_max_samples>);
