// Registers crash reporting, says so, and crashes when a line arrives.

#include <stdio.h>

#include "faultwarden.h"

int main(void) {
  if (!register_crash_handler_with_version("Crash Probe", "1")) return 1;
  puts("ready");
  fflush(stdout);
  getchar();
  trigger_ud2_crash();
  return 0;
}
