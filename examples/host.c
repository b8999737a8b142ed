// A complete host of both libraries. It registers crash reporting, records each kind of event,
// shuts the recorder down, and then crashes on purpose.

#include <faultwarden.h>
#include <stdio.h>
#include <stdlib.h>
#include <tallyhost.h>

// Values of SablewickEventCode, from event_codes.proto.
enum {
  EMULATOR_FRAME_TIME = 10008,
  EMULATOR_PROCESS_MEMORY = 10023,
  EMULATOR_SIDEBAR_CLICK = 10052,
  SWS_LAUNCH_GAME_START = 30004,
  SWS_EMULATOR_STARTING = 30017,
  SWS_BACKUP_CRASH_UPLOADER_PENDING = 30098,
  SWS_BACKUP_CRASH_UPLOADER_UPLOADED = 30099,
};

// Do this first, so that the rest of the start-up is covered too. A host should carry on without
// either library; both have logged the reason for a failure.
static void start_crash_reporting(void) {
  if (!register_crash_handler_with_version("Example Host", "1.0.0")) {
    fputs("running without crash reporting\n", stderr);
    return;
  }
  update_annotation("channel", "demo");
}

static void start_telemetry(void) {
  // Messages cross the interface in their binary encoding, which a real host gets from classes
  // generated from the schemas. This is a SablewickClientInfo with build_version "1.0.0".
  static const unsigned char client_info[] = {0x0A, 5, '1', '.', '0', '.', '0'};
  if (!initialize_recorder(TALLYHOST_LOG_SOURCE_TESTING, client_info, sizeof(client_info))) {
    fputs("telemetry is running on its fallback settings\n", stderr);
  }

  // The libraries know nothing of each other, so it is the host that reports on its crashes.
  int32_t pending, uploaded;
  if (dump_status(&pending, &uploaded, NULL)) {
    add_instant_event_with_metric(SWS_BACKUP_CRASH_UPLOADER_PENDING, pending);
    add_instant_event_with_metric(SWS_BACKUP_CRASH_UPLOADER_UPLOADED, uploaded);
  }
}

static void play(void) {
  // Something that happens now and then: one record each time.
  add_instant_event_with_package_name(SWS_LAUNCH_GAME_START, "com.example.game");

  // Something that takes a while.
  const int64_t starting = start_duration_event(SWS_EMULATOR_STARTING);
  end_duration_event(starting);

  // Things that happen all the time: one record a minute each, however many calls there are.
  for (int frame = 0; frame < 600; ++frame) {
    increment_histogram_metric(EMULATOR_FRAME_TIME, frame % 100 == 0 ? 33 : 16);
  }
  for (int megabytes = 500; megabytes < 510; ++megabytes) {
    increment_summarized_metric(EMULATOR_PROCESS_MEMORY, megabytes);
    increment_high_frequency_event(EMULATOR_SIDEBAR_CLICK);
  }
}

int main(void) {
  start_crash_reporting();
  start_telemetry();
  play();

  // Uploads what is still in memory, and waits for the server's answer.
  shutdown_recorder();

  // A real host returns here.
  trigger_ud2_crash();
  return EXIT_SUCCESS;
}
