// Prints the milliseconds that loading the named DLL takes, with the system DLLs that it imports.

#include <windows.h>

#include <stdio.h>

int main(int argc, char** argv) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (argc < 2 || !LoadLibraryA(argv[1])) return 1;
  QueryPerformanceCounter(&end);
  printf("%f\n", 1000.0 * (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart);
  return 0;
}
