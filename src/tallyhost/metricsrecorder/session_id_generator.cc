/*
 * Draws random strings from one process-wide generator, shared under a mutex, and makes session
 * ids from them.
 */
#include "metricsrecorder/session_id_generator.h"

#include <string_view>

#include "absl/base/no_destructor.h"
#include "absl/random/random.h"
#include "absl/synchronization/mutex.h"

namespace lumen::games::metricsrecorder {

std::string RandomString(size_t length, std::string_view alphabet) {
  struct SharedGenerator {
    absl::Mutex mu;
    absl::BitGen bit_gen ABSL_GUARDED_BY(mu);
  };
  // Never destroyed, so threads that outlive main can still draw.
  static absl::NoDestructor<SharedGenerator> shared;
  SharedGenerator& generator = *shared;

  std::string result(length, '\0');
  absl::MutexLock lock(&generator.mu);
  // Uniform leaves out its upper bound, so for 26 letters the index runs from 0 to 25.
  for (char& c : result) c = alphabet[absl::Uniform<size_t>(generator.bit_gen, 0, alphabet.size())];
  return result;
}

std::string BaseSessionIdGenerator::GenerateSessionId() {
  return RandomString(36, "abcdefghijklmnopqrstuvwxyz");
}

}  // namespace lumen::games::metricsrecorder
