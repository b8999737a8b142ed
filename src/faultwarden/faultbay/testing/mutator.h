#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace faultbay::test {

// Damages byte strings. One seed always gives the same sequence of damage.
class Mutator {
 public:
  explicit Mutator(uint32_t seed) : random_(seed) {}

  std::string Mutate(std::string bytes) {
    for (size_t edits = 1 + Below(3); edits > 0 && !bytes.empty(); --edits) Edit(bytes);
    return bytes;
  }

 private:
  size_t Below(size_t limit) { return random_() % limit; }

  void Edit(std::string& bytes) {
    constexpr uint32_t kTellingNumbers[] = {0, 1, 2, 56, 76695844, 0x7FFFFFFF, 0xFFFFFFFF};
    constexpr const char* kTellingTexts[] = {"..\\", "../../", "C:", "\\", "\xFF"};
    const size_t at = Below(bytes.size());
    switch (Below(6)) {
      case 0:
        bytes[at] ^= 1 << Below(8);
        break;
      case 1:
        bytes[at] = Below(256);
        break;
      case 2:
        bytes.replace(
            at & ~size_t{3}, 4,
            reinterpret_cast<const char*>(&kTellingNumbers[Below(std::size(kTellingNumbers))]), 4);
        break;
      case 3:
        bytes.insert(at, kTellingTexts[Below(std::size(kTellingTexts))]);
        break;
      case 4:
        bytes.erase(at, 1 + Below(8));
        break;
      default:
        bytes.resize(at);
    }
  }

  std::mt19937 random_;
};

}  // namespace faultbay::test
