#include "vorn/base/background_task.h"

#include <system_error>
#include <thread>
#include <utility>

#include "vorn/base/static_deleter.h"

namespace vorn::base {

bool RunInBackground(absl::AnyInvocable<void()> task) {
  auto run = [keep_singletons = StaticDeleterDeleter::GetInstance(),
              task = std::move(task)]() mutable {
    task();
    task = nullptr;
  };
  try {
    std::thread(std::move(run)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace vorn::base
