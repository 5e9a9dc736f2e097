/* The file-type library that the embedded-object import asks for a file's format: it knows
 * the "drw" text format (format id 5) by its first four bytes "DRW1". Loaded as vlstype.dll
 * from the directory of the Metaink library. */
#include <stdint.h>
#include <string.h>

#include "metaink/filter.h"
#include "metaink/io.h"

enum { kDrwType = 0x0500, kUnknown = 0xFFFF, kMagicSize = 4 };

__attribute__((visibility("default"))) uint16_t VLSGetFileType(uint64_t module, const char* name,
                                                               uint64_t source,
                                                               VlsIOProc procedure) {
  char magic[kMagicSize] = {0};
  VlsFile* file;
  int32_t got;
  (void)module;
  if (name != NULL && name[0] != 0) {
    file = vlsOpen(name, NULL, VLS_MODE_READ);
  } else {
    VlsOpenContext context;
    if (procedure == NULL) return kUnknown;
    memset(&context, 0, sizeof context);
    context.block_address = (void**)(uintptr_t)source;
    context.procedure = procedure;
    file = vlsOpen("", &context, VLS_MODE_READ);
  }
  if (file == NULL) return kUnknown;
  got = vlsRead(file, magic, kMagicSize);
  vlsClose(file);
  return got == kMagicSize && memcmp(magic, "DRW1", kMagicSize) == 0 ? kDrwType : kUnknown;
}
