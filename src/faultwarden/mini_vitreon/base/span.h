#pragma once

#include <span>

namespace base {

using std::span;

}  // namespace base
