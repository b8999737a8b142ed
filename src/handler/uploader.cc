#include "handler/uploader.h"

#include <chrono>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "faultbay/util/net/http_transport.h"
#include "handler/minidump_check.h"
#include "handler/multipart_body.h"
#include "handler/user_streams.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay::handler {
namespace {

constexpr char kDumpField[] = "upload_file_minidump";
// Names, one a line, the attachments whose copies were never finished: those that could not be
// read whole or moved into place, one whose copy found no room and each later one that could be
// opened, which were not copied, and those that a handler that died was copying.
constexpr char kUnfinishedField[] = "unfinished_attachments";
constexpr double kTimeoutSeconds = 60;
// An upload that keeps up this rate is never cut short, however large its report. Below it, the
// collector is as good as stalled: a collector that trickles holds up the handler's exit, and so
// whoever waits for it, for one time-out plus a second for each 16 KiB of the report at most.
constexpr double kFloorBytesPerSecond = 16 << 10;

double DeadlineSeconds(uint64_t request_size) {
  return kTimeoutSeconds + static_cast<double>(request_size) / kFloorBytesPerSecond;
}

// The index holds every id and is rewritten whole, so it must not fill up with web pages. No more
// of an answer is read either, so that a long one costs neither memory nor time.
constexpr size_t kMaxServerIdSize = 256;

std::string ServerIdFrom(std::string_view answer) {
  answer = answer.substr(0, kMaxServerIdSize);
  return std::string(answer.substr(0, answer.find_last_not_of(" \t\r\n") + 1));
}

// The annotations come from the dump, so they are those of the process that crashed, whichever
// handler sends it.
std::unique_ptr<MultipartBody> BuildForm(CrashReportDatabase::UploadReport& upload) {
  const std::string id = upload.report().uuid.ToString();
  std::optional<Annotations> fields = ReadAnnotationStream(*upload.reader());
  if (!fields) return nullptr;
  fields->erase(kDumpField);
  fields->erase(kUnfinishedField);
  for (const std::string& name : upload.unfinished_attachments()) {
    std::string& names = (*fields)[kUnfinishedField];
    names += (names.empty() ? "" : "\n") + name;
  }

  auto form = std::make_unique<MultipartBody>();
  for (const auto& [key, value] : *fields) form->AddField(key, value);
  if (!form->AddFile(kDumpField, id + ".dmp", *upload.reader())) return nullptr;
  for (auto& [name, file] : upload.attachments()) {
    if (!form->AddFile(name, name, file)) return nullptr;
  }
  return form;
}

}  // namespace

Uploader::Uploader(CrashReportDatabase& database, std::string url)
    : database_(database),
      url_(std::move(url)),
      unlisted_(database),
      thread_(&Uploader::Run, this) {}

Uploader::~Uploader() {
  {
    const std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void Uploader::Notify(const UUID& report) {
  const std::lock_guard lock(mutex_);
  new_reports_.push_back(report);
  has_work_ = true;
  changed_.notify_one();
}

void Uploader::Run() {
  unlisted_.Find(UnlistedDumps::Clock::now());
  std::unique_lock lock(mutex_);
  while (true) {
    // Dumps that are still to be settled keep the handler alive until then.
    if (const std::optional<UnlistedDumps::Clock::time_point> due = unlisted_.due()) {
      changed_.wait_until(lock, *due, [this] { return has_work_; });
    } else {
      changed_.wait(lock, [this] { return has_work_ || finishing_; });
    }
    lock.unlock();
    SettleUnlistedDumps();
    lock.lock();
    if (std::exchange(has_work_, false)) {
      lock.unlock();
      ProcessPendingReports();
      lock.lock();
    } else if (!unlisted_.due()) {
      return;
    }
  }
}

void Uploader::SettleUnlistedDumps() {
  if (!unlisted_.SettleIfDue(UnlistedDumps::Clock::now())) return;
  const std::lock_guard lock(mutex_);
  has_work_ = true;
}

void Uploader::ProcessPendingReports() {
  database_.ReleaseAbandonedUploads();
  std::vector<CrashReportDatabase::Report> reports;
  if (database_.ListPendingReports(&reports) != OperationStatus::kNoError) {
    LOG_ERROR() << "could not list the pending reports";
  }
  // Each of the older reports may take minutes, and the crash that came last is likeliest to
  // matter to whoever watches the collector. Dumps filed again between two uploads wait for the
  // next round.
  ProcessNewReports();
  for (const CrashReportDatabase::Report& report : reports) {
    SettleUnlistedDumps();
    Process(report);
    ProcessNewReports();
  }
}

void Uploader::ProcessNewReports() {
  while (const std::optional<UUID> uuid = TakeNewReport()) {
    SettleUnlistedDumps();
    CrashReportDatabase::Report report;
    if (database_.LookUpReport(*uuid, &report) == OperationStatus::kNoError) Process(report);
  }
}

std::optional<UUID> Uploader::TakeNewReport() {
  const std::lock_guard lock(mutex_);
  if (new_reports_.empty()) return std::nullopt;
  const UUID report = new_reports_.front();
  new_reports_.pop_front();
  return report;
}

void Uploader::Process(const CrashReportDatabase::Report& report) {
  bool enabled = false;
  if (!database_.GetSettings()->ReadUploadsEnabled(&enabled)) return;
  if (!enabled && !report.upload_requested) {
    database_.MarkUploadSkipped(report.uuid);
    return;
  }
  const std::string id = report.uuid.ToString();
  if (url_.empty() || tried_.contains(id)) return;

  // Another handler on this database may have been quicker.
  std::unique_ptr<CrashReportDatabase::UploadReport> upload;
  if (database_.TakeReportForUpload(report.uuid, &upload) != OperationStatus::kNoError) return;
  tried_.insert(id);
  // Handlers that did not check what they wrote filed dumps that a full disk had cut short.
  if (!IsWholeMinidump(*upload->reader())) {
    LOG_ERROR() << "report " << id << " has no whole dump and is removed";
    upload.reset();
    database_.DeleteReport(report.uuid);
    return;
  }

  const std::optional<std::string> server_id = Post(*upload);
  if (!server_id) LOG_WARNING() << "report " << id << " was not uploaded and stays pending";
  if (database_.RecordUploadAttempt(upload.get(), server_id.has_value(), server_id.value_or("")) !=
      OperationStatus::kNoError) {
    LOG_ERROR() << "could not record the upload of report " << id;
  }
}

std::optional<std::string> Uploader::Post(CrashReportDatabase::UploadReport& upload) {
  std::unique_ptr<MultipartBody> form = BuildForm(upload);
  if (form == nullptr) return std::nullopt;
  const double deadline = DeadlineSeconds(form->Size());
  const auto transport = HTTPTransport::Create({.url = url_,
                                                .headers = form->Headers(),
                                                .body = std::move(form),
                                                .timeout = kTimeoutSeconds,
                                                .deadline = deadline,
                                                .max_response_size = kMaxServerIdSize});
  std::string answer;
  if (!transport->ExecuteSynchronously(&answer)) return std::nullopt;
  return ServerIdFrom(answer);
}

}  // namespace faultbay::handler
