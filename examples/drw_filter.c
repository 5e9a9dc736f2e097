/* A small import filter, loaded by Metaink to draw an embedded file: the example of how to write
 * one. It reads the "drw" format (format id 5, so its library is named vldrw2.flt), a text
 * format of one command per line:
 *
 *   DRW1                          the first line
 *   extent X0 Y0 X1 Y1            the picture's extent (VDC, integers)
 *   colour R G B                  the colour of what follows (0-255)
 *   line N X Y ...                a polyline of N points
 *   polygon N X Y ...             a filled polygon of N points
 *   embed X0 Y0 X1 Y1 NAME        another file, imported into that placement
 *   stop                          the file ends here, its picture unfinished (as a truncated
 *                                 file would leave it)
 *
 * The filter is given either a file name or, for a window of a file that its host is reading,
 * an I/O procedure (through EscapeSetup code 81) and the procedure's handle in the import
 * block. It opens a binding context of its own and attaches it to the importing picture's
 * driver through the block's host record, then sends one metafile with one picture. */
#include <stdlib.h>
#include <string.h>

#include "metaink/binding.h"
#include "metaink/filter.h"
#include "metaink/io.h"

#if defined(_WIN32)
#define DRW_EXPORT __declspec(dllexport)
#else
#define DRW_EXPORT __attribute__((visibility("default")))
#endif

enum { kMaxInput = 1 << 16, kMaxPoints = 256 };
enum { kThroughTheLayer = 0, kEscapeOpenProcedure = 81 };

/* The filter's setup: the procedure through which a window is read. */
typedef struct DrwSetup {
  VlsIOProc procedure;
} DrwSetup;

DRW_EXPORT uint64_t CreateSetup(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  (void)a, (void)b, (void)c, (void)d;
  return (uint64_t)(uintptr_t)calloc(1, sizeof(DrwSetup));
}

DRW_EXPORT int32_t EscapeSetup(uint64_t setup, uint32_t code, int32_t size, void* in, void* out,
                               int32_t write_profile) {
  DrwSetup* s = (DrwSetup*)(uintptr_t)setup;
  (void)out, (void)write_profile;
  if (s == NULL || code != kEscapeOpenProcedure || size != (int32_t)sizeof(VlsIOProc)) return 0;
  memcpy(&s->procedure, &in, sizeof s->procedure);
  return 1;
}

DRW_EXPORT int32_t DestroySetup(uint64_t setup) {
  free((void*)(uintptr_t)setup);
  return 0;
}

/* Coordinates at the default VDC integer precision, 16 bits. */
static CgiValue vdc(long v) { return cgi_i16((int16_t)v); }

/* The file's text, zero-terminated; null when it cannot be read. */
static char* read_all(const char* name, const FilterImportBlock* block) {
  const DrwSetup* s = (const DrwSetup*)(uintptr_t)block->setup;
  VlsFile* file;
  char* text;
  int32_t n = 0, got;
  if (name != NULL) {
    file = vlsOpen(name, NULL, VLS_MODE_READ);
  } else {
    VlsOpenContext context;
    memset(&context, 0, sizeof context);
    if (s->procedure == NULL) return NULL;
    context.block_address = (void**)(uintptr_t)block->source;
    context.procedure = s->procedure;
    file = vlsOpen("", &context, VLS_MODE_READ);
  }
  if (file == NULL) return NULL;
  text = malloc(kMaxInput + 1);
  while (text != NULL && n < kMaxInput && (got = vlsRead(file, text + n, kMaxInput - n)) > 0)
    n += got;
  vlsClose(file);
  if (text != NULL) text[n] = 0;
  return text;
}

/* Reads n points after the count; the number read. */
static int32_t read_points(char** cursor, CgiPoint* points) {
  long n = strtol(*cursor, cursor, 10);
  int32_t i;
  if (n < 0 || n > kMaxPoints) return 0;
  for (i = 0; i < n; ++i) {
    points[i].x = vdc(strtol(*cursor, cursor, 10));
    points[i].y = vdc(strtol(*cursor, cursor, 10));
  }
  return (int32_t)n;
}

static void embed(BindingContext* ctx, char* args) {
  CgiPoint corners[2];
  CgiInsertRecord object;
  size_t length;
  int i;
  for (i = 0; i < 2; ++i) {
    corners[i].x = vdc(strtol(args, &args, 10));
    corners[i].y = vdc(strtol(args, &args, 10));
  }
  args += strspn(args, " ");
  length = strcspn(args, "\r\n");
  memset(&object, 0, sizeof object);
  object.kind = CGI_INSERT_FILE;
  object.file_type = CGI_FILE_TYPE_DETECT;
  if (length >= sizeof object.u.file.name) return;
  memcpy(object.u.file.name, args, length);
  C_InsertObject(ctx, corners, &object);
}

/* One command line. */
static void draw_line(BindingContext* ctx, char* line) {
  CgiPoint points[kMaxPoints];
  char* args;
  if (strncmp(line, "colour ", 7) == 0) {
    CgiColour c;
    memset(&c, 0, sizeof c);
    args = line + 7;
    c.first = (uint32_t)strtol(args, &args, 10);
    c.second = (int32_t)strtol(args, &args, 10);
    c.third = (uint32_t)strtol(args, &args, 10);
    CSetLineColr(ctx, &c);
    CSetFillColr(ctx, &c);
  } else if (strncmp(line, "line ", 5) == 0) {
    args = line + 5;
    CLine(ctx, read_points(&args, points), points);
  } else if (strncmp(line, "polygon ", 8) == 0) {
    args = line + 8;
    CPolygon(ctx, read_points(&args, points), points);
  } else if (strncmp(line, "embed ", 6) == 0) {
    embed(ctx, line + 6);
  }
}

static void draw(BindingContext* ctx, char* text) {
  char* line = strchr(text, '\n');
  C_OpenDevice(ctx, "drw");
  CSetVDCType(ctx, CGI_VDC_INTEGER);
  C_BeginPic(ctx, "drw");
  CSetColrSelMode(ctx, CGI_COLOUR_DIRECT);
  while (line != NULL && strncmp(line + 1, "extent ", 7) != 0) line = strchr(line + 1, '\n');
  if (line != NULL) {
    CgiPoint extent[2];
    char* args = line + 8;
    int i;
    for (i = 0; i < 2; ++i) {
      extent[i].x = vdc(strtol(args, &args, 10));
      extent[i].y = vdc(strtol(args, &args, 10));
    }
    CSetVDCExtent(ctx, extent);
  }
  C_BeginPicBody(ctx);
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
  for (line = strchr(text, '\n'); line != NULL; line = strchr(line, '\n')) {
    if (strncmp(++line, "stop", 4) == 0) return;
    draw_line(ctx, line);
  }
  C_EndPic(ctx);
  C_CloseDevice(ctx);
}

DRW_EXPORT int32_t ImportFile(uint64_t a, uint64_t b, uint64_t c, const char* name,
                              FilterImportBlock* block) {
  BindingContext* ctx;
  char* text;
  (void)a, (void)b, (void)c;
  if (block == NULL) return 1;
  text = read_all(name, block);
  if (text == NULL || strncmp(text, "DRW1", 4) != 0) {
    free(text);
    return 1;
  }
  ctx = C_OpenCGI();
  if (ctx != NULL &&
      C_Init(ctx, "", "", kThroughTheLayer, block->driver_handle, block->host) == 0) {
    draw(ctx, text);
    C_Term(ctx);
  }
  if (ctx != NULL) C_CloseCGI(ctx);
  free(text);
  return 0;
}
