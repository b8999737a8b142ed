#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::port {

// The stack of the constructing thread. The system's symbol handler is not thread-safe, so only
// one thread at a time may use this class.
class CallStack {
 public:
  static constexpr size_t kMaxFrames = 62;

  [[gnu::noinline]] CallStack();

  // One line for each frame, from the constructor's caller outwards. The first call looks up the
  // symbols.
  std::string ToString();

 private:
  struct Symbol {
    std::string name;  // Empty if unknown.
    uint64_t displacement = 0;
  };

  static Symbol FindSymbol(uint64_t address);

  std::vector<uint64_t> addresses_;
  std::vector<Symbol> symbols_;
};

}  // namespace vorn::port
