/*
 * Checks that a Tracer dies with its last reference and not before, and that Finish returns the
 * listener once.
 */
#include "base/tracer.h"

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(Tracer, LivesUntilItsLastReferenceGoes) {
  auto* tracer = new NoopTracer;
  tracer->Ref();
  tracer->Ref();
  tracer->Unref();
  // The delete happens in the child process of the death test, so the tracer still exists here for
  // the last Unref.
  EXPECT_DEATH(delete tracer, "Deleting a Tracer with a non-zero refcount");
  tracer->Unref();
}

TEST(Tracer, HandsBackItsListenerOnce) {
  NoopTracer tracer;
  // The pointer is only compared and never dereferenced, so any distinct address will do.
  auto* const listener = reinterpret_cast<Tracer::Listener*>(&tracer);
  tracer.Start(absl::FromUnixNanos(5), listener);
  EXPECT_EQ(tracer.Finish(absl::FromUnixNanos(9)), listener);
  EXPECT_EQ(tracer.end_time_ns() - tracer.start_time_ns(), 4);
  EXPECT_EQ(tracer.Finish(absl::FromUnixNanos(9)), nullptr);
}

}  // namespace
}  // namespace base
