#include "faultbay/util/file/file_reader.h"

#include <limits>

namespace faultbay {

bool FileReaderInterface::ReadExactly(void* buffer, size_t size) {
  return internal::ReadExactly([this](bool, void* part, size_t room) { return Read(part, room); },
                               /*can_log=*/true, buffer, size);
}

FileOperationResult WeakFileHandleFileReader::Read(void* buffer, size_t size) {
  CHECK_THAT(size, <=, size_t{std::numeric_limits<FileOperationResult>::max()});
  return internal::FileIORead(file_, /*can_log=*/true, buffer, size);
}

FileOffset WeakFileHandleFileReader::Seek(FileOffset offset, int origin) {
  return LoggingSeekFile(file_, offset, origin);
}

bool FileReader::Open(const base::FilePath& path) {
  CHECK(!file_.is_valid());
  file_.reset(LoggingOpenFileForRead(path));
  return file_.is_valid();
}

void FileReader::Close() {
  CHECK(file_.is_valid());
  file_.reset();
}

FileOperationResult FileReader::Read(void* buffer, size_t size) {
  return WeakFileHandleFileReader(file_.get()).Read(buffer, size);
}

FileOffset FileReader::Seek(FileOffset offset, int origin) {
  return LoggingSeekFile(file_.get(), offset, origin);
}

}  // namespace faultbay
