#include "faultbay/client/metadata.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

#include "faultbay/util/file/path_checks.h"
#include "mini_vitreon/base/logging.h"
#include "mini_vitreon/base/utf_conversion.h"

namespace faultbay {
namespace {

// The file is a header, the records, and up to its end a table of NUL-terminated UTF-8 strings.
struct Header {
  static constexpr uint32_t kMagic = 0x46424159;  // "FBAY"
  static constexpr uint32_t kVersion = 1;

  uint32_t magic = kMagic;
  uint32_t version = kVersion;
  uint32_t num_records = 0;
  uint32_t padding = 0;
};

struct Record {
  static constexpr uint8_t kUploaded = 1 << 0;
  static constexpr uint8_t kUploadRequested = 1 << 1;

  UUID uuid;
  // Offsets into the string table.
  uint32_t file_path_index;
  uint32_t crash_server_id_index;
  int64_t creation_time;
  int64_t last_upload_attempt_time;
  int32_t upload_attempts;
  ReportState state;
  uint8_t flags;
  uint8_t padding[7] = {};
};

static_assert(sizeof(Header) == 16);
static_assert(offsetof(Header, num_records) == 8);
static_assert(sizeof(Record) == 56);
static_assert(offsetof(Record, file_path_index) == 16);
static_assert(offsetof(Record, crash_server_id_index) == 20);
static_assert(offsetof(Record, creation_time) == 24);
static_assert(offsetof(Record, last_upload_attempt_time) == 32);
static_assert(offsetof(Record, upload_attempts) == 40);
static_assert(offsetof(Record, state) == 44);
static_assert(offsetof(Record, flags) == 48);

constexpr size_t kMaxUint32 = std::numeric_limits<uint32_t>::max();
constexpr size_t kMaxRecords = kMaxUint32 / sizeof(Record);

uint32_t CheckedUint32(size_t value) {
  CHECK_THAT(value, <=, kMaxUint32);
  return value;
}

// Returns the offset at which `text` was added.
uint32_t AddString(const std::string& text, std::string* table) {
  const uint32_t offset = CheckedUint32(table->size());
  table->append(text.c_str()).push_back('\0');
  return offset;
}

Record ToRecord(const Metadata::Entry& entry, std::string* table) {
  const CrashReportDatabase::Report& report = entry.report;
  const std::string file_name = base::ConvertWideToUtf8(report.file_path.FinalComponent().value());
  return {.uuid = report.uuid,
          .file_path_index = AddString(file_name, table),
          .crash_server_id_index = AddString(report.crash_server_id, table),
          .creation_time = report.creation_time,
          .last_upload_attempt_time = report.last_upload_attempt_time,
          .upload_attempts = report.upload_attempts,
          .state = entry.state,
          .flags = static_cast<uint8_t>((report.uploaded ? Record::kUploaded : 0) |
                                        (report.upload_requested ? Record::kUploadRequested : 0))};
}

Metadata::Entry ToEntry(const Record& record, base::FilePath file_path, const char* server_id) {
  return {.report = {.uuid = record.uuid,
                     .file_path = std::move(file_path),
                     .crash_server_id = server_id,
                     .creation_time = record.creation_time,
                     .uploaded = (record.flags & Record::kUploaded) != 0,
                     .last_upload_attempt_time = record.last_upload_attempt_time,
                     .upload_attempts = record.upload_attempts,
                     .upload_requested = (record.flags & Record::kUploadRequested) != 0},
          .state = record.state};
}

template <typename T>
void AppendBytes(const T& value, std::string* image) {
  image->append(reinterpret_cast<const char*>(&value), sizeof(value));
}

}  // namespace

std::optional<Metadata> Metadata::Open(const base::FilePath& path,
                                       const base::FilePath& reports_directory) {
  LockedFile file = LockOpenFile(OpenFileForReadAndWrite(path, FileWriteMode::kReuseOrCreate),
                                 FileLocking::kExclusive);
  if (!file.is_valid()) return std::nullopt;
  Metadata metadata(std::move(file), reports_directory);
  if (const char* problem = metadata.Read()) {
    LOG_ERROR() << problem;
    metadata.entries_.clear();
    metadata.intact_ = false;
  }
  return metadata;
}

Metadata::Entry* Metadata::Find(const UUID& uuid) {
  const auto entry =
      std::ranges::find(entries_, uuid, [](const Entry& each) { return each.report.uuid; });
  return entry == entries_.end() ? nullptr : &*entry;
}

const char* Metadata::Read() {
  const FileHandle file = file_.get();
  const FileOffset file_size = LoggingSeekFile(file, 0, SEEK_END);
  if (file_size < 1) return nullptr;
  if (LoggingSeekFile(file, 0, SEEK_SET) != 0) return "failed to rewind to read";

  Header header;
  if (!LoggingReadFileExactly(file, &header, sizeof(header))) return "failed to read header";
  if (header.magic != Header::kMagic || header.version != Header::kVersion) {
    return "unexpected header";
  }
  if (header.num_records > kMaxRecords) return "record size out of range";
  if (header.num_records == 0) return nullptr;

  const size_t records_size = header.num_records * sizeof(Record);
  const FileOffset table_offset = sizeof(header) + records_size;
  if (table_offset > file_size) return "failed to read records";
  std::vector<Record> records(header.num_records);
  if (!LoggingReadFileExactly(file, records.data(), records_size)) return "failed to read records";

  std::string table(file_size - table_offset, '\0');
  if (!LoggingReadFileExactly(file, table.data(), table.size()) || !table.ends_with('\0')) {
    return "bad string table";
  }

  for (const Record& record : records) {
    if (std::max(record.file_path_index, record.crash_server_id_index) >= table.size()) {
      return "invalid string table index";
    }
    const std::wstring name = base::ConvertUtf8ToWide(&table[record.file_path_index]);
    if (!IsPlainFileName(name)) return "invalid report file name";
    entries_.push_back(
        ToEntry(record, reports_directory_.Join(name), &table[record.crash_server_id_index]));
  }
  return nullptr;
}

bool Metadata::Commit() {
  std::string image;
  std::string table;
  AppendBytes(Header{.num_records = CheckedUint32(entries_.size())}, &image);
  for (const Entry& entry : entries_) {
    if (entry.report.file_path.ContainingDirectory() != reports_directory_) {
      LOG_ERROR() << entry.report.file_path << " expected to start with " << reports_directory_;
      return false;
    }
    AppendBytes(ToRecord(entry, &table), &image);
  }
  image += table;

  // Whatever an interrupted write leaves behind the table ends in NUL, and so reads as more table.
  if (LoggingOverwriteFile(file_.get(), image.data(), image.size())) return true;
  LOG_ERROR() << "failed to write records";
  return false;
}

}  // namespace faultbay
