/*
 * Tests the listener tree through numbered leaves that write to a shared journal when they hear an
 * event or are destroyed. The fixture's Hear and Destroy return the journal and empty it, so a
 * check sees just what its own call caused. The tests cover event order, removal, combining, and
 * the limits on depth and on the number of leaves.
 */
#include "tessel/perftools/tracing/multiplex_trace_event_listener.h"

#include <numeric>
#include <utility>

#include "base/log_recorder.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace perftools::tracing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Enters its number in a journal when it hears an event, and the negated number when it ends.
class Leaf final : public TraceEventListener {
 public:
  Leaf(std::vector<int>& journal, int number) : journal_(journal), number_(number) {}
  ~Leaf() override { journal_.push_back(-number_); }

  void OnEvent(TraceEvent, std::string_view) override { journal_.push_back(number_); }
  TraceEventListener* Combine(TraceEventListener&) override {
    // The factor of ten tells a combined leaf from its source in the journal.
    return new Leaf(journal_, number_ * 10);
  }

 private:
  // A reference to the fixture's journal, so leaves have to be destroyed before the fixture is.
  std::vector<int>& journal_;
  const int number_;
};

class MuxTest : public testing::Test {
 protected:
  TraceEventListener* NewLeaf(int number) { return new Leaf(journal_, number); }

  // The leaves 1 to `count`.
  std::vector<TraceEventListener*> NewLeaves(size_t count) {
    std::vector<TraceEventListener*> leaves;
    for (size_t i = 1; i <= count; ++i) leaves.push_back(NewLeaf(static_cast<int>(i)));
    return leaves;
  }

  std::vector<int> Hear(TraceEventListener* tree, TraceEvent event = TraceEvent::kMark) {
    tree->OnEvent(event, "");
    return std::exchange(journal_, {});
  }

  std::vector<int> Destroy(TraceEventListener* tree) {
    tree->Destroy();
    return std::exchange(journal_, {});
  }

  std::vector<int> journal_;
};

TEST_F(MuxTest, EndingsAndDestructionGoBackwards) {
  TraceEventListener* tree = BuildBalancedMux(NewLeaves(3), 0, 3);
  std::vector<int> backwards;
  // Runs through all the TraceEvent values, which are numbered 1 to 20, and collects those heard
  // in reverse.
  for (int event = 1; event <= 20; ++event) {
    const std::vector<int> order = Hear(tree, static_cast<TraceEvent>(event));
    if (order == std::vector{3, 2, 1}) {
      backwards.push_back(event);
    } else {
      EXPECT_THAT(order, ElementsAre(1, 2, 3));
    }
  }
  EXPECT_THAT(backwards, ElementsAre(2, 4, 8, 14, 19));
  EXPECT_THAT(Destroy(tree), ElementsAre(-3, -2, -1));
}

TEST_F(MuxTest, ShrinksToItsLastLeaf) {
  const std::vector<TraceEventListener*> leaves = NewLeaves(5);
  TraceEventListener* tree = BuildBalancedMux(leaves, 0, 5);
  // Removing the root changes nothing inside the tree, so it can still be used below. A listener
  // that is not in the tree leaves the root as it was.
  EXPECT_EQ(tree->Remove(tree), nullptr);
  EXPECT_EQ(tree->Remove(DefaultTraceEventListener()), tree);
  EXPECT_EQ(tree->Depth(), 3);

  // The tree starts as ((1 2) (3 (4 5))). Taking out leaf 5 leaves ((1 2) (3 4)), so the depth
  // falls from 3 to 2 although the root's child stays the same object.
  for (const auto& [index, depth] : {std::pair(4, 2), {0, 2}, {2, 1}, {1, 0}}) {
    EXPECT_TRUE(tree->Contains(leaves[index]));
    tree = tree->Remove(leaves[index]);
    EXPECT_FALSE(tree->Contains(leaves[index]));
    EXPECT_EQ(tree->Depth(), depth);
    // The removed leaf is still alive and belongs to the test, which ends it here.
    EXPECT_THAT(Destroy(leaves[index]), ElementsAre(-index - 1));
  }
  EXPECT_EQ(tree, leaves[3]);
  Destroy(tree);
}

TEST_F(MuxTest, CombinesOnlyTheLeavesThatYieldSomething) {
  TraceEventListener* const noop = DefaultTraceEventListener();
  // The no-op listener can sit in the tree twice because its Destroy does nothing.
  TraceEventListener* tree = new Mux(new Mux(noop, NewLeaf(1)), new Mux(NewLeaf(2), noop));
  TraceEventListener* combined = tree->Combine(*noop);
  // The no-op leaves combine to null, so both inner nodes shrink to one leaf and a single Mux
  // joins 10 and 20.
  EXPECT_EQ(combined->Depth(), 1);
  EXPECT_THAT(Destroy(combined), ElementsAre(-20, -10));
  EXPECT_THAT(Destroy(tree), ElementsAre(-2, -1));
}

TEST_F(MuxTest, RebalancesBeyondTheMaximumDepthAndKeepsTheOrder) {
  TraceEventListener* tree = NewLeaf(1);
  // A chain of 26 leaves has depth 25, which is still allowed. The 27th leaf would make it 26, and
  // the rebuilt tree needs just 5 levels, since 27 is at most 32.
  for (int number = 2; number <= 26; ++number) tree = new Mux(tree, NewLeaf(number));
  EXPECT_EQ(tree->Depth(), 25);
  tree = new Mux(tree, NewLeaf(27));
  EXPECT_EQ(tree->Depth(), 5);

  std::vector<int> in_order(27);
  std::iota(in_order.begin(), in_order.end(), 1);
  EXPECT_EQ(Hear(tree), in_order);
  Destroy(tree);
}

TEST_F(MuxTest, DropsTheOldestLeavesBeyondTheMaximumCount) {
#ifndef _WIN32
  GTEST_SKIP() << "Millions of allocations are too slow under the sanitizers";
#endif
  base::ScopedLogRecorder log;
  TraceEventListener* tree = BuildBalancedMux(NewLeaves(Mux::kMaxListeners), 0, Mux::kMaxListeners);
  // The full tree has depth 20. Six more levels bring it to 26, and only then are the leaves
  // counted: 1048582, six too many. The first six are destroyed, and the rest fit into depth 20
  // again.
  for (int i = 0; i < 6; ++i) tree = new Mux(tree, DefaultTraceEventListener());
  EXPECT_THAT(journal_, ElementsAre(-1, -2, -3, -4, -5, -6));
  EXPECT_EQ(tree->Depth(), 20);
  EXPECT_THAT(log.Take(),
              Contains(HasSubstr("listeners 1048582 exceeds maximum of 1048576 @Stack trace:")));
  Destroy(tree);
}

}  // namespace
}  // namespace perftools::tracing
