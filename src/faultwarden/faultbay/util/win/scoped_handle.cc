#include "faultbay/util/win/scoped_handle.h"

#include "faultbay/util/file/file_io.h"

namespace faultbay::internal {

void FileTraits::Free(HANDLE handle) { CheckedCloseFile(handle); }

void KernelTraits::Free(HANDLE handle) { CHECK_WIN32(CloseHandle(handle)) << "CloseHandle"; }

void SearchTraits::Free(HANDLE handle) { CHECK_WIN32(FindClose(handle)) << "FindClose"; }

void LocalAllocTraits::Free(HANDLE memory) {
  if (LocalFree(memory) != nullptr) LOG_LAST_ERROR() << "LocalFree";
}

void VectoredExceptionTraits::Free(HANDLE handle) {
  CHECK_WIN32(::RemoveVectoredExceptionHandler(handle));
}

}  // namespace faultbay::internal
