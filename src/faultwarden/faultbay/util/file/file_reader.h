#pragma once

#include "faultbay/util/file/file_seeker.h"
#include "faultbay/util/win/scoped_handle.h"

namespace faultbay {

// Every failure is logged.
class FileReaderInterface : public FileSeekerInterface {
 public:
  virtual FileOperationResult Read(void* buffer, size_t size) = 0;

  // Fails unless `size` bytes come.
  bool ReadExactly(void* buffer, size_t size);
};

// Reads a file that the caller keeps open.
class WeakFileHandleFileReader final : public FileReaderInterface {
 public:
  explicit WeakFileHandleFileReader(FileHandle file) : file_(file) {}

  FileOperationResult Read(void* buffer, size_t size) override;
  FileOffset Seek(FileOffset offset, int origin) override;

 private:
  FileHandle file_;
};

// Reads a file of its own.
class FileReader final : public FileReaderInterface {
 public:
  // Open requires that no file is open, and Close that one is.
  bool Open(const base::FilePath& path);
  void Close();

  FileOperationResult Read(void* buffer, size_t size) override;
  FileOffset Seek(FileOffset offset, int origin) override;

 private:
  ScopedFileHANDLE file_;
};

}  // namespace faultbay
