/* A C program that writes and reads back a memory file through the installed library. */
#include <metaink/io.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  VlsFile* file = vlsOpenMemFile(VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
  char text[6] = {0};
  if (file == NULL || vlsWrite(file, "hello", 5) != 5 || vlsSeek(file, 0, 0) != 0 ||
      vlsRead(file, text, 5) != 5 || strcmp(text, "hello") != 0) {
    fprintf(stderr, "memory file round trip failed\n");
    return 1;
  }
  vlsCloseandDelete(file, NULL);
  return 0;
}
