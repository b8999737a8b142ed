#pragma once

#include "base/quarrowinit.h"

namespace base {

// Registered at load. They mark the start and the end of flag parsing, and end the process when run
// at any other time.
extern ModuleInitializer command_line_flags_parsing;
extern ModuleInitializer command_line_flags_parsed;

}  // namespace base
