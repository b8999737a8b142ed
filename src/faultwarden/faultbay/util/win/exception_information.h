#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace faultbay {

// The exception code of a dump that was requested without a crash.
inline constexpr DWORD kSimulatedExceptionCode = 0x0517A7ED;

// The exit code of a crashed process whose exception could not be reported.
inline constexpr DWORD kCrashNotReportedExitCode = 0xFFFF7001;

#pragma pack(push, 1)

// Where a client says what a dump is about before it signals a request event.
struct ExceptionInformationBlock {
  uint64_t exception_pointers;  // The address of an EXCEPTION_POINTERS in the client.
  uint32_t thread_id;
};

// What the error-reporting module reads and fills, from outside, to hand a crash to the handler.
// The members are unaligned: copy them, and form no reference to them.
struct alignas(16) WerRegistrationRecord {
  static constexpr uint32_t kVersion = 1;

  uint32_t version;
  HANDLE dump_request_event;
  HANDLE dump_completed_event;
  uint8_t dump_in_progress;      // 1 while a dump without a crash waits for the handler.
  uint64_t information_address;  // Of the client's non-crash ExceptionInformationBlock.
  EXCEPTION_POINTERS pointers;   // To `exception` and `context`.
  EXCEPTION_RECORD exception;
  uint8_t padding[11];
  CONTEXT context;
};

#pragma pack(pop)

static_assert(sizeof(ExceptionInformationBlock) == 12);
static_assert(offsetof(ExceptionInformationBlock, thread_id) == 8);

static_assert(sizeof(WerRegistrationRecord) == 1440);
static_assert(alignof(WerRegistrationRecord) == 16);
static_assert(offsetof(WerRegistrationRecord, dump_request_event) == 4);
static_assert(offsetof(WerRegistrationRecord, dump_completed_event) == 12);
static_assert(offsetof(WerRegistrationRecord, dump_in_progress) == 20);
static_assert(offsetof(WerRegistrationRecord, information_address) == 21);
static_assert(offsetof(WerRegistrationRecord, pointers) == 29);
static_assert(offsetof(WerRegistrationRecord, exception) == 45);
static_assert(offsetof(WerRegistrationRecord, context) == 208);

}  // namespace faultbay
