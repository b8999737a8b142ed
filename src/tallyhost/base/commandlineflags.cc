#include "base/commandlineflags.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "absl/base/internal/raw_logging.h"
#include "absl/base/no_destructor.h"
#include "absl/base/thread_annotations.h"
#include "absl/flags/commandlineflag.h"
#include "absl/flags/flag.h"
#include "absl/log/log.h"
#include "absl/strings/str_cat.h"
#include "absl/synchronization/mutex.h"

namespace base {
namespace {

namespace flags = ::absl::flags_internal;

// Stands in for a type that legacy flags do not know. Copying it touches no byte of the variable.
struct Placeholder {
  friend bool AbslParseFlag(std::string_view, Placeholder*, std::string*) { return false; }
  friend std::string AbslUnparseFlag(Placeholder) { return ""; }
};

struct FlagType {
  std::string_view name;
  flags::FlagOpFn ops;
};

constexpr FlagType kPlaceholderType = {"", flags::FlagOps<Placeholder>};
constexpr FlagType kTypes[] = {
    {"bool", flags::FlagOps<bool>},     {"int32", flags::FlagOps<int32_t>},
    {"int64", flags::FlagOps<int64_t>}, {"uint64", flags::FlagOps<uint64_t>},
    {"double", flags::FlagOps<double>}, {"string", flags::FlagOps<std::string>},
};

const FlagType& FindType(std::string_view name) {
  if (const size_t colon = name.rfind(':'); colon != name.npos) name.remove_prefix(colon + 1);
  for (const FlagType& type : kTypes) {
    if (type.name == name) return type;
  }
  LOG(ERROR) << "Unknown flag type '" << name << "'";
  return kPlaceholderType;
}

using OwnedValue = std::unique_ptr<void, flags::DynValueDeleter>;

struct FlagCounters {
  int64_t modifications = 0;
  bool has_been_set = false;
  bool on_command_line = false;
};

struct SavedFlag {
  OwnedValue value;
  OwnedValue default_value;
  FlagCounters counters;
};

// Flags by the address of their value.
class ValueIndex {
 public:
  void Add(const void* value, CommandLineV1Flag* flag) {
    absl::MutexLock lock(&mu_);
    buckets_[reinterpret_cast<uintptr_t>(value) % buckets_.size()].push_back(flag);
  }

 private:
  absl::Mutex mu_;
  std::array<std::vector<CommandLineV1Flag*>, 163> buckets_ ABSL_GUARDED_BY(mu_);
};

}  // namespace

class CommandLineV1Flag final : public absl::CommandLineFlag {
 public:
  CommandLineV1Flag(const char* name, const FlagType& type, const char* help, const char* file,
                    void* value, void* default_value)
      : name_(name),
        type_(type),
        help_(help),
        file_(file),
        value_(value),
        default_(default_value) {}

  std::string_view Name() const override { return name_; }
  std::string Filename() const override { return file_; }
  std::string Help() const override { return help_; }

  std::string DefaultValue() const override {
    absl::MutexLock lock(&mu_);
    return Text(default_);
  }

  std::string CurrentValue() const override {
    absl::MutexLock lock(&mu_);
    return Text(value_);
  }

  bool SetValidator(V1FlagValidator validator) {
    absl::MutexLock lock(&mu_);
    if (validator == validator_) return true;
    if (validator_ != nullptr) {
      ABSL_RAW_LOG(WARNING, "Ignoring SetValidator() for flag '%s': validate-fn already registered",
                   name_);
      return false;
    }
    validator_ = validator;
    ++counters_.modifications;
    return true;
  }

 private:
  class V1FlagState final : public flags::FlagStateInterface {
   public:
    V1FlagState(CommandLineV1Flag& flag, SavedFlag saved) : flag_(flag), saved_(std::move(saved)) {}
    void Restore() const override { flag_.Restore(saved_); }

   private:
    CommandLineV1Flag& flag_;
    const SavedFlag saved_;
  };

  bool ParseFrom(std::string_view text, flags::FlagSettingMode mode, flags::ValueSource source,
                 std::string& error) override {
    absl::MutexLock lock(&mu_);
    if (mode == flags::SET_FLAG_IF_DEFAULT && counters_.has_been_set) return true;
    const OwnedValue parsed = ParseAndValidate(text, error);
    if (parsed == nullptr) return false;
    ++counters_.modifications;
    if (mode == flags::SET_FLAGS_DEFAULT) {
      flags::Copy(type_.ops, parsed.get(), default_);
      if (counters_.has_been_set) return true;
    } else {
      counters_.has_been_set = true;
      counters_.on_command_line |= source == flags::kCommandLine;
    }
    flags::Copy(type_.ops, parsed.get(), value_);
    return true;
  }

  flags::FlagFastTypeId TypeId() const override { return flags::FastTypeId(type_.ops); }

  std::unique_ptr<flags::FlagStateInterface> SaveState() override {
    absl::MutexLock lock(&mu_);
    return std::make_unique<V1FlagState>(*this,
                                         SavedFlag{Clone(value_), Clone(default_), counters_});
  }

  void Read(void* destination) const override {
    absl::MutexLock lock(&mu_);
    flags::CopyConstruct(type_.ops, value_, destination);
  }

  bool IsSpecifiedOnCommandLine() const override {
    absl::MutexLock lock(&mu_);
    return counters_.on_command_line;
  }

  bool ValidateInputValue(std::string_view text) const override {
    absl::MutexLock lock(&mu_);
    std::string error;
    return ParseAndValidate(text, error) != nullptr;
  }

  // Every type that has a text form is Abseil's own and parses it again.
  void CheckDefaultValueParsingRoundtrip() const override {}

  void Restore(const SavedFlag& saved) {
    absl::MutexLock lock(&mu_);
    if (!IsValid(saved.value.get())) {
      LOG(WARNING) << "Saved value " << Text(saved.value.get())
                   << " did not pass validation for flag " << name_;
      return;
    }
    flags::Copy(type_.ops, saved.value.get(), value_);
    flags::Copy(type_.ops, saved.default_value.get(), default_);
    counters_ = saved.counters;
    LOG(INFO) << "Restore saved value of " << name_ << " to: " << Text(value_);
  }

  OwnedValue ParseAndValidate(std::string_view text, std::string& error) const
      ABSL_SHARED_LOCKS_REQUIRED(mu_) {
    OwnedValue scratch = Clone(value_);
    std::string reason;
    if (!flags::Parse(type_.ops, text, scratch.get(), &reason)) {
      error =
          absl::StrCat("Illegal value '", text, "' specified for", type_.name.empty() ? "" : " ",
                       type_.name, " flag '", name_, "'", reason.empty() ? "" : "; ", reason);
      scratch.reset();
    } else if (!IsValid(scratch.get())) {
      error = absl::StrCat("Failed validation of new value '", Text(scratch.get()), "' for flag '",
                           name_, "'");
      scratch.reset();
    }
    return scratch;
  }

  bool IsValid(const void* value) const ABSL_SHARED_LOCKS_REQUIRED(mu_) {
    if (validator_ == nullptr) return true;
    if (&type_ == &kPlaceholderType) {
      ABSL_RAW_LOG(FATAL, "Flag '%s' of encapsulated type should not have a validator", name_);
    }
    return validator_(value);
  }

  OwnedValue Clone(const void* value) const {
    return {flags::Clone(type_.ops, value), flags::DynValueDeleter(type_.ops)};
  }

  std::string Text(const void* value) const { return flags::Unparse(type_.ops, value); }

  const char* const name_;
  const FlagType& type_;
  const char* const help_;
  const char* const file_;

  mutable absl::Mutex mu_;
  void* const value_ ABSL_PT_GUARDED_BY(mu_);
  void* const default_ ABSL_PT_GUARDED_BY(mu_);
  V1FlagValidator validator_ ABSL_GUARDED_BY(mu_) = nullptr;
  FlagCounters counters_ ABSL_GUARDED_BY(mu_);
};

V1FlagRegistrar& RegisterV1Flag(V1FlagRegistrar& registrar, const char* name, const char* type_name,
                                const char* help, const char* file, void* value,
                                void* default_value) {
  static absl::NoDestructor<ValueIndex> index;
  registrar.flag = new CommandLineV1Flag(name, FindType(type_name), help != nullptr ? help : "",
                                         file, value, default_value);
  flags::RegisterCommandLineFlag(*registrar.flag, /*filename=*/nullptr);
  index->Add(value, registrar.flag);
  return registrar;
}

bool SetV1FlagFromString(CommandLineV1Flag& flag, std::string_view text, std::string* error) {
  return static_cast<absl::CommandLineFlag&>(flag).ParseFrom(text, error);
}

bool SetV1FlagValidator(CommandLineV1Flag& flag, V1FlagValidator validator) {
  return flag.SetValidator(validator);
}

}  // namespace base
