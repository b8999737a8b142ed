#include "faultbay/util/misc/thread_context.h"

#include <cstdint>
#include <cstring>

#include "gtest/gtest.h"

// Gives each register a value of its own, sets the carry and zero flags, and takes two snapshots in
// a row. Returns the stack pointer at the calls.
extern "C" uint64_t SnapshotKnownRegisters(CONTEXT contexts[2]);
extern "C" const char kAfterFirstSnapshot[];

asm(R"(
  .text
SnapshotKnownRegisters:
  .irp name, rbx, rbp, rsi, rdi, r12, r13, r14, r15
    pushq %\name
  .endr
  subq $40, %rsp
  .set .Lvalue, 0x1122334455667700
  .irp name, rax, rdx, rbx, rbp, rsi, rdi, r8, r9, r10, r11, r12, r13, r14, r15
    movabsq $.Lvalue, %\name
    .set .Lvalue, .Lvalue + 1
  .endr
  movq %r15, %xmm5
  cmpq %rax, %rax
  stc
  call SnapshotThreadContext
kAfterFirstSnapshot:
  leaq 0x4d0(%rcx), %rcx
  call SnapshotThreadContext
  movq %rsp, %rax
  addq $40, %rsp
  .irp name, r15, r14, r13, r12, rdi, rsi, rbp, rbx
    popq %\name
  .endr
  ret
)");

namespace faultbay {
namespace {

// The second snapshot shows that the first changed nothing.
TEST(SnapshotThreadContext, RecordsAndPreservesTheCallersRegisters) {
  CONTEXT contexts[2];
  std::memset(contexts, 0xAB, sizeof(contexts));
  const uint64_t stack_pointer = SnapshotKnownRegisters(contexts);
  CONTEXT reference;
  RtlCaptureContext(&reference);

  EXPECT_EQ(contexts[0].Rip, reinterpret_cast<uint64_t>(kAfterFirstSnapshot));
  for (const CONTEXT& c : contexts) {
    uint64_t expected = 0x1122334455667700;
    for (const uint64_t value : {c.Rax, c.Rdx, c.Rbx, c.Rbp, c.Rsi, c.Rdi, c.R8, c.R9, c.R10, c.R11,
                                 c.R12, c.R13, c.R14, c.R15}) {
      EXPECT_EQ(value, expected++);
    }
    EXPECT_EQ(c.Rcx, reinterpret_cast<uint64_t>(&c));
    EXPECT_EQ(c.Rsp, stack_pointer);
    EXPECT_EQ(c.Xmm5.Low, c.R15);
    EXPECT_EQ(c.EFlags & 0x8C1, 0x41u);  // Carry and zero, but neither sign nor overflow.
    EXPECT_EQ(c.ContextFlags, 0x0010000Fu);
    EXPECT_EQ(c.MxCsr, reference.MxCsr);
    EXPECT_EQ(c.FltSave.MxCsr, reference.MxCsr);
    EXPECT_EQ(std::memcmp(&c.SegCs, &reference.SegCs, 6 * sizeof(c.SegCs)), 0);
    EXPECT_EQ(c.P1Home | c.P6Home | c.Dr0 | c.Dr7 | c.VectorControl | c.LastExceptionFromRip, 0u);
  }
}

}  // namespace
}  // namespace faultbay
