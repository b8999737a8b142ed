/*
 * Keeps the process-wide table of error spaces and defines the canonical, POSIX and unknown ones.
 * Registration only queues accessors until the first search turns the queue into a main table,
 * which is then read without a lock. Later registrations go to a second table that stays under the
 * mutex and is searched last.
 */
#include "tessel/util/status/error_space.h"

#include <atomic>
#include <utility>
#include <vector>

#include "absl/base/internal/strerror.h"
#include "absl/base/no_destructor.h"
#include "absl/base/thread_annotations.h"
#include "absl/container/flat_hash_map.h"
#include "absl/strings/ascii.h"
#include "absl/strings/str_cat.h"
#include "absl/synchronization/mutex.h"

namespace util {
namespace {

constexpr std::string_view kCanonicalName = "generic";
constexpr int32_t kReservedCode = 20;

class Registry {
 public:
  static Registry& Get() {
    // Built on first use, so initializers in other source files can register in any order, and
    // never destroyed, so searches still work during exit.
    static absl::NoDestructor<Registry> registry;
    return *registry;
  }

  // The flag is tested under the lock, so no accessor can join the queue after it was drained.
  // Accessors run with the lock held and must not use the registry themselves.
  void Register(ErrorSpace::Accessor accessor) {
    absl::MutexLock lock(&mu_);
    if (main_built_) {
      Insert(late_, accessor());
    } else {
      pending_.push_back(accessor);
    }
  }

  const ErrorSpace* Find(std::string_view name) {
    if (!main_built_) BuildMainTable();
    if (const ErrorSpace* space = Lookup(main_, name)) return space;
    absl::ReaderMutexLock lock(&mu_);
    return Lookup(late_, name);
  }

 private:
  using Table = absl::flat_hash_map<std::string, const ErrorSpace*>;

  // A later space replaces an earlier one of the same name. The canonical name is left out because
  // ErrorSpace::Find answers it before any table is consulted.
  static void Insert(Table& table, const ErrorSpace* space) {
    if (space->SpaceName() != kCanonicalName) table[space->SpaceName()] = space;
  }

  static const ErrorSpace* Lookup(const Table& table, std::string_view name) {
    const auto entry = table.find(name);
    return entry == table.end() ? nullptr : entry->second;
  }

  // A thread that loses the race to get here finds nothing pending.
  void BuildMainTable() {
    absl::MutexLock lock(&mu_);
    for (const ErrorSpace::Accessor accessor : std::exchange(pending_, {}))
      Insert(main_, accessor());
    // Set last: a thread that sees true may read `main_` without the lock, so the table must be
    // complete by then.
    main_built_ = true;
  }

  absl::Mutex mu_;
  std::vector<ErrorSpace::Accessor> pending_ ABSL_GUARDED_BY(mu_);
  Table late_ ABSL_GUARDED_BY(mu_);
  // Constant, and read without the lock, once `main_built_` is set.
  Table main_;
  std::atomic<bool> main_built_ = false;
};

bool IsCanonical(int32_t code) {
  return code >= 0 && code <= static_cast<int32_t>(absl::StatusCode::kUnauthenticated);
}

// These spaces are constants, so their addresses and contents are ready before any static
// initializer runs.
constexpr ErrorSpace kCanonicalSpace(kCanonicalName, CanonicalCodeString, [](int32_t code) {
  return IsCanonical(code) ? static_cast<absl::StatusCode>(code) : absl::StatusCode::kUnknown;
});

constexpr ErrorSpace kPosixSpace("util::PosixErrorSpace", absl::base_internal::StrError,
                                 absl::ErrnoToStatusCode);

constexpr ErrorSpace kUnknownSpace(
    "UnknownErrorSpace",
    [](int32_t code) { return code == 0 ? "OK" : absl::StrCat("UNKNOWN (code=", code, ")"); },
    [](int32_t code) { return code == 0 ? absl::StatusCode::kOk : absl::StatusCode::kUnknown; });

[[maybe_unused]] const bool registered = ErrorSpace::Register(PosixErrorSpace) &&
                                         ErrorSpace::Register(CanonicalErrorSpace) &&
                                         ErrorSpace::Register(UnknownErrorSpace);

}  // namespace

bool ErrorSpace::Register(Accessor accessor) {
  Registry::Get().Register(accessor);
  return true;
}

const ErrorSpace* ErrorSpace::Find(std::string_view name) {
  return name == kCanonicalName ? CanonicalErrorSpace() : Registry::Get().Find(name);
}

const ErrorSpace* CanonicalErrorSpace() { return &kCanonicalSpace; }
const ErrorSpace* PosixErrorSpace() { return &kPosixSpace; }
const ErrorSpace* UnknownErrorSpace() { return &kUnknownSpace; }

const ErrorSpace* FindErrorSpaceOrUnknown(std::string_view name) {
  const ErrorSpace* space = ErrorSpace::Find(name);
  return space != nullptr ? space : UnknownErrorSpace();
}

std::string CanonicalCodeString(int32_t code) {
  if (code == 0) return "OK";
  // Tested before the range check, as 20 lies beyond the last canonical code, 16, and would print
  // as a number the way 17 does.
  if (code == kReservedCode) return "unknown";
  if (!IsCanonical(code)) return absl::StrCat(code);
  return absl::AsciiStrToLower(absl::StatusCodeToString(static_cast<absl::StatusCode>(code)));
}

}  // namespace util
