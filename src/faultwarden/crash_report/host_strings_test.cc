#include "crash_report/host_strings.h"

#include <gtest/gtest.h>

#include <set>

namespace crash_reporter {
namespace {

int g_allocations_before_failure;
std::set<void*> g_blocks;

constexpr HostHeap kFailingHeap = {.allocate = [](SIZE_T size) -> void* {
                                     if (g_allocations_before_failure-- == 0) return nullptr;
                                     return *g_blocks.insert(CoTaskMemAlloc(size)).first;
                                   },
                                   .free =
                                       [](void* block) {
                                         EXPECT_EQ(g_blocks.erase(block), 1u);
                                         CoTaskMemFree(block);
                                       }};

TEST(CopyAnnotations, FreesEverythingWhicheverAllocationFails) {
  for (int failing = 0; failing < 6; ++failing) {
    g_allocations_before_failure = failing;
    char** keys = nullptr;
    char** values = nullptr;
    EXPECT_EQ(CopyAnnotations({{"a", "1"}, {"b", ""}}, &keys, &values, kFailingHeap), 0u);
    EXPECT_TRUE(keys == nullptr && values == nullptr && g_blocks.empty()) << failing;
  }
}

}  // namespace
}  // namespace crash_reporter
