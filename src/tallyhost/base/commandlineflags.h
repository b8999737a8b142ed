#pragma once

#include <string>
#include <string_view>

// Legacy flags keep their values in ordinary variables of the code that declares them. They appear
// in Abseil's flag registry, and absl::FlagSaver saves and restores them. The functions here are
// thread-safe, but a direct read of the variable is not ordered with a change.

namespace base {

class CommandLineV1Flag;

struct V1FlagRegistrar {
  CommandLineV1Flag* flag = nullptr;  // Lives as long as the process.
};

// Returns whether `value`, which points to the flag's type, is acceptable.
using V1FlagValidator = bool (*)(const void* value);

// Registers a flag over two variables of the named type: "bool", "int32", "int64", "uint64",
// "double" or "string", with or without a namespace. Any other type is logged, and gives a flag
// that can be neither set nor shown. `help` may be null. Everything passed must live as long as the
// process.
V1FlagRegistrar& RegisterV1Flag(V1FlagRegistrar& registrar, const char* name, const char* type_name,
                                const char* help, const char* file, void* value,
                                void* default_value);

// If the text does not parse or the validator objects, leaves the flag alone and says why.
bool SetV1FlagFromString(CommandLineV1Flag& flag, std::string_view text, std::string* error);

// Fails if the flag already has another validator.
bool SetV1FlagValidator(CommandLineV1Flag& flag, V1FlagValidator validator);

}  // namespace base
