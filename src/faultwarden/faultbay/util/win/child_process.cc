#include "faultbay/util/win/child_process.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <memory>
#include <span>
#include <string_view>

#include "faultbay/util/win/system_function.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay {
namespace {

// Under load, Wine now and then fails to set up a new process, and the same call then succeeds.
constexpr int kStartAttempts = 3;

// The process-creation attribute that restricts inheritance to chosen handles.
class HandleListAttribute {
 public:
  static bool IsSupported() { return api().initialize != nullptr && api().update != nullptr; }

  ~HandleListAttribute() {
    if (list_ != nullptr && api().destroy != nullptr) api().destroy(list_);
  }

  // `handles` must outlive this object. Logs and returns null on failure.
  LPPROC_THREAD_ATTRIBUTE_LIST Build(std::span<HANDLE> handles) {
    SIZE_T size = 0;
    if (api().initialize(nullptr, 1, 0, &size)) {
      LOG_ERROR() << "InitializeProcThreadAttributeList (size) succeeded, expected failure";
      return nullptr;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      LOG_LAST_ERROR() << "InitializeProcThreadAttributeList (size)";
      return nullptr;
    }

    storage_ = std::make_unique<std::byte[]>(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    if (!api().initialize(list, 1, 0, &size)) {
      LOG_LAST_ERROR() << "InitializeProcThreadAttributeList";
      return nullptr;
    }
    list_ = list;

    if (!api().update(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                      handles.size_bytes(), nullptr, nullptr)) {
      LOG_LAST_ERROR() << "UpdateProcThreadAttribute";
      return nullptr;
    }
    return list;
  }

 private:
  struct Api {
    template <typename Function>
    static Function* Find(const char* name) {
      return GetSystemFunction<Function>(L"kernel32.dll", name);
    }

    using Initialize = decltype(InitializeProcThreadAttributeList);
    using Update = decltype(UpdateProcThreadAttribute);
    using Destroy = decltype(DeleteProcThreadAttributeList);

    Initialize* initialize = Find<Initialize>("InitializeProcThreadAttributeList");
    Update* update = initialize ? Find<Update>("UpdateProcThreadAttribute") : nullptr;
    Destroy* destroy = Find<Destroy>("DeleteProcThreadAttributeList");
  };

  static const Api& api() {
    static const Api api;
    return api;
  }

  std::unique_ptr<std::byte[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A console, a duplicate or a handle that is not inheritable would make CreateProcess fail.
void AddStandardHandle(HANDLE handle, std::vector<HANDLE>& handles) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) return;
  DWORD flags = 0;
  if (!GetHandleInformation(handle, &flags) || (flags & HANDLE_FLAG_INHERIT) == 0) return;
  if (std::ranges::find(handles, handle) == handles.end()) handles.push_back(handle);
}

// The system's DLL runner is found through the command line, like a command typed in a shell.
const wchar_t* ApplicationName(const base::FilePath& program) {
  constexpr std::wstring_view kRunner = L"rundll32.exe";
  const std::wstring& path = program.value();
  const bool is_runner = path.size() >= kRunner.size() &&
                         _wcsicmp(&path[path.size() - kRunner.size()], kRunner.data()) == 0;
  return is_runner ? nullptr : path.c_str();
}

}  // namespace

ScopedKernelHANDLE StartChildProcess(const base::FilePath& program, std::wstring command_line,
                                     std::vector<HANDLE> handles) {
  STARTUPINFOEXW extended = {};
  STARTUPINFOW& startup = extended.StartupInfo;
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_FORCEOFFFEEDBACK;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);

  DWORD creation_flags = 0;
  HandleListAttribute attribute;
  if (HandleListAttribute::IsSupported()) {
    for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
      AddStandardHandle(handle, handles);
    }
    extended.lpAttributeList = attribute.Build(handles);
    if (extended.lpAttributeList == nullptr) return {};
    startup.cb = sizeof(extended);
    creation_flags = EXTENDED_STARTUPINFO_PRESENT;
  }

  PROCESS_INFORMATION child;
  for (int attempt = 1; !CreateProcessW(ApplicationName(program), command_line.data(), nullptr,
                                        nullptr, /*bInheritHandles=*/TRUE, creation_flags, nullptr,
                                        nullptr, &startup, &child);
       ++attempt) {
    LOG_LAST_ERROR() << "CreateProcess";
    if (attempt == kStartAttempts) return {};
  }
  if (!CloseHandle(child.hThread)) LOG_LAST_ERROR_AS_WARNING() << "CloseHandle thread";
  return ScopedKernelHANDLE(child.hProcess);
}

}  // namespace faultbay
