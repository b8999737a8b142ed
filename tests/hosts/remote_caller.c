// Calls any function of any DLL for a test script. It reads one command a line and answers each
// with one line. All numbers and bytes are hexadecimal. tests/support/remote_caller.py drives it.
//
//   put BYTES                       copies the bytes into memory and gives their address
//   peek ADDRESS SIZE               gives the bytes at an address
//   find MODULE NAME                gives the address of an export; module 0 is kernel32.dll
//   call ADDRESS [ARGUMENT...]      gives the function's result
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef unsigned long long Word;

// On x86-64 the caller removes the arguments, so surplus ones do no harm.
typedef Word (*Function)(Word, Word, Word, Word, Word, Word, Word, Word, Word, Word);

static const char* NextText(void) {
  const char* text = strtok(NULL, " \n");
  return text == NULL ? "" : text;
}

static Word NextNumber(void) { return strtoull(NextText(), NULL, 16); }

static void Put(void) {
  const char* digits = NextText();
  uint8_t* bytes = malloc(strlen(digits) / 2 + 1);
  printf("%llx", (Word)bytes);
  for (char pair[3] = ""; *digits != '\0'; digits += 2) {
    *bytes++ = (uint8_t)strtoul(memcpy(pair, digits, 2), NULL, 16);
  }
}

static void Peek(void) {
  const uint8_t* bytes = (const uint8_t*)NextNumber();
  for (Word left = NextNumber(); left > 0; --left) printf("%02x", *bytes++);
}

static void Find(void) {
  HMODULE module = (HMODULE)NextNumber();
  if (module == NULL) module = GetModuleHandleW(L"kernel32.dll");
  printf("%llx", (Word)GetProcAddress(module, NextText()));
}

static void Call(void) {
  const Function function = (Function)NextNumber();
  Word a[10];
  for (size_t i = 0; i < ARRAYSIZE(a); ++i) a[i] = NextNumber();
  printf("%llx", function(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]));
}

int main(void) {
  static char line[1 << 16];
  while (fgets(line, sizeof(line), stdin) != NULL) {
    const char* command = strtok(line, " ");
    if (strcmp(command, "put") == 0) Put();
    if (strcmp(command, "peek") == 0) Peek();
    if (strcmp(command, "find") == 0) Find();
    if (strcmp(command, "call") == 0) Call();
    printf("\n");
    fflush(stdout);
  }
  return 0;
}
