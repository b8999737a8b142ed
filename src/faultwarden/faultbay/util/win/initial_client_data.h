#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "faultbay/util/win/registration_protocol_win.h"

namespace faultbay {

// What a handler needs to serve the process that starts it. The handler inherits the handles, so
// they have the same values on both sides. None is owned.
struct InitialClientData {
  // Null unless `text` is exactly what ToString writes.
  static std::optional<InitialClientData> FromString(std::string_view text);

  // The five handles and the three addresses in hexadecimal, separated by commas.
  std::string ToString() const;

  DumpEvents events;
  HANDLE first_pipe_instance = nullptr;
  HANDLE client_process = nullptr;
  ClientAddresses addresses;
};

}  // namespace faultbay
