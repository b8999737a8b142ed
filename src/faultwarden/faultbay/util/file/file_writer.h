#pragma once

#include <utility>
#include <vector>

#include "faultbay/util/file/file_seeker.h"
#include "faultbay/util/win/scoped_handle.h"

namespace faultbay {

struct WritableIoVec {
  const void* address;
  size_t size;
};

// Every failure is logged.
class FileWriterInterface : public FileSeekerInterface {
 public:
  // Writes all `size` bytes.
  virtual bool Write(const void* buffer, size_t size) = 0;

  // Writes the buffers in order, up to the first failure. An empty list is an error.
  bool WriteIoVec(const std::vector<WritableIoVec>& buffers);
};

// Writes a file that the caller keeps open.
class WeakFileHandleFileWriter final : public FileWriterInterface {
 public:
  explicit WeakFileHandleFileWriter(FileHandle file) : file_(file) {}

  bool Write(const void* buffer, size_t size) override;
  FileOffset Seek(FileOffset offset, int origin) override;

 private:
  FileHandle file_;
};

// Writes a file of its own.
class FileWriter final : public FileWriterInterface {
 public:
  FileWriter() = default;
  explicit FileWriter(ScopedFileHANDLE file) : file_(std::move(file)) {}

  // Open requires that no file is open, and Close that one is.
  bool Open(const base::FilePath& path, FileWriteMode mode, FilePermissions permissions = {});
  void Close();

  bool Write(const void* buffer, size_t size) override;
  FileOffset Seek(FileOffset offset, int origin) override;

  // For system functions that write by themselves. The writer stays its owner.
  FileHandle handle() const { return file_.get(); }

 private:
  ScopedFileHANDLE file_;
};

}  // namespace faultbay
