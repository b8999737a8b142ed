#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "crash_report/annotations.h"
#include "crash_report/database_stats.h"
#include "faultbay/client/simple_annotation_table.h"
#include "mini_vitreon/base/file_path.h"

namespace crash_reporter {

// One registration: the connection to the handler program, and what that adds to a report.
//
// Calls must exclude each other, except that one start or attach may run beside the other
// operations. Every failure is logged.
class CrashHandler {
 public:
  virtual ~CrashHandler() = default;

  // Starts the faultbay_handler.exe that lies beside this library.
  virtual bool StartDefaultHandler() = 0;
  virtual bool StartHandlerWithHandlerPath(const base::FilePath& handler) = 0;
  virtual bool AttachExistingHandler(std::wstring_view pipe_name) = 0;

  // The key "panic_message" sets a long text, which GetAnnotations does not return.
  virtual void UpdateAnnotation(std::string_view key, std::string_view value);
  virtual void UpdateStackTraces(std::string_view text) = 0;

  // Empty until a start or an attach has returned.
  virtual std::wstring GetIpcPipeName() = 0;
  // The all-zero UUID if the id cannot be read.
  virtual std::string GetClientId() = 0;

  virtual bool AddMemoryRange(const uint8_t* base, size_t size) = 0;
  virtual bool RemoveMemoryRange(const uint8_t* base, size_t size) = 0;

  // Those of the registration, with the later updates on top.
  virtual Annotations GetAnnotations() = 0;

  virtual DatabaseStatsOrFailure DumpStatus() = 0;
  virtual bool RegisterWerModule(std::wstring path) = 0;

 private:
  virtual faultbay::SimpleAnnotationTable* SimpleAnnotationStorage() = 0;
};

// "key = value" for a log line: no more of each than CrashHandler::UpdateAnnotation stores, with a
// mark where it cuts, and escaped so that neither can end the line.
std::string AnnotationForLog(std::string_view key, std::string_view value);

// What CrashHandler::UpdateStackTraces keeps of `text`: the bytes before its first NUL, at most
// 16384 of them.
std::string_view StoredStackTraces(std::string_view text);

// The same for a log line, in the form of AnnotationForLog.
std::string StackTracesForLog(std::string_view text);

// The reports go below `directory`; if that is empty, no handler can be started. `version` and
// `product_id` become the annotations "ver" and "prod".
std::unique_ptr<CrashHandler> MakeCrashHandler(const base::FilePath& directory,
                                               std::string_view version,
                                               std::string_view product_id, Annotations annotations,
                                               std::vector<base::FilePath> attachments);

}  // namespace crash_reporter
