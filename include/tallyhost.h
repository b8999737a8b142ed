/* tallyhost.dll: records a process's telemetry and uploads it in batches. C99 or C++.
 *
 * Lifetime
 *   Loading the library starts nothing. Call initialize_recorder first and shutdown_recorder
 *   before the process ends: whatever has not been uploaded by then is lost. Once loaded, the
 *   library stays loaded for the life of the process; FreeLibrary does not unload it. Do not call
 *   it from DllMain or from a DLL's static constructors or destructors.
 *
 * Threads
 *   Every function may be called from any thread at any time. Recording only adds to a queue in
 *   memory and never waits for an export or the network. A thread of the library exports the queues
 *   every 60 seconds. The functions marked BLOCKS wait for an export in progress, and most then run
 *   one of their own; against a server that does not answer, that takes minutes.
 *
 * Arguments
 *   The caller keeps every buffer; the library copies what it needs before it returns.
 *   A text is NUL-terminated, and NULL stands for the empty text.
 *   A message is the binary Protocol Buffers encoding of the named type, as a pointer and a size in
 *   bytes. Size 0 is an empty message, which is not the same as no message. A message is malformed
 *   if it does not parse, nests more than 90 levels deep, has a negative size, or is NULL with a
 *   size other than 0.
 *   An event code is a value of SablewickEventCode. Codes, descriptors, values and steps are
 *   recorded as they are, without any check.
 *
 * Limits
 *   A batch takes at most 30 records of one event code, of all kinds together: first its instant
 *   events, then its duration events, counters, histograms and summaries. The rest are dropped, and
 *   their number is reported in the next batch. A counter, histogram or summary is one record for
 *   each descriptor or details however often it was incremented, so use these for anything
 *   frequent. But a code with 30 instant events in a batch loses its counters, histograms and
 *   summaries there, and one histogram with 30 package names fills the code's places alone.
 *
 * Failures
 *   Bad input never ends the process and changes nothing already recorded. Most failures are logged
 *   to standard error and to the debugger. No exception leaves the library.
 */
#ifndef TALLYHOST_H_
#define TALLYHOST_H_

#include <stdbool.h>
#include <stdint.h>

/* Imported unless the includer says otherwise. */
#ifndef TALLYHOST_API
#define TALLYHOST_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The log sources that initialize_recorder accepts. */
enum {
  TALLYHOST_LOG_SOURCE_RECORDER = 1518,
  TALLYHOST_LOG_SOURCE_TESTING = 1649,
  TALLYHOST_LOG_SOURCE_AUTOMATION = 2003
};

/* Lifecycle */

/* Creates the process's recorder from a log source and a SablewickClientInfo message. Returns false
 * for another log source, for a malformed message, and if the recorder already exists.
 *
 * If any other function comes first, the recorder is created then, with an empty client info and
 * the log source in the REG_DWORD value LogSource of
 * HKEY_LOCAL_MACHINE\SOFTWARE\Quarrow\Lumen Games. Without a usable value there, it prints its
 * batches to standard output instead of uploading them.
 *
 * Batches go to the host that the library was built for, or to the `host` or `host:port` in the
 * environment variable TALLYHOST_LOG_HOST. If that is no host, they are printed as well. */
TALLYHOST_API bool initialize_recorder(int32_t log_source, const void* client_info, int32_t size);

/* For tests. Makes `recorder` the process's recorder and returns true. It must be NULL, which
 * brings back the state before initialize_recorder, or a SablewickRecorder that is never destroyed.
 * The previous recorder keeps running and exports what it holds. */
TALLYHOST_API bool overwrite_recorder(void* recorder);

/* BLOCKS. Records the shutdown with the number of queued items and of unfinished duration events,
 * stops the periodic export and sends everything, even if the server has asked for a pause. Only
 * the first call sends. What is recorded afterwards leaves only if a later call exports. */
TALLYHOST_API void shutdown_recorder(void);

/* Sessions and state. Every batch carries the session's id and invariants and the global state. */

/* BLOCKS. Exports what is queued, then starts a session with a new id and the same invariants. */
TALLYHOST_API void start_new_session(void);

/* BLOCKS. The same, but a SessionInvariants message replaces the invariants. If it is malformed,
 * the session starts all the same, with the old invariants, and the result is false. */
TALLYHOST_API bool start_new_session_overwrite_invariants(const void* invariants, int32_t size);

/* Merges a SessionInvariants message into the session's; static_flags is replaced as a whole, and
 * so is a field that the recorder's schema does not know. A value that the schema does not know,
 * such as a newer enumerator, gives way to a known one that a later message sets, at any depth.
 * Returns false if the message is malformed. */
TALLYHOST_API bool merge_session_invariants(const void* invariants, int32_t size);

/* Merges a GlobalState message into the global state, which outlasts sessions; live_games_state is
 * replaced as a whole, and so is a field that the recorder's schema does not know. Unknown values
 * give way to known ones as for the invariants. Returns false if the message is malformed. */
TALLYHOST_API bool merge_global_state(const void* state, int32_t size);

/* Return the size in bytes of the current SessionInvariants or GlobalState message, and write the
 * message to `buffer` unless that is NULL or `size` is smaller. Ask with NULL, allocate, and ask
 * again; the buffer was filled if the result is between 0 and `size`. -1 means that memory ran
 * out. */
TALLYHOST_API int64_t get_session_invariants(void* buffer, int64_t size);
TALLYHOST_API int64_t get_global_state(void* buffer, int64_t size);

/* Writes the text of the last batch to `buffer`, NUL-terminated and cut to `size` bytes. The
 * recorder keeps no such text, so it is always empty. Writes nothing if `buffer` is NULL or `size`
 * is not positive. */
TALLYHOST_API void get_last_batch_debug_string(char* buffer, int32_t size);

/* What travels with the batches */

/* Sets the pseudonymous cookie of all later uploads. */
TALLYHOST_API void set_muffinet_cookie(const char* cookie);

/* BLOCKS. Sets the experiment token to `length` bytes of any value. If that changes the token, what
 * is queued is first exported under the old one. A negative length, or NULL with a positive one, is
 * refused and the token stays. */
TALLYHOST_API void set_experiment_token(const char* token, int32_t length);

/* BLOCKS. If there is an experiment token, exports what is queued under it and removes it. */
TALLYHOST_API void clear_experiment_token(void);

/* Adds a test code to all later batches. Only its low 32 bits are uploaded. */
TALLYHOST_API void add_test_code(int64_t code);

/* BLOCKS, but exports nothing. Sets the bearer token of the uploads that belong to no account; the
 * empty text removes it. Has no effect while batches are printed. */
TALLYHOST_API void set_oauth_token(const char* token);

/* Instant events: one record for each call, stamped with its time.
 *
 * An event has a descriptor (which kind), a metric (how much) or neither. Its details are a
 * RecordDetails message, or one made from a package's name or its name and version. With malformed
 * details the event is recorded without any, and nothing is logged. */

TALLYHOST_API void add_instant_event(int64_t code);
TALLYHOST_API void add_instant_event_with_serialized_details(int64_t code, const void* details,
                                                             int32_t size);
TALLYHOST_API void add_instant_event_with_package_name(int64_t code, const char* package_name);
TALLYHOST_API void add_instant_event_with_package_details(int64_t code, const char* package_name,
                                                          const char* version_string,
                                                          int32_t version_code);

TALLYHOST_API void add_instant_event_with_descriptor(int64_t code, int64_t descriptor);
TALLYHOST_API void add_instant_event_with_descriptor_and_serialized_details(int64_t code,
                                                                            int64_t descriptor,
                                                                            const void* details,
                                                                            int32_t size);
TALLYHOST_API void add_instant_event_with_descriptor_and_package_name(int64_t code,
                                                                      int64_t descriptor,
                                                                      const char* package_name);
TALLYHOST_API void add_instant_event_with_descriptor_and_package_details(int64_t code,
                                                                         int64_t descriptor,
                                                                         const char* package_name,
                                                                         const char* version_string,
                                                                         int32_t version_code);

TALLYHOST_API void add_instant_event_with_metric(int64_t code, int64_t metric);
TALLYHOST_API void add_instant_event_with_metric_and_serialized_details(int64_t code,
                                                                        int64_t metric,
                                                                        const void* details,
                                                                        int32_t size);
TALLYHOST_API void add_instant_event_with_metric_and_package_name(int64_t code, int64_t metric,
                                                                  const char* package_name);
TALLYHOST_API void add_instant_event_with_metric_and_package_details(int64_t code, int64_t metric,
                                                                     const char* package_name,
                                                                     const char* version_string,
                                                                     int32_t version_code);

/* Counters: one record in a batch for each code, or each code and descriptor, with the sum of the
 * steps and the times of the first and the last. The step is 1 where none is given. */

TALLYHOST_API void increment_high_frequency_event(int64_t code);
TALLYHOST_API void increment_high_frequency_event_step(int64_t code, int64_t step);
TALLYHOST_API void increment_high_frequency_descriptor_event(int64_t code, int64_t descriptor);
TALLYHOST_API void increment_high_frequency_descriptor_event_step(int64_t code, int64_t descriptor,
                                                                  int64_t step);

/* Histograms: one record in a batch for each code and details, which are as for instant events.
 *
 * Only the codes 10001, 10005, 10006 and 10008 have buckets. Another code or a negative value is
 * logged and not counted. A value beyond the last bucket is counted in it. */

TALLYHOST_API void increment_histogram_metric(int64_t code, int64_t value);
TALLYHOST_API void increment_histogram_metric_with_serialized_details(int64_t code, int64_t value,
                                                                      const void* details,
                                                                      int32_t size);
TALLYHOST_API void increment_histogram_metric_with_package_name(int64_t code, int64_t value,
                                                                const char* package_name);
TALLYHOST_API void increment_histogram_metric_with_package_details(int64_t code, int64_t value,
                                                                   const char* package_name,
                                                                   const char* version_string,
                                                                   int32_t version_code);

/* Summaries: one record in a batch for each code and details, which are as for instant events, with
 * the count, mean, variance and a quantile sketch of the values. */

TALLYHOST_API void increment_summarized_metric(int64_t code, int64_t value);
TALLYHOST_API void increment_summarized_metric_with_serialized_details(int64_t code, int64_t value,
                                                                       const void* details,
                                                                       int32_t size);

/* Merges a summary made elsewhere. `details` is a RecordDetails message whose statistics have all
 * four fields; the rest of it, even if empty, is the details of the summary merged into. Returns
 * false if the message is malformed or incomplete, and also, without a log line, if its numbers or
 * its sketch are unsound or would leave the summary's mean or variance unsound, as is a sketch of
 * more than one level with a k below 16, and a sketch whose values weigh more than twice its count
 * or less than half of it, or that holds values for a count of 0. A sketch finer than the
 * recorder's own is kept only as precisely as that, and a coarser one of more than one level makes
 * the summary as coarse until it is exported. A sketch that takes the summary beyond 62 levels,
 * which no real data does, also discards that summary. */
TALLYHOST_API bool merge_summarized_metric(int64_t code, const void* details, int32_t size);

/* Duration events */

/* Starts timing and returns the id that ends or cancels the event, on any thread. Ids count from 0
 * and are never reused; -1 means that memory ran out. */
TALLYHOST_API int64_t start_duration_event(int64_t code);

/* Records the event. If its code has a histogram, the length is counted there instead, in
 * microseconds. Returns false if the id is not in progress. */
TALLYHOST_API bool end_duration_event(int64_t id);

/* Forgets the event. Returns false if the id is not in progress. */
TALLYHOST_API bool cancel_duration_event(int64_t id);

/* Records an event that starts now and lasts `milliseconds`, never as a histogram value. A negative
 * length is refused. */
TALLYHOST_API void add_duration_event(int64_t code, int64_t milliseconds);

/* Accounts. Each has its own queue and its own bearer token. */

/* Returns the id of a new account. Ids count from 0 and are never reused; -1 means that memory or
 * threads ran out. An account's connection and its threads stay until the process ends, also after
 * remove_account, so add an account once and keep its id. */
TALLYHOST_API int32_t add_account(void);

/* BLOCKS. Sends what the account has queued and ends it. Returns false if there is no such account,
 * and true otherwise, even if the upload failed. */
TALLYHOST_API bool remove_account(int32_t account);

/* Sets the bearer token of the account's uploads; the empty text removes it. Returns false if the
 * account never existed or its batches are printed. */
TALLYHOST_API bool set_access_token_for_account(int32_t account, const char* token);

/* These record for an account what their namesakes above record for the process. `details` is a
 * RecordDetails message. They record nothing and return false if there is no such account, if the
 * details are malformed, and for whatever their namesake refuses. */

TALLYHOST_API bool add_instant_event_for_account(int32_t account, int64_t code, const void* details,
                                                 int32_t size);
TALLYHOST_API bool increment_high_frequency_event_for_account(int32_t account, int64_t code,
                                                              int64_t step);
TALLYHOST_API bool increment_high_frequency_descriptor_event_for_account(
    int32_t account, int64_t code, int64_t descriptor, int64_t step, const void* details,
    int32_t size);
TALLYHOST_API bool increment_histogram_metric_for_account(int32_t account, int64_t code,
                                                          int64_t value, const void* details,
                                                          int32_t size);
TALLYHOST_API bool increment_summarized_metric_for_account(int32_t account, int64_t code,
                                                           int64_t value, const void* details,
                                                           int32_t size);
TALLYHOST_API bool merge_summarized_metric_for_account(int32_t account, int64_t code,
                                                       const void* details, int32_t size);
TALLYHOST_API bool add_duration_event_for_account(int32_t account, int64_t code,
                                                  int64_t milliseconds);

#ifdef __cplusplus
}
#endif

#endif /* TALLYHOST_H_ */
