#include "vorn/base/referent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "vorn/base/container_allocator.h"
#include "vorn/base/weak_referent.h"

namespace vorn::base {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

struct BlockTracker : AllocationTracker {
  void OnAllocate(void* block, size_t) override { blocks.insert(block); }
  void OnDeallocate(void* block) override { EXPECT_EQ(blocks.erase(block), 1u); }
  std::set<void*> blocks;
};

struct TrackedAllocator : Allocator {
  explicit TrackedAllocator(std::shared_ptr<BlockTracker> tracker) : Allocator(tracker) {}
  void* Allocate(size_t size) override { return std::malloc(size); }
  void Deallocate(void* block) override { std::free(block); }
};

struct Interface {
  virtual ~Interface() = default;
};

// Its WeakReferent does not lie at the start of its block.
struct Node : Interface, WeakReferent {
  explicit Node(std::atomic<int>* deaths = nullptr, ReferentPtr<Node> child = nullptr)
      : deaths(deaths), child(std::move(child)) {}
  ~Node() override {
    if (deaths != nullptr) ++*deaths;
  }
  std::atomic<int>* deaths;
  ReferentPtr<Node> child;
};

class AllocatableTest : public testing::Test {
 protected:
  ~AllocatableTest() override {
    EXPECT_THAT(tracker_->blocks, IsEmpty());
    EXPECT_EQ(allocator_->ref_count(), 1);
  }

  const std::shared_ptr<BlockTracker> tracker_ = std::make_shared<BlockTracker>();
  const ReferentPtr<Allocator> allocator_{new TrackedAllocator(tracker_)};
};

TEST_F(AllocatableTest, NestedObjectsEachReturnToTheirOwnAllocator) {
  // The inner node is allocated and constructed between the outer one's allocation and
  // construction.
  const ReferentPtr outer(new (allocator_) Node(nullptr, ReferentPtr(new Node)));
  EXPECT_EQ(outer->allocator().get(), allocator_.get());
  EXPECT_EQ(outer->child->allocator().get(),
            allocator_->GetAllocatorForLifetime(AllocationLifetime::kMediumTerm).get());
  EXPECT_THAT(tracker_->blocks, SizeIs(1));

  const WeakRef weak(outer);
  EXPECT_THAT(tracker_->blocks, SizeIs(2));
}

TEST_F(AllocatableTest, OnlyContainerElementsAdoptThePlacementAllocator) {
  struct Element : Allocatable {};
  ContainerAllocator<Element> container(allocator_);
  Element* element = container.allocate(1);
  container.construct(element);
  EXPECT_EQ(element->allocator().get(), allocator_.get());
  EXPECT_FALSE(Element().allocator());
  std::destroy_at(element);
  container.deallocate(element, 1);
}

TEST_F(AllocatableTest, AThrowingConstructorReturnsTheBlock) {
  struct Thrower {
    Thrower() { throw std::runtime_error("no"); }
    virtual ~Thrower() = default;
  };
  struct ThrowsEarly : Thrower, Referent {};
  struct ThrowsLate : Referent, Thrower {};
  EXPECT_THROW(MakeReferent<ThrowsEarly>(allocator_), std::runtime_error);
  EXPECT_THROW(MakeReferent<ThrowsLate>(allocator_), std::runtime_error);
}

TEST(WeakRef, FollowsTheLastStrongReference) {
  std::atomic<int> deaths = 0;
  ReferentPtr node = MakeReferent<Node>(nullptr, &deaths);
  const WeakRef weak(node);
  ReferentPtr<Interface> interface = node;
  const Node* address = node.get();

  node.Reset();
  EXPECT_EQ(weak.Lock().get(), address);
  EXPECT_EQ(deaths, 0);

  interface.Reset();
  EXPECT_FALSE(weak.Lock());
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(WeakRef(node).Lock());
}

TEST(WeakRef, DeletesAnUnownedReferentAndSaysSo) {
  std::atomic<int> deaths = 0;
  testing::internal::CaptureStderr();
  const WeakRef weak(new Node(&deaths));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("] Input pointer was not owned by a ReferentPtr and will be deleted"));
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(weak.Lock());
}

TEST(WeakRef, NeverRevivesADyingReferent) {
  constexpr int kNodes = 20'000;
  std::atomic<int> deaths = 0;
  std::vector<ReferentPtr<Node>> nodes;
  for (int i = 0; i < kNodes; ++i) nodes.push_back(MakeReferent<Node>(nullptr, &deaths));
  // Each thread makes its own weak references, so the threads also race for the proxies.
  const auto drop_and_lock = [&](std::vector<ReferentPtr<Node>> own) {
    for (ReferentPtr<Node>& node : own) {
      const WeakRef weak(node);
      node.Reset();
      for (int i = 0; i < 20; ++i) {
        if (const ReferentPtr strong = weak.Lock()) {
          ASSERT_EQ(strong->deaths, &deaths);
        }
      }
    }
  };
  std::thread other(drop_and_lock, nodes);
  drop_and_lock(std::move(nodes));
  other.join();
  EXPECT_EQ(deaths, kNodes);
}

}  // namespace
}  // namespace vorn::base
