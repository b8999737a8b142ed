// A windowed host of faultwarden.dll: PRODUCT FILE. Started as the desktop starts a program, it has
// no standard handles. It redirects standard error to FILE of PRODUCT, writes a line of its own
// there and has the library log one. Its exit code is the descriptor that standard error had.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "faultwarden.h"

static char* Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
  char* utf8 = calloc(size, 1);
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, size, NULL, NULL);
  return utf8;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 1;
  const int descriptor = _fileno(stderr);
  fprintf(stderr, "before the redirection\n");
  const char* product = Utf8(argv[1]);
  const bool redirected = redirect_stderr(product, Utf8(argv[2]));
  fprintf(stderr, "redirected: %d\n", redirected);
  fflush(stderr);
  // No handler listens there, so the attach logs an error.
  attach_existing_crash_handler_with_version("\\\\.\\pipe\\nobody", product, "1.0");
  update_annotation("k", "v");
  return descriptor;
}
