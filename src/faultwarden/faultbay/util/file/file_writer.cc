#include "faultbay/util/file/file_writer.h"

#include <algorithm>

namespace faultbay {

bool FileWriterInterface::WriteIoVec(const std::vector<WritableIoVec>& buffers) {
  if (buffers.empty()) {
    LOG_ERROR() << "WriteIoVec(): no iovecs";
    return false;
  }
  return std::ranges::all_of(
      buffers, [this](const WritableIoVec& buffer) { return Write(buffer.address, buffer.size); });
}

bool WeakFileHandleFileWriter::Write(const void* buffer, size_t size) {
  return LoggingWriteFile(file_, buffer, size);
}

FileOffset WeakFileHandleFileWriter::Seek(FileOffset offset, int origin) {
  return LoggingSeekFile(file_, offset, origin);
}

bool FileWriter::Open(const base::FilePath& path, FileWriteMode mode, FilePermissions permissions) {
  CHECK(!file_.is_valid());
  file_.reset(LoggingOpenFileForWrite(path, mode, permissions));
  return file_.is_valid();
}

void FileWriter::Close() {
  CHECK(file_.is_valid());
  file_.reset();
}

bool FileWriter::Write(const void* buffer, size_t size) {
  return LoggingWriteFile(file_.get(), buffer, size);
}

FileOffset FileWriter::Seek(FileOffset offset, int origin) {
  return LoggingSeekFile(file_.get(), offset, origin);
}

}  // namespace faultbay
