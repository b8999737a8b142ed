// Eight threads make a million recording calls of all kinds while the main thread keeps changing
// sessions, tokens and accounts. Then it prints "recorded", waits for a line, exports what is left
// and prints how many calls of each event code were accepted.

#include <windows.h>

#include <stdio.h>

#include "tallyhost.h"

enum { kThreads = 8, kCallsPerThread = 125000, kCallsPerRound = 1000 };

// The event codes. Only the histograms need particular ones.
enum {
  kInstant = 100,
  kDuration,
  kCounter,
  kDescribed,
  kSummary,
  kAccountCounter,
  kAccountSummary
};
enum { kHistogram = 10008, kAccountHistogram = 10001 };

static const int kCodes[] = {kInstant,        kDuration,       kCounter,
                             kDescribed,      kSummary,        kHistogram,
                             kAccountCounter, kAccountSummary, kAccountHistogram};
enum { kKinds = ARRAYSIZE(kCodes) };

static volatile LONG accepted[kKinds];
static volatile LONG account;
// The threads need a ticket for each round of calls, so they cannot outrun the changes.
static HANDLE tickets;

static bool Record(int code, int value) {
  switch (code) {
    case kInstant:
      add_instant_event_with_metric(code, value);
      return true;
    case kDuration:
      return end_duration_event(start_duration_event(code));
    case kCounter:
      increment_high_frequency_event(code);
      return true;
    case kDescribed:
      // More descriptors than a batch takes would drop whole counters, not single calls.
      increment_high_frequency_descriptor_event(code, value % 30);
      return true;
    case kSummary:
      increment_summarized_metric(code, value);
      return true;
    case kHistogram:
      increment_histogram_metric_with_package_name(code, value % 2000, value % 2 ? "odd" : "even");
      return true;
    case kAccountCounter:
      return increment_high_frequency_event_for_account(account, code, 1);
    case kAccountSummary:
      return increment_summarized_metric_for_account(account, code, value, NULL, 0);
    default:
      return increment_histogram_metric_for_account(account, code, value % 100, NULL, 0);
  }
}

static DWORD WINAPI RecordAll(void* unused) {
  (void)unused;
  for (int i = 0; i < kCallsPerThread; ++i) {
    if (i % kCallsPerRound == 0) WaitForSingleObject(tickets, INFINITE);
    if (Record(kCodes[i % kKinds], i)) InterlockedIncrement(&accepted[i % kKinds]);
  }
  return 0;
}

static void ChangeSomething(int round) {
  char token[32];
  const int length = snprintf(token, sizeof(token), "token-%d", round);
  if (round % 10 == 0) {
    const int32_t next = add_account();
    set_access_token_for_account(next, token);
    remove_account(InterlockedExchange(&account, next));
  } else if (round % 3 == 0) {
    set_oauth_token(token);
    set_experiment_token(token, length);
  } else {
    start_new_session();
  }
}

int main(void) {
  if (!initialize_recorder(TALLYHOST_LOG_SOURCE_TESTING, NULL, 0)) return 1;
  account = add_account();
  tickets = CreateSemaphoreW(NULL, 0, MAXLONG, NULL);
  HANDLE threads[kThreads];
  for (int i = 0; i < kThreads; ++i) threads[i] = CreateThread(NULL, 0, RecordAll, NULL, 0, NULL);
  for (int round = 1; round <= kCallsPerThread / kCallsPerRound; ++round) {
    ReleaseSemaphore(tickets, kThreads, NULL);
    ChangeSomething(round);
  }
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);

  puts("recorded");
  fflush(stdout);
  getchar();
  // A batch's drops are reported in the next one, so it takes two exports.
  start_new_session();
  shutdown_recorder();
  for (int i = 0; i < kKinds; ++i) printf("%d:%ld ", kCodes[i], accepted[i]);
  puts("");
  return 0;
}
