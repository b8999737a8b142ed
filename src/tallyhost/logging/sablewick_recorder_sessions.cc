// What travels with every batch: the session, the global state and the export options.

#include <utility>
#include <vector>

#include "absl/container/flat_hash_set.h"
#include "google/protobuf/descriptor.h"
#include "google/protobuf/message.h"
#include "google/protobuf/unknown_field_set.h"
#include "logging/sablewick_recorder.h"

namespace sablewick::logging {
namespace {

using ::google::protobuf::FieldDescriptor;
using ::google::protobuf::Message;
using ::google::protobuf::Reflection;

using Numbers = absl::flat_hash_set<int>;

Numbers UnknownNumbers(const Message& message) {
  const google::protobuf::UnknownFieldSet& unknown =
      message.GetReflection()->GetUnknownFields(message);
  Numbers numbers;
  for (int i = 0; i < unknown.field_count(); ++i) numbers.insert(unknown.field(i).number());
  return numbers;
}

std::vector<const FieldDescriptor*> KnownFields(const Message& message) {
  std::vector<const FieldDescriptor*> fields;
  message.GetReflection()->ListFields(message, &fields);
  return fields;
}

void DeleteUnknownFields(const Numbers& numbers, Message& message) {
  const Reflection& reflection = *message.GetReflection();
  if (numbers.empty() || reflection.GetUnknownFields(message).empty()) return;
  google::protobuf::UnknownFieldSet& unknown = *reflection.MutableUnknownFields(&message);
  for (const int number : numbers) unknown.DeleteByNumber(number);
}

// Drops from `to`, and from the messages inside it that a merge will merge into, every unknown
// field whose number `from` has among its own unknown fields. After the merge such a field holds
// what `from` had alone, whether the field is singular or repeated in a newer schema: a message
// replaces the unknown fields that it carries, where a known repeated field would be appended to.
void DropUnknownFieldsOf(const Message& from, Message& to) {
  DeleteUnknownFields(UnknownNumbers(from), to);
  const Reflection& from_reflection = *from.GetReflection();
  const Reflection& to_reflection = *to.GetReflection();
  for (const FieldDescriptor* field : KnownFields(from)) {
    if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE || field->is_repeated() ||
        !to_reflection.HasField(to, field)) {
      continue;
    }
    DropUnknownFieldsOf(from_reflection.GetMessage(from, field),
                        *to_reflection.MutableMessage(&to, field));
  }
}

// Once `to` has merged `from`: drops from `to`, at every depth, each unknown copy of a field that
// `from` set as a known one. A value that the schema does not know, such as a newer enumerator, is
// kept as an unknown field and written after the known ones, so a reader that knows it would take
// it over the later, known value. Within one message the order of the two is lost, and the known
// one is kept.
void DropUnknownCopiesOfKnownFields(const Message& from, Message& to) {
  const std::vector<const FieldDescriptor*> fields = KnownFields(from);
  Numbers numbers;
  for (const FieldDescriptor* field : fields) numbers.insert(field->number());
  DeleteUnknownFields(numbers, to);

  const Reflection& from_reflection = *from.GetReflection();
  const Reflection& to_reflection = *to.GetReflection();
  for (const FieldDescriptor* field : fields) {
    if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
    if (!field->is_repeated()) {
      DropUnknownCopiesOfKnownFields(from_reflection.GetMessage(from, field),
                                     *to_reflection.MutableMessage(&to, field));
      continue;
    }
    // The merge appended the elements of `from` to those that `to` had.
    const int count = from_reflection.FieldSize(from, field);
    const int first = to_reflection.FieldSize(to, field) - count;
    for (int i = 0; i < count; ++i) {
      DropUnknownCopiesOfKnownFields(from_reflection.GetRepeatedMessage(from, field, i),
                                     *to_reflection.MutableRepeatedMessage(&to, field, first + i));
    }
  }
}

void MergeKeepingLatestUnknownFields(const Message& from, Message& to) {
  DropUnknownFieldsOf(from, to);
  to.MergeFrom(from);
  DropUnknownCopiesOfKnownFields(from, to);
}

}  // namespace

std::unique_ptr<RecorderSession> SablewickRecorder::NewSession() {
  auto session = std::make_unique<RecorderSession>();
  session->start_steady_time = steady_clock_->SteadyNow();
  session->start_time = clock_->TimeNow();
  session->id = session_id_generator_->GenerateSessionId();
  session->invariants = std::make_unique<SessionInvariants>();
  return session;
}

void SablewickRecorder::StartNewSession(std::unique_ptr<SessionInvariants> invariants,
                                        bool export_first) {
  if (export_first) {
    absl::MutexLock lock(&mu_);
    Export(/*final=*/false);
  }
  std::unique_ptr<RecorderSession> session = NewSession();
  absl::MutexLock lock(&state_mu_);
  session->invariants = std::move(invariants != nullptr ? invariants : session_->invariants);
  session_ = std::move(session);
  session_start_steady_time_.store(session_->start_steady_time, std::memory_order_release);
}

SessionInvariants SablewickRecorder::GetSessionInvariants() {
  absl::MutexLock lock(&state_mu_);
  return *session_->invariants;
}

void SablewickRecorder::MergeSessionInvariants(const SessionInvariants& invariants) {
  absl::MutexLock lock(&state_mu_);
  if (invariants.has_static_flags()) session_->invariants->clear_static_flags();
  MergeKeepingLatestUnknownFields(invariants, *session_->invariants);
}

GlobalState SablewickRecorder::GetGlobalState() {
  absl::MutexLock lock(&state_mu_);
  return global_state_;
}

void SablewickRecorder::MergeGlobalState(const GlobalState& state) {
  absl::MutexLock lock(&state_mu_);
  if (state.has_live_games_state()) global_state_.clear_live_games_state();
  MergeKeepingLatestUnknownFields(state, global_state_);
}

void SablewickRecorder::SetExperimentToken(std::string_view token) {
  ChangeExperimentToken(std::string(token));
}

void SablewickRecorder::ClearExperimentToken() { ChangeExperimentToken(std::nullopt); }

void SablewickRecorder::ChangeExperimentToken(std::optional<std::string> token) {
  absl::MutexLock export_lock(&mu_);
  {
    absl::MutexLock lock(&state_mu_);
    if (token == experiment_token_) return;
  }
  Export(/*final=*/false);
  absl::MutexLock lock(&state_mu_);
  experiment_token_ = std::move(token);
}

void SablewickRecorder::SetMuffinetCookie(std::string_view cookie) {
  std::string copy(cookie);
  absl::MutexLock lock(&state_mu_);
  muffinet_cookie_ = std::move(copy);
}

void SablewickRecorder::AddTestCode(int64_t code) {
  absl::MutexLock lock(&state_mu_);
  test_codes_.insert(code);
}

SablewickRecorder::ExportState SablewickRecorder::CopyExportState() {
  ExportState state;
  absl::MutexLock lock(&state_mu_);
  state.session = {session_->id, session_->start_time, session_->start_steady_time,
                   std::make_unique<SessionInvariants>(*session_->invariants)};
  state.global_state = global_state_;
  if (experiment_token_) state.options.experiment_tokens = {*experiment_token_};
  state.options.muffinet_cookie = muffinet_cookie_;
  state.options.test_codes = test_codes_;
  return state;
}

}  // namespace sablewick::logging
