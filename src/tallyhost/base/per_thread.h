#pragma once

#include <array>
#include <optional>

// Slots that hold one pointer for each thread, cleaned up when the thread ends or, for the thread
// that unloads the library, at that time. Windows only. Thread-safe.

namespace base {

inline constexpr int kPerThreadSlotCount = 64;

using PerThreadDestructor = void (*)(void* value);
using PerThreadValues = std::array<void*, kPerThreadSlotCount>;

// Claims a slot for good, or fails if none is left. `destructor` may be null.
std::optional<int> AllocatePerThreadSlot(PerThreadDestructor destructor);

// The calling thread's value in a slot, null at first.
void*& PerThreadValue(int slot);

// Allocates the system's thread-local index, unless that has been done. Runs at load.
void InitPerThreadKey();

// Empties every slot that has a value and a destructor, and calls the one with the other. Values
// that destructors store get the same treatment, for four passes in all. Afterwards the calling
// thread has no values.
void RunPerThreadDestructors(PerThreadValues& values);

}  // namespace base
