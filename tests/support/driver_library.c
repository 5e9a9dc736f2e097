/* A driver library of the 16-bit record protocol, loaded by path as a filter's own driver
 * would be. It keeps the last element it was handed; tests read it back through
 * testdrv_last. */
#include <stdint.h>
#include <string.h>

#define TESTDRV_VERSION 0x1000000u
#define TESTDRV_RECORD 65536u

static uint8_t last_record[TESTDRV_RECORD];
static uint32_t last_size;
static uint32_t elements;

__attribute__((visibility("default"))) uint32_t dd_entry(int16_t operation, void* block,
                                                         uint32_t size) {
  switch (operation) {
    case -2:
      memcpy(block, &(uint32_t){TESTDRV_VERSION}, 4);
      return 0;
    case 2:
      last_size = size < TESTDRV_RECORD ? size : TESTDRV_RECORD;
      memcpy(last_record, block, last_size);
      ++elements;
      return 0;
    default:
      return 0;
  }
}

/* Copies the last record into `out` (65536 bytes) and returns its size; `count` receives the
 * number of elements handed over so far. */
__attribute__((visibility("default"))) uint32_t testdrv_last(void* out, uint32_t* count) {
  memcpy(out, last_record, last_size);
  *count = elements;
  return last_size;
}
