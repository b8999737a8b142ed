/*
 * Converts levels of int64 values to bytes and back as separate strings, packed varints,
 * differences or runs. The difference form is the packed form applied to differences. In the run
 * form each run is coded against the one before, so reading must start at the front and carry the
 * previous run along. One loop does this for both decoding and counting, with a visitor that
 * either stores the values or adds up lengths.
 */
#include "dist_proc/aggregation/internal/kll-level-coding.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string_view>

#include "absl/algorithm/container.h"
#include "absl/functional/function_ref.h"
#include "absl/status/statusor.h"
#include "absl/strings/str_format.h"
#include "dist_proc/aggregation/public/default_ops.h"
#include "dist_proc/aggregation/public/wrapping.h"
#include "tessel/util/coding/coder.h"
#include "tessel/util/coding/varint.h"
#include "tessel/util/status/status.h"
#include "tessel/util/status/status_macros.h"

namespace dist_proc::aggregation::internal {
namespace {

// A cursor over varints. It does not own the bytes, which must outlive it.
class VarintReader {
 public:
  explicit VarintReader(std::string_view bytes)
      : begin_(bytes.data()), next_(begin_), end_(begin_ + bytes.size()) {}

  bool Read64(uint64_t& value) { return MoveTo(Varint::Parse64WithLimit(next_, end_, &value)); }
  bool Read32(uint32_t& value) { return MoveTo(Varint::Parse32WithLimit(next_, end_, &value)); }

  bool done() const { return next_ == end_; }
  size_t position() const { return next_ - begin_; }

 private:
  // The parser returns null for a varint that is cut off or too large. The cursor then stays where
  // it was.
  bool MoveTo(const char* next) {
    if (next == nullptr) return false;
    next_ = next;
    return true;
  }

  const char* begin_;
  const char* next_;
  const char* end_;
};

// Lets a decoder drop what it has read so far and fail in one expression.
bool Discard(std::vector<int64_t>& values) {
  values.clear();
  return false;
}

struct Run {
  int64_t value;
  int64_t length;
};

enum Tag : uint64_t { kStepAndLength = 0, kNextValue = 1, kSameLength = 2 };
constexpr int kTagBits = 2;

// Maps small changes of either sign to small numbers: 0, -1, 1, -2 become 0, 1, 2, 3.
uint64_t Zigzag(int64_t n) { return n < 0 ? -2 * n - 1 : 2 * n; }
// The inverse for 32 bits, which covers changes from -2^31 to 2^31 - 1. For example, 3 gives -1 -
// 1 = -2.
int64_t Unzigzag(uint32_t z) { return z % 2 == 0 ? int64_t{z / 2} : -int64_t{z / 2} - 1; }

// Unsigned, so for ascending values it is the true distance even where a signed difference would
// overflow, as from the smallest int64 to the largest.
uint64_t Distance(int64_t from, int64_t to) { return WrappingSubtract(to, from); }

// For 3, 3, 3, 4, 4, 4, 9 the first value stands as the run {3, 1}. The run {3, 2} has step 0 and
// change +1, giving 00 02. Then {4, 3} has step 1 and change +1, giving 2 << 2 | 1 = 09. Last, {9,
// 1} has step 5 and change -2, giving 5 << 2 = 14 (hex) and 03.
void WriteRun(Run previous, Run run, Encoder& encoder) {
  const uint64_t step = Distance(previous.value, run.value);
  const uint64_t length_change = Zigzag(run.length - previous.length);
  // Tested first, so a step of one with an unchanged length is written with this tag too.
  if (length_change == 0) {
    encoder.PutVarint64(step << kTagBits | kSameLength);
  } else if (step == 1) {
    encoder.PutVarint64(length_change << kTagBits | kNextValue);
  } else {
    encoder.PutVarint64(step << kTagBits | kStepAndLength);
    encoder.PutVarint64(length_change);
  }
}

absl::StatusOr<Run> ReadRun(Run previous, VarintReader& reader) {
  // Taken before the read, so that errors name the start of the unit.
  const size_t position = reader.position();
  uint64_t unit = 0;
  if (!reader.Read64(unit)) return util::InvalidArgumentError("invalid varint64");
  const uint64_t tag = unit & ((1 << kTagBits) - 1);
  // The shift leaves 62 bits, so the payload is never negative.
  const auto payload = static_cast<int64_t>(unit >> kTagBits);

  int64_t step = payload;
  uint32_t length_change = 0;
  switch (tag) {
    case kStepAndLength:
      if (!reader.Read32(length_change)) return util::InvalidArgumentError("invalid varint32");
      break;
    case kNextValue:
      // Must come before the cast below, which would silently drop the high bits.
      if (payload > std::numeric_limits<uint32_t>::max()) {
        return util::StatusBuilder(util::InvalidArgumentError(
                   absl::StrFormat("value %d is out of bounds (position=%d)", payload, position)))
               << " tag=" << tag;
      }
      step = 1;
      length_change = static_cast<uint32_t>(payload);
      break;
    case kSameLength:
      break;
    default:
      return util::InvalidArgumentError(
          absl::StrFormat("unrecognized code unit with tag=%d at position %d", tag, position));
  }
  // The sum may wrap. Since a step is below 2^62, a wrapped value is lower than the previous one,
  // and the caller's order check catches it.
  return Run{WrappingAdd(previous.value, step), previous.length + Unzigzag(length_change)};
}

// Visits the runs up to the first fault.
absl::Status ForEachRun(std::string_view bytes, int64_t run_limit,
                        absl::FunctionRef<void(Run)> visit) {
  // No bytes stand for no values, although the encoder cannot be given an empty level.
  if (bytes.empty()) return absl::OkStatus();
  VarintReader reader(bytes);
  uint64_t first = 0;
  if (!reader.Read64(first)) return util::InvalidArgumentError("invalid varint64");
  Run previous = {static_cast<int64_t>(first), 1};
  visit(previous);

  while (!reader.done()) {
    const size_t position = reader.position();
    ASSIGN_OR_RETURN(const Run run, ReadRun(previous, reader));
    // Checked before the visit, so a visitor can use the length as a count, and one short unit
    // cannot ask for more than `run_limit` values.
    if (run.length < 1 || run.length > run_limit) {
      return util::InvalidArgumentError(
          absl::StrFormat("invalid length=%d at position=%d", run.length, position));
    }
    if (run.value < previous.value) {
      return util::InvalidArgumentError(
          absl::StrFormat("elements not sorted starting from position=%d", position));
    }
    visit(run);
    previous = run;
  }
  return absl::OkStatus();
}

}  // namespace

std::string EncodeValue(int64_t value) {
  std::string bytes;
  DefaultOps().SerializeToString(value, bytes);
  return bytes;
}

std::optional<int64_t> DecodeValue(std::string_view bytes) {
  int64_t value = 0;
  // The value must use up the whole string: 05 05 is refused although it starts with a valid 5.
  if (DefaultOps().Deserialize(bytes, value) != std::ssize(bytes)) return std::nullopt;
  return value;
}

NonPackableValues EncodeNonPackable(absl::Span<const int64_t> values) {
  NonPackableValues encoded;
  for (const int64_t value : values) encoded.add_values(EncodeValue(value));
  return encoded;
}

bool DecodeNonPackable(const NonPackableValues& encoded, std::vector<int64_t>& values) {
  values.clear();
  for (const std::string& bytes : encoded.values()) {
    const std::optional<int64_t> value = DecodeValue(bytes);
    if (!value.has_value()) return Discard(values);
    values.push_back(*value);
  }
  return true;
}

std::string EncodePacked(absl::Span<const int64_t> values) {
  Encoder encoder;
  // A negative value becomes a large unsigned one and takes ten bytes.
  for (const int64_t value : values) encoder.PutVarint64(value);
  return std::string(encoder.bytes());
}

bool DecodePacked(std::string_view bytes, std::vector<int64_t>& values) {
  values.clear();
  for (VarintReader reader(bytes); !reader.done();) {
    uint64_t pattern = 0;
    if (!reader.Read64(pattern)) return Discard(values);
    values.push_back(static_cast<int64_t>(pattern));
  }
  return true;
}

std::string EncodeDiff(absl::Span<const int64_t> values) {
  std::vector<int64_t> differences(values.size());
  // The first value is kept as it is: -1, 0, 0, 5 becomes -1, 1, 0, 5.
  absl::c_adjacent_difference(values, differences.begin(), WrappingSubtract);
  return EncodePacked(differences);
}

bool DecodeDiff(std::string_view bytes, std::vector<int64_t>& values) {
  if (!DecodePacked(bytes, values)) return false;
  // Sums in place, undoing the differences. Wrapping keeps this defined for arbitrary input, and
  // the order check that follows refuses sums that descend.
  absl::c_partial_sum(values, values.begin(), WrappingAdd);
  return absl::c_is_sorted(values) || Discard(values);
}

bool SuitRunLength(absl::Span<const int64_t> values, int64_t run_limit) {
  // A step has to leave room for the tag.
  constexpr uint64_t kStepLimit = uint64_t{1} << (64 - kTagBits);
  // In ascending values no single step exceeds the distance from first to last, so one comparison
  // covers them all. The size test comes first because an empty span has no front or back.
  if (values.size() < 2 || Distance(values.front(), values.back()) >= kStepLimit) return false;
  size_t repeats = 0;
  // EncodeRunLength writes the first value alone and its runs from the second value on, so a run
  // that starts with the first value is one shorter as written.
  int64_t run = 1;
  for (size_t i = 1; i < values.size(); ++i) {
    const bool repeated = values[i] == values[i - 1];
    repeats += repeated;
    // At i = 1 the count starts over even for a repeat, which leaves out the first value. With a
    // limit of 12, 13 equal values therefore pass and 14 do not.
    run = repeated && i > 1 ? run + 1 : 1;
    if (run > run_limit) return false;
  }
  // Exactly half is not enough: 1, 1 has one repeat, and 2 / 2 = 1.
  return repeats > values.size() / 2;
}

// Needs at least one value, and relies on ascending order to find the end of a run by binary
// search.
std::string EncodeRunLength(absl::Span<const int64_t> values) {
  Encoder encoder;
  Run previous = {values.front(), 1};
  encoder.PutVarint64(previous.value);
  // By the time of the increment, `previous` is the run just written, so this moves to the start
  // of the next one.
  for (auto start = values.begin() + 1; start != values.end(); start += previous.length) {
    const Run run = {*start, std::upper_bound(start, values.end(), *start) - start};
    WriteRun(previous, run, encoder);
    previous = run;
  }
  return std::string(encoder.bytes());
}

absl::Status DecodeRunLength(std::string_view bytes, int64_t run_limit,
                             std::vector<int64_t>& values) {
  values.clear();
  absl::Status status = ForEachRun(
      bytes, run_limit, [&values](Run run) { values.insert(values.end(), run.length, run.value); });
  // Runs before the fault have already been stored by the visitor.
  if (!status.ok()) values.clear();
  return status;
}

int64_t CountVarints(std::string_view bytes) {
  // The last byte of a varint is the one with its top bit clear: AC 02 05 holds two, 300 and 5.
  return absl::c_count_if(bytes, [](char byte) { return (byte & 0x80) == 0; });
}

int64_t CountRunLength(std::string_view bytes, int64_t run_limit) {
  int64_t count = 0;
  // The error is dropped because the runs visited before a fault are just what the decoder would
  // have stored by then.
  ForEachRun(bytes, run_limit, [&count](Run run) { count += run.length; }).IgnoreError();
  return count;
}

}  // namespace dist_proc::aggregation::internal
