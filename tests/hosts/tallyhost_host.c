// A host of tallyhost.dll that runs commands: its arguments, or without any the lines of standard
// input. It answers each on standard output with "=> " and the result, and after the last writes
// "returning " and the code that it returns from main. tests/support/tallyhost_host.py drives it.
//
// A command is the name of an export and its arguments, separated by blanks. A number is decimal.
// A text is "null", or "x" and its bytes in hexadecimal. A pointer with its size is written like a
// text; ":" and a number after it give another size than the true one. An export that fills a
// buffer answers with its result and the buffer.
//
//   spawn COUNT COMMAND   runs COMMAND COUNT times on a new thread; for ever if COUNT is negative
//   join                  waits for those threads
//   exit_code NUMBER      sets what main returns
//   registry TYPE BYTES   gives this process a private HKEY_LOCAL_MACHINE with that LogSource value
//   registry 0 null       the same with the key but without the value
//   registry              the same without the key
//   real_registry         brings the real HKEY_LOCAL_MACHINE back, which uploads need
//   raw_fatal OFFSET      calls the library's raw logging at that offset from its load base with a
//                         FATAL line, since no export leads to a failed check

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tallyhost.h"

enum { kMaxArguments = 8, kMaxLine = 1 << 20 };

typedef struct {
  int64_t number;  // For bytes, the size to pass with them.
  char* bytes;
  size_t length;
} Argument;

typedef struct {
  int64_t repeats;
  char name[80];
  Argument arguments[kMaxArguments];
  int count;
} Command;

static HANDLE threads[MAXIMUM_WAIT_OBJECTS];
static DWORD thread_count;
static int exit_code;

static void Fail(const char* reason, const char* subject) {
  fprintf(stderr, "tallyhost_host: %s: %s\n", reason, subject);
  exit(2);
}

static Argument ParseArgument(const char* word) {
  Argument argument = {strtoll(word, NULL, 10), NULL, 0};
  const char* size = strchr(word, ':');
  if (word[0] == 'x') {
    argument.length = strcspn(word + 1, ":") / 2;
    argument.number = (int64_t)argument.length;
    argument.bytes = calloc(argument.length + 1, 1);
    for (size_t i = 0; i < argument.length; ++i) {
      const char digits[] = {word[1 + 2 * i], word[2 + 2 * i], '\0'};
      argument.bytes[i] = (char)strtol(digits, NULL, 16);
    }
  }
  if (size != NULL) argument.number = strtoll(size + 1, NULL, 10);
  return argument;
}

static const char* NextWord(char* line) { return strtok(line, " \r\n"); }

// Parses the rest of the line that NextWord is reading.
static Command* ParseCommand(const char* name) {
  Command* command = calloc(1, sizeof(Command));
  snprintf(command->name, sizeof(command->name), "%s", name);
  for (const char* word; (word = NextWord(NULL)) != NULL;) {
    if (command->count == kMaxArguments) Fail("too many arguments", name);
    command->arguments[command->count++] = ParseArgument(word);
  }
  return command;
}

static void FreeCommand(Command* command) {
  for (int i = 0; i < command->count; ++i) free(command->arguments[i].bytes);
  free(command);
}

static int64_t CallExport(const Command* command) {
#define I64(i) command->arguments[i].number
#define I32(i) (int32_t)I64(i)
#define PTR(i) command->arguments[i].bytes
#define SIZED(i) PTR(i), I32(i)
#define VALUE(function, arguments) \
  if (strcmp(command->name, #function) == 0) return function arguments
#define NOTHING(function, arguments) VALUE(function, arguments), 0
  VALUE(initialize_recorder, (I32(0), SIZED(1)));
  VALUE(overwrite_recorder, (NULL));
  NOTHING(shutdown_recorder, ());
  NOTHING(start_new_session, ());
  VALUE(start_new_session_overwrite_invariants, (SIZED(0)));
  VALUE(merge_session_invariants, (SIZED(0)));
  VALUE(merge_global_state, (SIZED(0)));
  VALUE(get_session_invariants, (PTR(0), I64(0)));
  VALUE(get_global_state, (PTR(0), I64(0)));
  NOTHING(get_last_batch_debug_string, (SIZED(0)));

  NOTHING(set_muffinet_cookie, (PTR(0)));
  NOTHING(set_experiment_token, (SIZED(0)));
  NOTHING(clear_experiment_token, ());
  NOTHING(add_test_code, (I64(0)));
  NOTHING(set_oauth_token, (PTR(0)));

  NOTHING(add_instant_event, (I64(0)));
  NOTHING(add_instant_event_with_serialized_details, (I64(0), SIZED(1)));
  NOTHING(add_instant_event_with_package_name, (I64(0), PTR(1)));
  NOTHING(add_instant_event_with_package_details, (I64(0), PTR(1), PTR(2), I32(3)));
  NOTHING(add_instant_event_with_descriptor, (I64(0), I64(1)));
  NOTHING(add_instant_event_with_descriptor_and_serialized_details, (I64(0), I64(1), SIZED(2)));
  NOTHING(add_instant_event_with_descriptor_and_package_name, (I64(0), I64(1), PTR(2)));
  NOTHING(add_instant_event_with_descriptor_and_package_details,
          (I64(0), I64(1), PTR(2), PTR(3), I32(4)));
  NOTHING(add_instant_event_with_metric, (I64(0), I64(1)));
  NOTHING(add_instant_event_with_metric_and_serialized_details, (I64(0), I64(1), SIZED(2)));
  NOTHING(add_instant_event_with_metric_and_package_name, (I64(0), I64(1), PTR(2)));
  NOTHING(add_instant_event_with_metric_and_package_details,
          (I64(0), I64(1), PTR(2), PTR(3), I32(4)));

  NOTHING(increment_high_frequency_event, (I64(0)));
  NOTHING(increment_high_frequency_event_step, (I64(0), I64(1)));
  NOTHING(increment_high_frequency_descriptor_event, (I64(0), I64(1)));
  NOTHING(increment_high_frequency_descriptor_event_step, (I64(0), I64(1), I64(2)));
  NOTHING(increment_histogram_metric, (I64(0), I64(1)));
  NOTHING(increment_histogram_metric_with_serialized_details, (I64(0), I64(1), SIZED(2)));
  NOTHING(increment_histogram_metric_with_package_name, (I64(0), I64(1), PTR(2)));
  NOTHING(increment_histogram_metric_with_package_details,
          (I64(0), I64(1), PTR(2), PTR(3), I32(4)));
  NOTHING(increment_summarized_metric, (I64(0), I64(1)));
  NOTHING(increment_summarized_metric_with_serialized_details, (I64(0), I64(1), SIZED(2)));
  VALUE(merge_summarized_metric, (I64(0), SIZED(1)));

  VALUE(start_duration_event, (I64(0)));
  VALUE(end_duration_event, (I64(0)));
  VALUE(cancel_duration_event, (I64(0)));
  NOTHING(add_duration_event, (I64(0), I64(1)));

  VALUE(add_account, ());
  VALUE(remove_account, (I32(0)));
  VALUE(set_access_token_for_account, (I32(0), PTR(1)));
  VALUE(add_instant_event_for_account, (I32(0), I64(1), SIZED(2)));
  VALUE(increment_high_frequency_event_for_account, (I32(0), I64(1), I64(2)));
  VALUE(increment_high_frequency_descriptor_event_for_account,
        (I32(0), I64(1), I64(2), I64(3), SIZED(4)));
  VALUE(increment_histogram_metric_for_account, (I32(0), I64(1), I64(2), SIZED(3)));
  VALUE(increment_summarized_metric_for_account, (I32(0), I64(1), I64(2), SIZED(3)));
  VALUE(merge_summarized_metric_for_account, (I32(0), I64(1), SIZED(2)));
  VALUE(add_duration_event_for_account, (I32(0), I64(1), I64(2)));
  Fail("unknown command", command->name);
  return 0;
}

static DWORD WINAPI Repeat(void* parameter) {
  Command* command = parameter;
  for (int64_t i = 0; i != command->repeats; ++i) CallExport(command);
  FreeCommand(command);
  return 0;
}

static void Spawn(void) {
  const int64_t repeats = strtoll(NextWord(NULL), NULL, 10);
  Command* command = ParseCommand(NextWord(NULL));
  command->repeats = repeats;
  if (thread_count == MAXIMUM_WAIT_OBJECTS) Fail("too many threads", command->name);
  threads[thread_count++] = CreateThread(NULL, 0, Repeat, command, 0, NULL);
}

static void Join(void) {
  WaitForMultipleObjects(thread_count, threads, TRUE, INFINITE);
  while (thread_count > 0) CloseHandle(threads[--thread_count]);
}

static HKEY CreateVolatileKey(HKEY parent, const char* path) {
  HKEY key;
  if (RegCreateKeyExA(parent, path, 0, NULL, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, NULL, &key,
                      NULL) != ERROR_SUCCESS) {
    Fail("cannot create the key", path);
  }
  return key;
}

// Other tests share the registry, so the real key is never written.
static void UsePrivateRegistry(const Command* command) {
  char path[64];
  snprintf(path, sizeof(path), "tallyhost_host_%lu", GetCurrentProcessId());
  RegDeleteTreeA(HKEY_CURRENT_USER, path);
  const HKEY root = CreateVolatileKey(HKEY_CURRENT_USER, path);
  if (command->count > 0) {
    const HKEY key = CreateVolatileKey(root, "SOFTWARE\\Quarrow\\Lumen Games");
    if (PTR(1) != NULL) RegSetValueExA(key, "LogSource", 0, I32(0), (const BYTE*)SIZED(1));
    RegCloseKey(key);
  }
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, root);
  RegCloseKey(root);
}

// Abseil's raw logging: severity, source file, line, and a format with its arguments.
typedef void RawLog(int severity, const char* file, int line, const char* format, ...);

static void RawFatal(const Command* command) {
  const char* library = (const char*)GetModuleHandleW(L"tallyhost.dll");
  RawLog* raw_log = (RawLog*)(library + I64(0));
  raw_log(3, __FILE__, __LINE__, "%s", "Fatal on purpose");
}

static void Answer(const Command* command, int64_t result) {
  printf("=> %lld", (long long)result);
  if (strncmp(command->name, "get_", 4) == 0) {
    const Argument* buffer = &command->arguments[0];
    printf(" x");
    for (size_t i = 0; i < buffer->length; ++i) printf("%02x", (unsigned char)buffer->bytes[i]);
  }
  printf("\n");
  fflush(stdout);
}

static void Run(char* line) {
  const char* name = NextWord(line);
  if (name == NULL) return;
  int64_t result = 0;
  const bool spawn = strcmp(name, "spawn") == 0;
  if (spawn) Spawn();
  Command* command = ParseCommand(name);
  if (strcmp(name, "join") == 0) {
    Join();
  } else if (strcmp(name, "registry") == 0) {
    UsePrivateRegistry(command);
  } else if (strcmp(name, "real_registry") == 0) {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, NULL);
  } else if (strcmp(name, "raw_fatal") == 0) {
    RawFatal(command);
  } else if (strcmp(name, "exit_code") == 0) {
    exit_code = I32(0);
  } else if (!spawn) {
    result = CallExport(command);
  }
  Answer(command, result);
  FreeCommand(command);
}

int main(int argc, char** argv) {
  static char line[kMaxLine];
  for (int i = 1; i < argc; ++i) Run(argv[i]);
  while (argc == 1 && fgets(line, sizeof(line), stdin) != NULL) Run(line);
  // A run that hangs after this line hangs in the exit.
  printf("returning %d\n", exit_code);
  fflush(stdout);
  return exit_code;
}
