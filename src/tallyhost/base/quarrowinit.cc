/*
 * Keeps one process-wide table of initializer objects, keyed by type and then by name. A
 * registration fills the caller's object and enters its address under the registry's mutex, and a
 * clash of names ends the process.
 */
#include "base/quarrowinit.h"

#include <map>
#include <string>

#include "absl/base/no_destructor.h"
#include "absl/base/thread_annotations.h"
#include "absl/log/check.h"
#include "absl/log/log.h"
#include "absl/synchronization/mutex.h"

namespace base {
namespace {

struct InitializerRecord {
  const ModuleInitializer* initializer_obj;
  bool initializer_obj_constructed = false;
};

struct TypeRecord {
  std::map<std::string, InitializerRecord> initializers;
  bool some_have_run = false;
};

struct Registry {
  absl::Mutex mu;
  std::map<std::string, TypeRecord> types ABSL_GUARDED_BY(mu);
};

}  // namespace

void RegisterModuleInitializer(ModuleInitializer* init, const char* type, const char* name,
                               void (*function)()) {
  // Built on the first call, so static initializers may register in any order, and never
  // destroyed.
  static absl::NoDestructor<Registry> storage;
  Registry& registry = *storage;
  absl::MutexLock lock(&registry.mu);
  *init = {type, name, function};

  TypeRecord& type_record = registry.types[type];
  LOG_IF(ERROR, type_record.some_have_run)
      << "Registering initializer '" << name << "' too late: some initializers of type '" << type
      << "' have executed";

  // try_emplace leaves an existing record as it is, so for a taken name this yields the record of
  // the first object.
  InitializerRecord* idata =
      &type_record.initializers.try_emplace(name, InitializerRecord{init}).first->second;
  CHECK(idata->initializer_obj == init)
      << "There is more than one initializer with name '" << name << "'";
  // The same object passes the check above when it registers twice, and this flag stops it.
  CHECK(!idata->initializer_obj_constructed)
      << ": Multiple occurrences of initializer '" << name << "'";
  idata->initializer_obj_constructed = true;
}

}  // namespace base
