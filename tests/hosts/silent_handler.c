// Stands in for a handler that never answers: it takes the ping of the client that started it,
// says so on its standard output, which is the client's, and replies nothing. It ends with the
// client.
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  static const char kClientData[] = "--initial-client-data=";
  for (int i = 1; i < argc; ++i) {
    unsigned events[3], pipe, client;
    if (strncmp(argv[i], kClientData, strlen(kClientData)) != 0 ||
        sscanf(argv[i] + strlen(kClientData), "0x%x,0x%x,0x%x,0x%x,0x%x", &events[0], &events[1],
               &events[2], &pipe, &client) != 5) {
      continue;
    }
    char ping[36];
    DWORD size = 0;
    ConnectNamedPipe(LongToHandle(pipe), NULL);
    if (!ReadFile(LongToHandle(pipe), ping, sizeof(ping), &size, NULL)) return 1;
    printf("pinged\n");
    fflush(stdout);
    WaitForSingleObject(LongToHandle(client), INFINITE);
    return 0;
  }
  return 2;
}
