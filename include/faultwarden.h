/* Crash reporting for a Windows process: the interface of faultwarden.dll, for C99 and C++.
 *
 * Call one of the three registration functions early, from one thread and never from DllMain. From
 * then on faultbay_handler.exe writes a minidump when the process crashes, files it under
 * %LocalAppData%\Quarrow\<product>\faultwarden\Faultbay and uploads it. Before a registration, the
 * other functions do nothing and return false, 0 or an empty text, unless they say otherwise.
 *
 * Any thread may call at any time. Strings end in NUL, are UTF-8 unless they are wide, and are
 * copied where they are kept. The reason for a failure goes to standard error, starting with the
 * first registration. A C++ exception, such as std::bad_alloc, is reported there too and passed on
 * to the caller.
 *
 * abort() and standard error are those of msvcrt.dll, the C runtime that the library uses. A host
 * with another runtime gets its abort() reported only through register_wer_module.
 *
 * The library must stay loaded once a registration has been made.
 */
#ifndef FAULTWARDEN_H_
#define FAULTWARDEN_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef FAULTWARDEN_IMPLEMENTATION
#define FAULTWARDEN_API __declspec(dllexport)
#else
#define FAULTWARDEN_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the handler at `handler_path` and returns whether it answered.
 *
 * Creating the handler's process is tried three times in all, with each failure in the log, since
 * Wine under load now and then fails to start a process that the next try starts.
 *
 * `product` names the folder of the reports, and is refused if it would lead out of Quarrow or if a
 * part of it names a device, such as "NUL" or "com1.txt". Every report carries the annotations
 * "ver" (`version`) and "prod" (`product_id`), the `count` pairs of `keys` and `values`, and a copy
 * of each of the `attachment_count` files of `attachments` as it is at the time of the crash. A
 * copy has the file's name without trailing dots and blanks, and a second file of that name,
 * whatever its case, is sent as "2-" and the name. A file that cannot be opened then is left out,
 * and so is one whose name can be no file of a report, such as "NUL", which names a device, and one
 * whose copy cannot be created for another cause than a full disk, such as a name too long for the
 * file system. Where a file cannot be read whole, or its whole copy cannot be moved into place, the
 * report names that file in place of its copy. Where a copy finds no room, the report names that
 * file, if its copy could be created, and each after it that can be opened, where there is room to
 * name it; none of them is sent. The handler logs each of these. The names of files that are left
 * out are not sent. A pair that is not valid UTF-16 is left out. A null or empty product stands for
 * "Unknown", such a version for "debug", and a null product id for an empty one; any other null
 * string fails the call.
 *
 * The pairs and attachments travel on the handler's command line, which Windows limits to 32766
 * UTF-16 code units. The line is made of these arguments, with one space between each two:
 * `handler_path`; "--no-rate-limit"; "--database=" and the report folder named above;
 * "--url=https://HOST/cr/report" with the upload host, if there is one; "--annotation=KEY=VALUE"
 * for each pair, "ver" and "prod" included; "--attachment=PATH" for each attachment; and one of the
 * library's own, of at most 133 units. An argument that is empty or holds a space, tab, line feed,
 * vertical tab or double quote goes in double quotes, with a backslash put before each double quote
 * in it, and each run of backslashes that precedes a double quote, or the closing one, doubled. If
 * the line could exceed the limit, the call fails before any handler starts, and logs why. A pair
 * whose key holds "=" is left out, with an error in the log: the handler would take the key to end
 * at the first "=".
 *
 * A later registration replaces this one, dropping its annotations and memory ranges, once its own
 * handler has answered. Until then, and for good if it fails, this one stays in effect whole: its
 * handler gets the crashes, those during the later registration included, and the other functions
 * act on its annotations and memory ranges. The first registration takes effect at once. If the
 * handler could not be run, or has ended since, a crash ends the process at once with code
 * 0xFFFF7001 and no report. No registration drops the texts "panic_message" and "exception_info".
 *
 * The environment variable FAULTWARDEN_UPLOAD_HOST ("host" or "host:port") overrides the upload
 * host that the library was built with, unless it is empty. If it is no host, reports stay on disk.
 */
FAULTWARDEN_API bool register_crash_handler(const wchar_t* product, const wchar_t* version,
                                            const wchar_t* product_id, const wchar_t* handler_path,
                                            const wchar_t* const* keys,
                                            const wchar_t* const* values, uint32_t count,
                                            const wchar_t* const* attachments,
                                            uint32_t attachment_count);

/* The same with the faultbay_handler.exe beside this library, the product id "Sablewick", and no
 * further annotations or attachments. */
FAULTWARDEN_API bool register_crash_handler_with_version(const char* product, const char* version);

/* Registers with the handler that another process started, whose get_ipc_pipe_name gave
 * `pipe_name`. Waits for as long as that handler is busy. Reports go to that handler's folder;
 * `product` names the one that get_client_id and dump_status read. get_annotations gives "ver" and
 * "prod" as for register_crash_handler_with_version, but reports carry the annotations that the
 * handler was started with, "ver" and "prod" included, overridden only by those that this process
 * sets. Once that handler has ended, a crash ends the process at once with code 0xFFFF7001 and no
 * report. A failed attach leaves an earlier registration in effect, as register_crash_handler
 * tells. */
FAULTWARDEN_API bool attach_existing_crash_handler_with_version(const char* pipe_name,
                                                                const char* product,
                                                                const char* version);

/* Asks Windows Error Reporting to hand over the crashes that the process cannot report itself.
 * `dll_path` is the full path of this library, which must also be listed in the registry key
 * SOFTWARE\Microsoft\Windows\Windows Error Reporting\RuntimeExceptionHelperModules. The service
 * then calls the library's three OutOfProcessExceptionEvent... exports, which are not for hosts. */
FAULTWARDEN_API bool register_wer_module(const char* dll_path);

/* Sets an annotation for later reports. There is room for 64 keys, and further ones are dropped.
 * Keys and values are cut to 255 bytes; the key "panic_message" is kept apart and takes 16384.
 * Null stands for empty, and an empty key is ignored. The pair is also written to the log as it is
 * kept, on one line: control characters are escaped, and a cut is marked. */
FAULTWARDEN_API void update_annotation(const char* key, const char* value);

/* Sets the text "exception_info" of later reports, cut to 16384 bytes. Null stands for empty. The
 * text is also written to the log as it is kept, in the way of update_annotation. */
FAULTWARDEN_API void update_stack_traces(const char* text);

/* Sets the annotation "gpu_glintflow_desc" to `description`. If that contains the name of a
 * graphics adapter, further "gpu_..." annotations give its ids, memory and driver version. */
FAULTWARDEN_API void set_gpu_description(const char* description);

/* Returns the number of annotations, and their keys and values in two arrays of that length. The
 * two long texts are not among them. Free every string and both arrays, also empty ones, with
 * CoTaskMemFree. If an argument is null or memory runs out, returns 0 and no arrays. */
FAULTWARDEN_API uint32_t get_annotations(char*** keys, char*** values);

/* Has later dumps include the `size` bytes at `base`. Fails if 64 ranges are registered. */
FAULTWARDEN_API bool add_memory_range(const uint8_t* base, size_t size);

/* Undoes one add_memory_range with the same arguments. Fails if there was none. */
FAULTWARDEN_API bool remove_memory_range(const uint8_t* base, size_t size);

/* Copies the id of the report database, a UUID of 36 characters, into the `size` bytes at `buffer`,
 * cut to fit and ending in NUL. An id that cannot be read is the all-zero UUID. Does nothing if
 * `buffer` is null or `size` is 0. Reports carry the id only if the host makes it an annotation. */
FAULTWARDEN_API void get_client_id(char* buffer, uint32_t size);

/* Copies the name of the handler's pipe in the same way. */
FAULTWARDEN_API void get_ipc_pipe_name(char* buffer, uint32_t size);

/* get_ipc_pipe_name for a buffer of 261 bytes. */
FAULTWARDEN_API void get_ipc_pipename(char* buffer);

/* Counts the product's reports that the index lists and whose dump is on disk, leaving out any that
 * is being uploaded. Each pointer may be null. A damaged index counts as empty, so the result is
 * true and the counts are 0. Writes nothing and returns false if the database is missing or its
 * index cannot be opened. */
FAULTWARDEN_API bool dump_status(int32_t* pending, int32_t* uploaded, int32_t* skipped);

/* Reports the calling thread as if it had crashed, and returns once the dump is written, or, with
 * an error in the log, once the handler has ended. Other calls into the library wait until then. */
FAULTWARDEN_API void send_simulated_crash_report(void);

/* Appends the C runtime's standard error, and with it this library's log, to the file `file_name`
 * in %LocalAppData%\Quarrow\<product>, also in a program that has no standard error, such as a
 * windowed one. Names that would lead out of their folder or name a device, such as "NUL" or
 * "com1.log", are refused. On failure standard error stays as it was. Needs no registration. */
FAULTWARDEN_API bool redirect_stderr(const char* product, const char* file_name);

/* Crashes with an illegal instruction. Needs no registration. */
FAULTWARDEN_API void trigger_ud2_crash(void);

/* Executes a breakpoint, which is a crash unless a debugger continues. Needs no registration. */
FAULTWARDEN_API void trigger_debugbreak(void);

#ifdef __cplusplus
}
#endif

#endif /* FAULTWARDEN_H_ */
