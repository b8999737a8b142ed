#include "faultbay/util/misc/thread_context.h"

#include <cstddef>

// The offsets that the routine below relies on.
static_assert(sizeof(CONTEXT) == 0x4d0 && alignof(CONTEXT) == 16);
static_assert(offsetof(CONTEXT, ContextFlags) == 0x30);
static_assert(offsetof(CONTEXT, MxCsr) == 0x34);
static_assert(offsetof(CONTEXT, SegCs) == 0x38);
static_assert(offsetof(CONTEXT, EFlags) == 0x44);
static_assert(offsetof(CONTEXT, Rax) == 0x78);
static_assert(offsetof(CONTEXT, Rip) == 0xf8);
static_assert(offsetof(CONTEXT, FltSave) == 0x100);
static_assert((CONTEXT_FULL | CONTEXT_SEGMENTS) == 0x0010000f);

// Compiled code could not promise to leave the caller's registers alone. Rax is the only scratch
// register; it and the flags wait on the stack, below the return address.
asm(R"(
  .text
  .p2align 4
  .globl SnapshotThreadContext
  .def SnapshotThreadContext; .scl 2; .type 32; .endef
  .seh_proc SnapshotThreadContext
SnapshotThreadContext:
  pushfq
  .seh_stackalloc 8
  pushq %rax
  .seh_stackalloc 8
  .seh_endprologue

  movl $0x4d0, %eax
1:
  subl $8, %eax
  movq $0, (%rcx,%rax)
  jnz 1b

  movl $0x0010000f, 0x30(%rcx)
  stmxcsr 0x34(%rcx)
  fxsave 0x100(%rcx)

  .set .Lfield, 0x38
  .irp selector, cs, ds, es, fs, gs, ss
    movw %\selector, .Lfield(%rcx)
    .set .Lfield, .Lfield + 2
  .endr

  .set .Lfield, 0x78
  .irp name, rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8, r9, r10, r11, r12, r13, r14, r15
    movq %\name, .Lfield(%rcx)
    .set .Lfield, .Lfield + 8
  .endr

  # Rax, the flags, Rip and Rsp as they were in the caller.
  movq (%rsp), %rax
  movq %rax, 0x78(%rcx)
  movl 8(%rsp), %eax
  movl %eax, 0x44(%rcx)
  movq 16(%rsp), %rax
  movq %rax, 0xf8(%rcx)
  addq $24, 0x98(%rcx)

  popq %rax
  popfq
  ret
  .seh_endproc
)");
