#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "faultbay/util/win/scoped_handle.h"
#include "mini_vitreon/base/file_path.h"

namespace faultbay {

// Connects this process to a crash handler, which writes its dumps from outside.
//
// The connection belongs to the process and outlives the object, except that heap corruption is
// only caught while the object exists. A later start or attach replaces it once it has succeeded;
// until then, and for good if it fails, the earlier connection serves the process as it did.
// Starts and attaches must not overlap each other; the static functions may run on any thread at
// any time.
class FaultbayClient {
 public:
  // Starts the program `handler` for this process, installs the crash paths and returns whether the
  // handler answered. After a failure, which is logged, a crash ends the process at once with
  // kCrashNotReportedExitCode, unless an earlier start or attach had succeeded. Calling this with
  // the loader lock held is fatal.
  //
  // Empty paths and an empty `url` are left off the handler's command line; `arguments` go on it as
  // they are. A line that could exceed what Windows allows fails the start before the handler runs.
  // The handler is never restarted and the start always blocks, whatever the flags say.
  bool StartHandler(const base::FilePath& handler, const base::FilePath& database,
                    const base::FilePath& metrics_directory, const std::string& url,
                    const std::map<std::string, std::string>& annotations,
                    const std::vector<std::string>& arguments, bool restart, bool asynchronous,
                    const std::vector<base::FilePath>& attachments);

  // Registers with the handler that serves `pipe_name` and installs the crash paths. A failure is
  // logged and leaves an earlier connection as it was.
  bool ConnectToHandlerPipe(const std::wstring& pipe_name);

  // The pipe of the last start or attach, successful or not.
  std::wstring HandlerPipeName() const { return pipe_name_; }

  // Has the handler write a dump that shows the calling thread at `context`, and waits for it
  // without limit while the handler's process lives. Logs and returns when there is no handler, or
  // once it has ended. A crash, too, ends the process at once when the handler has ended.
  static void DumpWithoutCrash(const CONTEXT& context);

  // Asks the system's error-reporting service to hand crashes that escape the crash paths to the
  // module at `path`. Fails before the first start or attach.
  static bool RegisterWerModule(const std::wstring& path);

 private:
  std::wstring pipe_name_;
  ScopedVectoredExceptionRegistration vectored_handler_;
};

}  // namespace faultbay
