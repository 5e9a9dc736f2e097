/* What docs/hosting.md and the public headers say of handles and statuses, tried as a host
 * meets them: each check that fails prints the statement and the program exits non-zero. */
#include <stdio.h>
#include <string.h>

#include "metaink/binding.h"
#include "metaink/host.h"
#include "metaink/setup.h"

/* Failed checks add up here over all sections instead of stopping the run, so one run lists each
   wrong statement. */
static int failures;

/* Returns to the caller even when the check fails, so code after a check must still cope with the
   failed case, as sent_metafiles does by testing its pointer again. */
static void expect(int holds, const char* statement) {
  if (!holds) {
    printf("wrong: %s\n", statement);
    ++failures;
  }
}

/* Both coordinates are cut to 16 bits before they are wrapped, so x and y must lie within -32768
   to 32767. */
static CgiPoint at(int x, int y) {
  CgiPoint p = {cgi_i16((int16_t)x), cgi_i16((int16_t)y)};
  return p;
}

/* Mode "w" empties the profile, so nothing of an earlier section's settings is left. The file is
   closed before CreateSetup gets its name, because the text may sit in the stream's buffer until
   then. The caller owns the setup and ends it with DestroySetup. */
static uint64_t setup_of(const char* driver) {
  FILE* profile = fopen("statements.ini", "w");
  fprintf(profile, "[duder]\nDriver=%s\n", driver);
  fclose(profile);
  return CreateSetup(0, "statements.ini", NULL, NULL);
}

/* The host's answers to the abort queries, one per query in turn; 0 after the list. */
static const uint32_t* answers;
/* Position in the list and, at the same time, the number of non-zero answers given so far. It has
   to go back to 0 whenever a new list is installed. */
static int asked;
static uint32_t answer(uint64_t context, uint32_t kind, int32_t id, uint32_t a, uint32_t b,
                       uint32_t flags, void* block) {
  (void)context, (void)a, (void)b, (void)flags, (void)block;
  /* The index moves past non-zero entries and rests on the closing 0, so the list is never read
     beyond its end. With {1, 0} the first query gets 1 and each later one gets 0. */
  if (kind == 0 && id == 0) return answers[asked] != 0 ? answers[asked++] : 0;
  if (kind == 2 && id == 61) return 1; /* confirms what the query said */
  return 0;
}

/* Draws one solid red square, 80 units wide in an extent of 100, and hands back two statuses: that
   of the polygon and that of C_EndPic. Selection mode and extent belong between C_BeginPic and
   C_BeginPicBody, the fill attributes and the polygon after it. The caller must have opened the
   device and closes it. */
static void picture(BindingContext* ctx, uint16_t* polygon, uint16_t* end_picture) {
  const CgiPoint extent[2] = {at(0, 0), at(100, 100)};
  const CgiPoint square[4] = {at(10, 10), at(90, 10), at(90, 90), at(10, 90)};
  CgiColour red = {0};
  red.first = 255;
  C_BeginPic(ctx, "p");
  /* Has to precede CSetFillColr, since red is given there as components and not as a table index. */
  CSetColrSelMode(ctx, CGI_COLOUR_DIRECT);
  CSetVDCExtent(ctx, extent);
  C_BeginPicBody(ctx);
  CSetFillIntStyle(ctx, CGI_INTERIOR_SOLID);
  CSetFillColr(ctx, &red);
  *polygon = CPolygon(ctx, 4, square);
  *end_picture = C_EndPic(ctx);
}

/* An unusable output kind: the road of an error through the layer. */
static void unusable_kind(void) {
  /* A setup is made even for this kind; the error first shows when the device is opened. */
  const uint64_t setup = setup_of("duder.9");
  HostRecord host = {0};
  BindingContext* ctx = C_OpenCGI();
  /* The start values are the opposite of what is expected, 22 and 0, so the checks fail if picture
     does not write them. */
  uint16_t polygon = 0, end_picture = 1;
  expect(C_Init(ctx, "", "", 0, setup, &host) == 0, "C_Init returns 0 for an unusable kind");
  expect(C_OpenDevice(ctx, "m") == DRIVER_ERROR_OUTPUT_KIND, "C_OpenDevice returns 22");
  picture(ctx, &polygon, &end_picture);
  expect(polygon == DRIVER_ERROR_OUTPUT_KIND, "a later element returns the same 22");
  expect(end_picture == 0, "C_EndPic returns 0");
  expect(C_CloseDevice(ctx) == DRIVER_ERROR_OUTPUT_KIND, "C_CloseDevice returns 22");
  expect(host.result_handle == 0, "no result");
  int32_t count = 0, overflow = -1;
  uint32_t top = 0;
  CInqErrorStack(ctx, &count, &top, &overflow);
  /* 0x16 is 22 in the low bits, and the zero bits above it are the serial. */
  expect(count == 1 && top == 0x16 && overflow == 0, "the driver's stack holds 22, serial 0");
  uint32_t entries[2] = {0};
  /* There is room for two entries, so a count of 1 shows that the stack held no second error. */
  CPopErrorStack(ctx, 2, &count, entries);
  expect(count == 1 && CGI_ERROR_NUMBER(entries[0]) == 22 && CGI_ERROR_ELEMENT(entries[0]) == 1,
         "CPopErrorStack gives 22 with BEGIN METAFILE's code");
  CgiColour blue = {0};
  blue.third = 255;
  /* Until the stack is popped, the polygon and C_CloseDevice repeat the 22. Popping ends that, and
     the status here is the element's own. */
  expect(CSetLineColr(ctx, &blue) == 0, "after CPopErrorStack an element has its own status");
  C_Term(ctx);
  C_CloseCGI(ctx);
  DestroySetup(setup);
}

/* Output to memory: the block being written, then the result of each kind. */
static void memory_results(void) {
  /* Each kind is what mi_metafile_kind must say of the finished result. NONE stands for a plain
     global block, which is read and freed by other calls than a metafile handle. */
  static const struct {
    const char* driver;
    uint32_t kind; /* of mi_metafile_kind */
  } cases[] = {
      {"duder.7", MI_METAFILE_EMF}, {"duder.3", MI_METAFILE_WMF}, {"duder.2", MI_METAFILE_NONE}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const uint64_t setup = setup_of(cases[i].driver);
    HostRecord host = {0};
    BindingContext* ctx = C_OpenCGI();
    uint16_t polygon = 0, end_picture = 0;
    C_Init(ctx, "", "", 0, setup, &host);
    C_OpenDevice(ctx, "m");
    /* Kept apart because closing the device can put another handle into result_handle. For the EMF
       and WMF kinds this older block must be dead afterwards. */
    const uint64_t growing = host.result_handle;
    expect(mi_global_is_live(growing), "during the import result_handle is a live block");
    picture(ctx, &polygon, &end_picture);
    C_CloseDevice(ctx);
    const uint64_t result = host.result_handle;
    /* The driver name serves as the statement, so a failure prints which output kind went wrong. */
    expect(mi_metafile_kind(result) == cases[i].kind, cases[i].driver);
    if (cases[i].kind == MI_METAFILE_NONE) {
      const uint8_t key[4] = {0xD7, 0xCD, 0xC6, 0x9A};
      const void* bytes = mi_global_lock(result);
      /* The null and size tests stand first, so that memcmp reads four bytes that exist. */
      expect(bytes != NULL && mi_global_size(result) > 22 && memcmp(bytes, key, 4) == 0,
             "a placeable WMF in memory is a global block that starts with its key");
      mi_global_unlock(result);
      expect(mi_global_free(result) == 0, "mi_global_free returns 0");
      expect(!mi_global_is_live(result), "the freed block is gone");
    } else {
      expect(!mi_global_is_live(growing), "the block written into is gone");
      expect(mi_metafile_bytes(result, NULL, 0) > 0, "mi_metafile_bytes gives the size");
      expect(mi_metafile_delete(result) == 1, "mi_metafile_delete returns 1");
      /* Deleting twice is deliberate: a dead handle must be answered with 0. */
      expect(mi_metafile_delete(result) == 0, "and 0 for the dead handle");
      expect(mi_metafile_kind(result) == MI_METAFILE_NONE, "a dead handle has no kind");
    }
    C_Term(ctx);
    C_CloseCGI(ctx);
    DestroySetup(setup);
  }
}

/* Only the answer at END METAFILE decides whether a metafile is made. */
static void cancels(void) {
  static const uint32_t first_only[] = {1, 0};
  /* Needs more ones than there are queries up to END METAFILE; otherwise the closing 0 would be
     the answer there and a metafile would be made. */
  static const uint32_t always[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  const uint32_t* runs[2] = {first_only, always};
  for (int i = 0; i < 2; ++i) {
    const uint64_t setup = setup_of("duder.7");
    HostRecord host = {0};
    BindingContext* ctx = C_OpenCGI();
    uint16_t polygon = 0, end_picture = 0;
    /* The callback, the list and its index are set before C_Init, the first call that is given the
       host. */
    host.callback = answer;
    answers = runs[i];
    asked = 0;
    C_Init(ctx, "", "", 0, setup, &host);
    C_OpenDevice(ctx, "m");
    picture(ctx, &polygon, &end_picture);
    const uint16_t end = C_CloseDevice(ctx);
    /* Both runs end with 901, though the first one does yield a metafile. The status alone does
       not tell whether there is a result; result_handle does. */
    expect(end == DRIVER_ERROR_CANCELLED, "a cancel gives 901");
    if (i == 0) {
      expect(mi_metafile_kind(host.result_handle) == MI_METAFILE_EMF,
             "a host that answers 0 at END METAFILE gets its metafile after a cancel");
      mi_metafile_delete(host.result_handle);
    } else {
      expect(host.result_handle == 0, "a cancel at END METAFILE leaves no result");
      /* Each cancel moves the index by one, so a value above 2 means at least three queries were
         answered with 1. */
      expect(asked > 2, "the driver asks again after a confirmed cancel");
    }
    C_Term(ctx);
    C_CloseCGI(ctx);
    DestroySetup(setup);
  }
}

/* "Send Metafiles": each picture comes to the callback in a block that the host owns. */
static uint64_t sent_block;
/* For this message the context argument carries the handle of the block. Every call is answered
   with 0, so the import is never cancelled from here. */
static uint32_t keep_sent(uint64_t context, uint32_t kind, int32_t id, uint32_t a, uint32_t b,
                          uint32_t flags, void* block) {
  (void)b, (void)flags, (void)block;
  if (kind == 4 && id == -2 && a == 100) sent_block = context;
  return 0;
}

static void sent_metafiles(void) {
  /* Written by hand because setup_of puts nothing but the Driver line into the profile. */
  FILE* profile = fopen("statements.ini", "w");
  fputs("[duder]\nDriver=duder.7\nSend Metafiles=1\n", profile);
  fclose(profile);
  const uint64_t setup = CreateSetup(0, "statements.ini", NULL, NULL);
  HostRecord host = {0};
  BindingContext* ctx = C_OpenCGI();
  uint16_t polygon = 0, end_picture = 0;
  host.callback = keep_sent;
  sent_block = 0;
  C_Init(ctx, "", "", 0, setup, &host);
  C_OpenDevice(ctx, "m");
  picture(ctx, &polygon, &end_picture);
  /* Looked at before C_CloseDevice, since the block has arrived by the time C_EndPic returns. */
  expect(mi_global_size(sent_block) == 40, "a sent picture comes as a 40-byte global block");
  const uint8_t* at = mi_global_lock(sent_block);
  expect(at != NULL, "the block can be read");
  if (at != NULL) {
    uint64_t copy = 0, palette = 0;
    int32_t bounds[4] = {0};
    /* The fields are copied out by offset, which needs no alignment of the block: handle at 0 to
       7, bounds at 8 to 23, palette handle at 32 to 39, which makes up the 40 bytes. Bytes 24 to
       31 are not checked. */
    memcpy(&copy, at, sizeof copy);
    memcpy(bounds, at + 8, sizeof bounds);
    memcpy(&palette, at + 32, sizeof palette);
    /* Zero means that no palette came with the picture; any other value is a second block that the
       host has to free. */
    expect(palette == 0 || mi_global_free(palette) == 0, "a palette is a block of its own");
    expect(mi_metafile_kind(copy) == MI_METAFILE_EMF, "its first field is a metafile handle");
    expect(memcmp(bounds, host.bounds, sizeof bounds) == 0, "then the bounds of the host record");
    expect(mi_metafile_delete(copy) == 1, "which the host lets go");
  }
  mi_global_unlock(sent_block);
  expect(mi_global_free(sent_block) == 0, "and the block is the host's to free");
  C_CloseDevice(ctx);
  expect(host.result_handle == 0, "result_handle stays 0");
  C_Term(ctx);
  C_CloseCGI(ctx);
  DestroySetup(setup);
}

/* A named library that cannot be loaded: 20, and no falling back. */
static void missing_library(void) {
  HostRecord host = {0};
  BindingContext* ctx = C_OpenCGI();
  /* The library is named in the call itself and no setup is given, so the 20 comes from C_Init
     already and not from opening the device. */
  expect(C_Init(ctx, "x.emf", "no-such-driver.drv", 0, 0, &host) == 20,
         "a driver library that cannot be loaded gives 20");
  expect(C_OpenDevice(ctx, "m") == 20, "and every element returns 20");
  C_Term(ctx);
  C_CloseCGI(ctx);
  /* Opening for reading creates nothing, so a null result shows that the file is not there. The
     directory must hold no x.emf from earlier. */
  FILE* file = fopen("x.emf", "rb");
  expect(file == NULL, "nothing is written");
  if (file != NULL) fclose(file);
}

/* The global-memory calls, as host.h states their answers. */
static void global_memory(void) {
  const uint64_t block = mi_global_alloc(16);
  expect(block != 0 && mi_global_size(block) == 16, "mi_global_alloc gives a block of its size");
  uint8_t* bytes = mi_global_lock(block);
  expect(bytes != NULL && bytes[0] == 0 && bytes[15] == 0, "a new block is zeroed");
  expect(mi_global_handle(bytes) == block, "mi_global_handle finds the block at its address");
  /* Locks are counted: this is the second one, so the first unlock below leaves one and the next
     leaves none. */
  expect(mi_global_lock(block) == bytes, "a second lock gives the same address");
  expect(mi_global_unlock(block) != 0, "mi_global_unlock is non-zero while a lock remains");
  expect(mi_global_unlock(block) == 0, "and 0 for the last one");
  memset(bytes, 7, 16);
  /* From here on the returned handle is used in place of the old one. Byte 15 is the last old
     byte, 16 the first added and 63 the last, so both edges of the growth are tested. */
  const uint64_t grown = mi_global_realloc(block, 64);
  const uint8_t* moved = mi_global_lock(grown);
  expect(grown != 0 && mi_global_size(grown) == 64 && moved != NULL && moved[15] == 7 &&
             moved[16] == 0 && moved[63] == 0,
         "mi_global_realloc keeps the contents and zeroes what it adds");
  mi_global_unlock(grown);
  expect(mi_global_free(grown) == 0, "mi_global_free returns 0");
  expect(!mi_global_is_live(grown) && mi_global_size(grown) == 0 && mi_global_lock(grown) == NULL,
         "a freed handle is dead: not live, size 0, no address");
  /* Success is 0 here, so getting the handle back is the sign of failure. */
  expect(mi_global_free(grown) == grown, "freeing a dead handle returns the handle");

  const uint64_t dc = mi_device_context_create();
  expect(dc != 0, "mi_device_context_create never gives 0");
  expect(mi_device_context_bytes(dc, NULL, 0) == 0, "a device context with nothing played has 0");
  expect(mi_device_context_delete(dc) == 1 && mi_device_context_delete(dc) == 0,
         "mi_device_context_delete gives 1, then 0 for the dead handle");
}

int main(void) {
  global_memory();
  unusable_kind();
  memory_results();
  cancels();
  sent_metafiles();
  missing_library();
  /* The count is reduced to 0 or 1 because many systems keep just the low 8 bits of an exit
     status: 256 failures would otherwise read as success. */
  return failures != 0;
}
