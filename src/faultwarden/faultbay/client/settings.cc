#include "faultbay/client/settings.h"

#include "mini_vitreon/base/logging.h"

namespace faultbay {
namespace {

using Options = internal::MakeScopedLockedFileHandleOptions;
using enum Options::Function;

constexpr Options kOpenForRead = {kLoggingRead};
constexpr Options kOpenOrCreate = {kLoggingReadAndWrite, FileWriteMode::kReuseOrCreate};
constexpr Options kTryExisting = {kQuietReadAndWrite, FileWriteMode::kReuseOrFail};
constexpr Options kTryNew = {kQuietReadAndWrite, FileWriteMode::kCreateOrFail};

bool WriteSettings(FileHandle file, const SettingsReader::Data& data) {
  return LoggingOverwriteFile(file, &data, sizeof(data));
}

}  // namespace

bool SettingsReader::ReadClientId(UUID* client_id) {
  Data data;
  if (!ReadData(&data)) return false;
  *client_id = data.client_id;
  return true;
}

bool SettingsReader::ReadUploadsEnabled(bool* enabled) {
  Data data;
  if (!ReadData(&data)) return false;
  *enabled = (data.options & Data::kUploadsEnabled) != 0;
  return true;
}

bool SettingsReader::ReadSettings(FileHandle file, Data* data, bool log_read_error) {
  if (LoggingSeekFile(file, 0, SEEK_SET) != 0) return false;
  const auto read = log_read_error ? LoggingReadFileUntil : ReadFileUntil;
  const FileOperationResult size = read(file, data, sizeof(Data));
  if (size <= 0) return false;
  if (size != sizeof(Data)) {
    LOG_ERROR() << "Settings file too small: minimum " << sizeof(Data) << ", observed " << size;
    return false;
  }
  if (data->magic != Data::kMagic) {
    LOG_ERROR() << "Settings magic is not " << Data::kMagic;
    return false;
  }
  if (data->version != Data::kVersion) {
    LOG_ERROR() << "Settings version is not " << Data::kVersion;
    return false;
  }
  return true;
}

bool SettingsReader::ReadData(Data* data) {
  const ScopedFileHANDLE file(LoggingOpenFileForRead(path_));
  return file.is_valid() && ReadSettings(file.get(), data, /*log_read_error=*/true);
}

bool Settings::Initialize() {
  Data data;
  initialized_ = OpenForReadingAndWriting(&data).is_valid();
  return initialized_;
}

bool Settings::WriteUploadsEnabled(bool enabled) {
  Data data;
  const LockedFile file = OpenForReadingAndWriting(&data);
  data.options &= ~Data::kUploadsEnabled;
  if (enabled) data.options |= Data::kUploadsEnabled;
  return file.is_valid() && WriteSettings(file.get(), data);
}

bool Settings::SetLastUploadAttemptTime(int64_t seconds) {
  Data data;
  const LockedFile file = OpenForReadingAndWriting(&data);
  data.last_upload_attempt_time = seconds;
  return file.is_valid() && WriteSettings(file.get(), data);
}

bool Settings::ReadData(Data* data) {
  LockedFile file = OpenLocked(kOpenForRead);
  if (!file.is_valid()) return false;
  if (ReadSettings(file.get(), data, /*log_read_error=*/true)) return true;
  // The exclusive lock of the recovery would wait for this shared one.
  file.reset();
  return RecoverSettings(INVALID_HANDLE_VALUE, data);
}

FileHandle Settings::GetHandleFromOptions(const base::FilePath& path, const Options& options) {
  switch (options.function) {
    case kLoggingRead:
      return LoggingOpenFileForRead(path);
    case kLoggingReadAndWrite:
      return LoggingOpenFileForReadAndWrite(path, options.write_mode, options.permissions);
    case kQuietReadAndWrite:
      return OpenFileForReadAndWrite(path, options.write_mode, options.permissions);
  }
  NOTREACHED();
}

LockedFile Settings::OpenLocked(const Options& options) {
  const bool reads_only = options.function == kLoggingRead;
  return LockOpenFile(GetHandleFromOptions(path(), options),
                      reads_only ? FileLocking::kShared : FileLocking::kExclusive);
}

LockedFile Settings::OpenForReadingAndWriting(Data* data) {
  LockedFile file;
  bool created = false;
  if (!initialized_) {
    file = OpenLocked(kTryExisting);
    if (!file.is_valid()) {
      file = OpenLocked(kTryNew);
      created = file.is_valid();
    }
  }
  if (!file.is_valid()) file = OpenLocked(kOpenOrCreate);
  if (file.is_valid() && !ReadSettings(file.get(), data, /*log_read_error=*/!created) &&
      !RecoverSettings(file.get(), data)) {
    file.reset();
  }
  return file;
}

bool Settings::RecoverSettings(FileHandle file, Data* data) {
  LockedFile own_file;
  if (file == INVALID_HANDLE_VALUE) {
    own_file = OpenLocked(kOpenOrCreate);
    if (!own_file.is_valid()) {
      LOG_ERROR() << "Invalid file handle";
      return false;
    }
    file = own_file.get();
    if (ReadSettings(file, data, /*log_read_error=*/true)) return true;
  }
  Data fresh;
  fresh.client_id.InitializeWithNew();
  return WriteSettings(file, fresh) && ReadSettings(file, data, /*log_read_error=*/true);
}

}  // namespace faultbay
