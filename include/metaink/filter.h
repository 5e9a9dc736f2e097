/* The interface between a host, Metaink and the import filters that Metaink loads to draw an
 * embedded file, and the file-type library that names a file's format.
 *
 * A filter library ("vl" + three-letter format code + "2.flt", in the directory of the Metaink
 * library) exports the four functions below under these names. For an embedded object Metaink
 * calls CreateSetup, for a window of an open file EscapeSetup with code 81 and the window's
 * I/O procedure, then ImportFile, then DestroySetup. The filter draws into the same driver: it
 * opens a context of its own and attaches it with
 *   C_Init(ctx, "", "", 0, block->driver_handle, block->host)
 * then sends its metafile as for any other import. */
#ifndef METAINK_FILTER_H
#define METAINK_FILTER_H

#include <stdint.h>

#include "metaink/driver.h"
#include "metaink/io.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The block handed to ImportFile. 72 bytes. */
typedef struct FilterImportBlock {
  uint64_t zero0;
  uint64_t setup;         /* the handle that the filter's CreateSetup returned */
  uint64_t driver_handle; /* C_Init's handle argument for the nested context */
  const char* empty[3];   /* three empty strings */
  HostRecord* host;       /* kind HOST_KIND_EMBEDDED, with the importing context's entry */
  uint64_t source;        /* a window: the I/O procedure's handle (the open context's
                             block_address); 0 for a named file */
  uint64_t zero1;
} FilterImportBlock;

/* CreateSetup(0, 0, 0, 0): the filter's setup handle, 0 refuses the import. */
typedef uint64_t (*FilterCreateSetup)(uint64_t, uint64_t, uint64_t, uint64_t);
/* EscapeSetup(setup, 81, 8, procedure, 0, 0): the procedure through which the window is read. */
typedef int32_t (*FilterEscapeSetup)(uint64_t setup, uint32_t code, int32_t size, void* in,
                                     void* out, int32_t write_profile);
/* ImportFile(0, 0, 0, name, block): name is the file (UTF-8) or null for a window; the result
 * is not used. */
typedef int32_t (*FilterImportFile)(uint64_t, uint64_t, uint64_t, const char* name,
                                    FilterImportBlock* block);
typedef int32_t (*FilterDestroySetup)(uint64_t setup);

/* The file-type library "vlstype.dll" in the directory of the Metaink library exports
 * VLSGetFileType(module, name, source, procedure): the file's type code (format id x 256), or
 * 0xFFFF when it does not know the format. `module` is the type library's own handle; a window
 * has an empty name and is read through `procedure` with `source` as the open context's
 * block_address. */
typedef uint16_t (*FilterGetFileType)(uint64_t module, const char* name, uint64_t source,
                                      VlsIOProc procedure);

#ifdef __cplusplus
}
#endif

#endif /* METAINK_FILTER_H */
