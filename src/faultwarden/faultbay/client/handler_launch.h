#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "faultbay/util/win/initial_client_data.h"
#include "faultbay/util/win/registration_protocol_win.h"
#include "faultbay/util/win/scoped_handle.h"
#include "mini_vitreon/base/file_path.h"

namespace faultbay {

// Everything that goes into starting a handler. Narrow text is UTF-8.
struct BackgroundHandlerStartThreadData {
  base::FilePath handler;
  base::FilePath database;
  base::FilePath metrics_directory;
  std::string url;
  std::map<std::string, std::string> annotations;
  std::vector<std::string> arguments;
  std::vector<base::FilePath> attachments;
  std::wstring pipe_name;
  ScopedFileHANDLE first_pipe_instance;
  DumpEvents events;  // Inheritable.
  ClientAddresses addresses;
};

namespace internal {

// Creates the first instance of a pipe under a fresh name. Failure stops the process.
void CreatePipe(std::wstring* pipe_name, ScopedFileHANDLE* pipe_instance);

// CreateProcessW takes at most 32767 characters, the terminating NUL included.
inline constexpr size_t kLongestCommandLine = 32766;

std::wstring BuildHandlerCommandLine(const BackgroundHandlerStartThreadData& data,
                                     const InitialClientData& client);

// The length that the command line reaches with the longest client data.
size_t LongestHandlerCommandLine(const BackgroundHandlerStartThreadData& data);

// Starts the handler, hands it the pipe and returns whether it answers a ping. Logs a failure. A
// command line that could exceed kLongestCommandLine fails before anything starts.
// `handler_process` receives the handler's process once it exists, even if the ping fails.
bool StartHandlerProcess(BackgroundHandlerStartThreadData data,
                         ScopedKernelHANDLE* handler_process);

}  // namespace internal
}  // namespace faultbay
