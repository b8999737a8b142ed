#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "faultbay/util/file/locked_file.h"
#include "faultbay/util/misc/uuid.h"
#include "mini_vitreon/base/file_path.h"

namespace faultbay {

// Reads a database's "settings.dat" without locking or changing it.
class SettingsReader {
 public:
  // The file's content.
  struct Data {
    static constexpr uint32_t kMagic = 0x46426473;  // "FBds"
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kUploadsEnabled = 1 << 0;

    uint32_t magic = kMagic;
    uint32_t version = kVersion;
    uint32_t options = 0;
    uint32_t padding = 0;
    // In seconds since 1970, or 0 before the first attempt.
    int64_t last_upload_attempt_time = 0;
    UUID client_id;
  };

  explicit SettingsReader(base::FilePath path) : path_(std::move(path)) {}
  virtual ~SettingsReader() = default;

  // These leave their output alone on failure.
  bool ReadClientId(UUID* client_id);
  bool ReadUploadsEnabled(bool* enabled);

 protected:
  // Reads and checks the record at the start of `file`.
  static bool ReadSettings(FileHandle file, Data* data, bool log_read_error);

  const base::FilePath& path() const { return path_; }

 private:
  virtual bool ReadData(Data* data);

  base::FilePath path_;
};

static_assert(sizeof(SettingsReader::Data) == 40);
static_assert(offsetof(SettingsReader::Data, version) == 4);
static_assert(offsetof(SettingsReader::Data, options) == 8);
static_assert(offsetof(SettingsReader::Data, last_upload_attempt_time) == 16);
static_assert(offsetof(SettingsReader::Data, client_id) == 24);

namespace internal {

struct MakeScopedLockedFileHandleOptions {
  enum class Function : uint32_t { kLoggingRead, kLoggingReadAndWrite, kQuietReadAndWrite };

  Function function;
  FileWriteMode write_mode = FileWriteMode::kReuseOrFail;
  FilePermissions permissions = FilePermissions::kInherited;
};

}  // namespace internal

// Reads and writes the file under its lock, which other processes honor too and for which every
// call waits without limit. A damaged file is replaced by a fresh one with a new client id.
// Thread-safe once Initialize has returned.
class Settings final : public SettingsReader {
 public:
  using SettingsReader::SettingsReader;

  // Creates the file if it is missing.
  bool Initialize();

  bool WriteUploadsEnabled(bool enabled);
  bool SetLastUploadAttemptTime(int64_t seconds);

 private:
  bool ReadData(Data* data) override;

  static FileHandle GetHandleFromOptions(
      const base::FilePath& path, const internal::MakeScopedLockedFileHandleOptions& options);
  LockedFile OpenLocked(const internal::MakeScopedLockedFileHandleOptions& options);

  // Returns the file, locked exclusively and holding the valid record `data`, or an invalid one.
  LockedFile OpenForReadingAndWriting(Data* data);

  // Gives the exclusively locked `file` a fresh record. Without a file, it locks one itself and
  // keeps a record that another process has repaired meanwhile.
  bool RecoverSettings(FileHandle file, Data* data);

  bool initialized_ = false;
};

}  // namespace faultbay
