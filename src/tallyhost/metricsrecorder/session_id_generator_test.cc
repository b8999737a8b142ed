/*
 * Checks ids made on two threads at once, and a draw of length zero.
 */
#include "metricsrecorder/session_id_generator.h"

#include <set>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace lumen::games::metricsrecorder {
namespace {

TEST(SessionIdGenerator, ThreadsGetDistinctIdsOverTheWholeAlphabet) {
  BaseSessionIdGenerator generator;
  std::vector<std::string> ids(200);
  const auto fill = [&](size_t first) {
    // Steps of two give one thread the odd slots and the other the even ones, so no slot is
    // shared.
    for (size_t i = first; i < ids.size(); i += 2) ids[i] = generator.GenerateSessionId();
  };
  std::thread other(fill, 1);
  fill(0);
  other.join();

  std::set<char> letters;
  for (const std::string& id : ids) {
    EXPECT_EQ(id.size(), 36u);
    letters.insert(id.begin(), id.end());
  }
  // 7,200 letters are drawn, so missing one of the 26 by chance is practically impossible.
  EXPECT_EQ(std::string(letters.begin(), letters.end()), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(std::set(ids.begin(), ids.end()).size(), ids.size());
}

TEST(RandomString, DrawsNothingForLengthZero) { EXPECT_EQ(RandomString(0, ""), ""); }

}  // namespace
}  // namespace lumen::games::metricsrecorder
