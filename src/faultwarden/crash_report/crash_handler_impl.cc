#include <mutex>
#include <utility>

#include "crash_report/crash_handler.h"
#include "crash_report/dll_path.h"
#include "crash_report/mutex.h"
#include "crash_report/strict_conversion.h"
#include "crash_report/upload_url.h"
#include "faultbay/client/address_range_bag.h"
#include "faultbay/client/annotation_list.h"
#include "faultbay/client/crash_report_database.h"
#include "faultbay/client/faultbay_client.h"
#include "faultbay/client/faultbay_info.h"
#include "mini_vitreon/base/logging.h"

namespace crash_reporter {
namespace {

using faultbay::CrashReportDatabase;
using faultbay::FaultbayInfo;

constinit faultbay::TextAnnotation g_exception_info("exception_info");

bool CanRead(const base::FilePath& path) {
  return faultbay::ScopedFileHANDLE(CreateFileW(path.c_str(), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                OPEN_EXISTING, 0, nullptr))
      .is_valid();
}

class CrashHandlerImpl final : public CrashHandler {
 public:
  CrashHandlerImpl(base::FilePath database_path, std::string_view version,
                   std::string_view product_id, Annotations annotations,
                   std::vector<base::FilePath> attachments)
      : database_path_(std::move(database_path)),
        annotations_(std::move(annotations)),
        attachments_(std::move(attachments)) {
    annotations_["ver"] = version;
    annotations_["prod"] = product_id;
  }

  ~CrashHandlerImpl() override {
    FaultbayInfo* const info = FaultbayInfo::ProcessRecord();
    if (info->extra_memory_ranges == &memory_ranges_) info->extra_memory_ranges = nullptr;
    if (info->simple_annotations == &simple_annotations_) info->simple_annotations = nullptr;
  }

  bool StartDefaultHandler() override {
    const base::FilePath directory = GetDllPath();
    return !directory.empty() &&
           StartHandlerWithHandlerPath(directory.Join(L"faultbay_handler.exe"));
  }

  bool StartHandlerWithHandlerPath(const base::FilePath& handler) override {
    if (!CanRead(handler)) LOG_ERROR() << "Can't find crash handler " << Printable(handler.value());
    CrashReportDatabase* const database = InitDatabase(/*create=*/true);
    if (database == nullptr) {
      LOG_ERROR() << "Could not open faultbay settings";
      return false;
    }
    database->GetSettings()->WriteUploadsEnabled(true);

    const bool started = client_.StartHandler(
        handler, database_path_, /*metrics_directory=*/{}, UploadUrl(), annotations_,
        {"--no-rate-limit"}, /*restart=*/true, /*asynchronous=*/false, attachments_);
    PublishPipeName();
    if (!started) LOG_ERROR() << "Failed to start crash handler process.";
    return started;
  }

  bool AttachExistingHandler(std::wstring_view pipe_name) override {
    LOG_INFO() << "AttachExistingHandler is called. Pipe name: " << Printable(pipe_name);
    const bool attached = client_.ConnectToHandlerPipe(std::wstring(pipe_name));
    PublishPipeName();
    if (!attached) LOG_ERROR() << "Failed attaching to existing crash handler.";
    return attached;
  }

  void UpdateStackTraces(std::string_view text) override {
    g_exception_info.Set(StoredStackTraces(text));
  }

  std::wstring GetIpcPipeName() override {
    const std::lock_guard lock(start_mutex_);
    return pipe_name_;
  }

  std::string GetClientId() override {
    faultbay::UUID id;
    CrashReportDatabase* const database = InitDatabase(/*create=*/false);
    if (database == nullptr || !database->GetSettings()->ReadClientId(&id)) {
      LOG_ERROR() << "Can't get client ID";
    }
    return id.ToString();
  }

  bool AddMemoryRange(const uint8_t* base, size_t size) override {
    return PublishRanges(memory_ranges_.Insert({reinterpret_cast<uintptr_t>(base), size}),
                         "Failed to insert memory region, bag is likely full.");
  }

  bool RemoveMemoryRange(const uint8_t* base, size_t size) override {
    return PublishRanges(memory_ranges_.Remove({reinterpret_cast<uintptr_t>(base), size}),
                         "Failed to remove memory region, range not found.");
  }

  Annotations GetAnnotations() override {
    Annotations all = simple_annotations_.ToMap();
    all.insert(annotations_.begin(), annotations_.end());
    return all;
  }

  DatabaseStatsOrFailure DumpStatus() override {
    if (CrashReportDatabase* database = InitDatabase(/*create=*/false))
      return CountReports(*database);
    return DatabaseFailure{"FAILED_PRECONDITION", "Faultbay database is missing"};
  }

  bool RegisterWerModule(std::wstring path) override {
    return faultbay::FaultbayClient::RegisterWerModule(path);
  }

 private:
  faultbay::SimpleAnnotationTable* SimpleAnnotationStorage() override {
    return &simple_annotations_;
  }

  // Null on failure. Once open, the database lives as long as this object.
  CrashReportDatabase* InitDatabase(bool create) {
    const std::lock_guard lock(start_mutex_);
    if (database_ != nullptr) return database_.get();
    LOG_INFO() << "Initializing crash reporting DB at \"" << Printable(database_path_.value())
               << "\".";
    database_ = create ? CrashReportDatabase::OpenOrCreate(database_path_)
                       : CrashReportDatabase::OpenExisting(database_path_);
    if (database_ == nullptr) {
      LOG_ERROR() << "Could not initialize crash reporting DB, create=" << create;
    }
    return database_.get();
  }

  void PublishPipeName() {
    const std::lock_guard lock(start_mutex_);
    pipe_name_ = client_.HandlerPipeName();
  }

  bool PublishRanges(bool changed, const char* failure_text) {
    if (changed) {
      FaultbayInfo::ProcessRecord()->extra_memory_ranges = &memory_ranges_;
    } else {
      LOG_ERROR() << failure_text;
    }
    return changed;
  }

  const base::FilePath database_path_;
  Annotations annotations_;
  const std::vector<base::FilePath> attachments_;

  // Only a start or an attach touches the client.
  faultbay::FaultbayClient client_;

  // Guards what a running start shares with the other operations.
  Mutex start_mutex_;
  std::unique_ptr<CrashReportDatabase> database_;
  std::wstring pipe_name_;

  // The handler program reads these from outside.
  faultbay::TSimpleAddressRangeBag memory_ranges_;
  faultbay::SimpleAnnotationTable simple_annotations_;
};

}  // namespace

std::unique_ptr<CrashHandler> MakeCrashHandler(const base::FilePath& directory,
                                               std::string_view version,
                                               std::string_view product_id, Annotations annotations,
                                               std::vector<base::FilePath> attachments) {
  return std::make_unique<CrashHandlerImpl>(
      directory.empty() ? directory : directory.Join(L"Faultbay"),
      version.empty() ? "debug" : version, product_id, std::move(annotations),
      std::move(attachments));
}

}  // namespace crash_reporter
