/* What a device driver and a host share with Metaink's binding.
 *
 * A driver offers two entries. The short entry answers the first questions of every driver and
 * takes elements in the 16-bit record form; the long entry takes them in the 32-bit form. The
 * binding calls them with these operations, in this order over a context's life: the version
 * (DRIVER_OP_VERSION), the long entry when the 32-bit form is chosen and none was handed in
 * (DRIVER_OP_LONG_ENTRY), the open (DRIVER_OP_OPEN with a DriverOpenBlock), then one element per
 * DRIVER_OP_ELEMENT (and DRIVER_OP_REPLY after each inquiry in the 16-bit form), and finally the
 * close (DRIVER_OP_CLOSE).
 *
 * All fields are little-endian. Layouts are fixed: drivers built elsewhere read them.
 */
#ifndef METAINK_DRIVER_H
#define METAINK_DRIVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Driver operations. */
enum {
  DRIVER_OP_LONG_ENTRY = -3, /* block receives the address of the long entry; size 8 */
  DRIVER_OP_VERSION = -2,    /* block receives a u32 version; size 4 */
  DRIVER_OP_CLOSE = -1,      /* no block; size 0 */
  DRIVER_OP_OPEN = 0,        /* the DriverOpenBlock; size 136 */
  DRIVER_OP_REPLY = 1,       /* 16-bit form: the record from byte 8, size = buffer size less 8 */
  DRIVER_OP_ELEMENT = 2      /* one element record; size = header + parameter length */
};

/* Versions from DRIVER_VERSION_LONG_FIRST to DRIVER_VERSION_LONG_LAST are driven through the
 * long entry and 32-bit records; lower ones through the short entry and 16-bit records. */
#define DRIVER_VERSION_LONG_FIRST 0x2000000u
#define DRIVER_VERSION_LONG_LAST 0x2000006u

/* The short entry: (operation, block, size in bytes) -> status (0 for success). */
typedef uint32_t (*DriverShortEntry)(int16_t operation, void* block, uint32_t size);
/* The long entry: (the driver's instance handle, operation, block, size) -> status. */
typedef uint32_t (*DriverLongEntry)(uint64_t driver, int16_t operation, void* block, uint32_t size);

/* The host's callback: (context, kind, id, a, b, flags, block) -> answer; non-zero cancels. */
typedef uint32_t (*HostCallback)(uint64_t context, uint32_t kind, int32_t id, uint32_t a,
                                 uint32_t b, uint32_t flags, void* block);

/* HostRecord.kind: which entry the record carries. A zeroed record is of kind 0 with a null
 * entry, which C_Init takes as none: the library's own driver is attached. */
enum {
  HOST_KIND_SHORT_ENTRY = 0,     /* `short_entry` */
  HOST_KIND_SHORT_ENTRY_ALT = 1, /* `short_entry` */
  HOST_KIND_LONG_ENTRY = 2,      /* `long_entry` */
  HOST_KIND_EMBEDDED = 0xFFFF    /* `long_entry`; an embedded import that re-uses the layer */
};

/* The host's record, handed to C_Init and passed on to the driver. 104 bytes. */
typedef struct HostRecord {
  uint16_t kind; /* HOST_KIND_*; other kinds carry no entry */
  uint8_t reserved0[6];
  uint64_t callback_context;    /* first argument of the callback */
  HostCallback callback;        /* may be null: queries answer 0, messages are dropped */
  DriverShortEntry short_entry; /* for kinds 0 and 1 */
  uint64_t device_context;      /* when non-zero a finished WMF is played into it */
  uint64_t host_value;          /* copied into the setup record at open */
  uint64_t result_handle;       /* out: the finished metafile (host.h says what it holds) */
  int32_t bounds[4];            /* out: left, top, right, bottom of the device window, in the
                                   metafile's own units (those of its records), each cut to
                                   16 bits: the rectangle of a placeable header, or an EMF
                                   header's bounds */
  uint32_t inch_units;          /* out: metafile units per inch in metric mode, else 0 */
  uint8_t reserved1[4];
  uint64_t open_context; /* first argument of the host's open procedure */
  uint8_t reserved2[8];
  DriverLongEntry long_entry; /* for kinds 2 and 0xFFFF */
} HostRecord;

/* The block of DRIVER_OP_OPEN. 136 bytes. Strings are zero-terminated 8-bit text. */
typedef struct DriverOpenBlock {
  uint64_t zero;                /* always 0 */
  uint64_t module;              /* this library's module handle */
  void* context;                /* the BindingContext being attached */
  const char* output_name;      /* the caller's output name */
  const char* driver_name;      /* the caller's driver name */
  const char* driver_directory; /* first directory of _cspaths */
  const char* third_path;       /* third directory of _cspaths */
  const char* driver_path;      /* the full path of the driver library, or empty */
  const char* second_path;      /* second directory of _cspaths */
  uint32_t reply_size;          /* bytes of the binding's record buffer */
  uint8_t reserved0[4];
  void* reply_buffer; /* out: the driver's own reply buffer */
  uint32_t text_size; /* bytes asked for the driver's text buffer */
  uint8_t reserved1[4];
  void* text_buffer;         /* out */
  uint64_t driver_handle;    /* in: C_Init's handle (a setup record or 0); out: the
                                driver's instance handle */
  HostRecord* host;          /* or null */
  uint32_t* capabilities;    /* the CapabilityTable, DRIVER_CAPABILITY_COUNT entries */
  uint8_t* capability_flags; /* DRIVER_CAPABILITY_FLAG_COUNT bytes */
} DriverOpenBlock;

/* The header of an element record; the parameters follow it. The parameter length counts
 * every byte after the header, padding included. An ESCAPE keeps 8 (32-bit) or 4 (16-bit)
 * reserved bytes in front of its parameters, counted in the length. Records whose code is 0
 * never reach a driver. */
typedef struct ElementHeader32 {
  uint32_t code;   /* class * 256 + id */
  uint32_t length; /* parameter bytes */
  uint64_t driver; /* the driver's instance handle when the element began */
  uint8_t reserved[8];
} ElementHeader32;

typedef struct ElementHeader16 {
  uint16_t code;
  uint16_t length; /* the whole record is at most 65535 bytes */
  uint8_t reserved[4];
} ElementHeader16;

/* ---- Capabilities ------------------------------------------------------------------------
 *
 * At DRIVER_OP_OPEN the driver overwrites the entries of the capability table that it knows; the
 * others keep the binding's defaults. Most entries are masks of DRIVER_STATE_* bits: the feature
 * is drawn by the driver in the states whose bits are set (DRIVER_CAP_NATIVE: in every state,
 * DRIVER_CAP_EMULATED: never). The emulation layer counts a feature as the driver's only when
 * the mask covers every bit of its current state, flags included: 0x8 alone covers a picture
 * body but not a figure in one (0x28). Entries marked "value" hold a number instead. */
#define DRIVER_CAPABILITY_COUNT 101
#define DRIVER_CAPABILITY_FLAG_COUNT 50

#define DRIVER_CAP_NATIVE 0xFFFFFFFFu
#define DRIVER_CAP_EMULATED 0u

/* The states and flags that a mask is made of. */
#define DRIVER_STATE_CLOSED 0x1u /* no metafile open */
#define DRIVER_STATE_METAFILE 0x2u
#define DRIVER_STATE_PICTURE 0x4u      /* a picture's descriptors */
#define DRIVER_STATE_PICTURE_BODY 0x8u /* a picture's body */
#define DRIVER_STATE_FIGURE 0x20u
#define DRIVER_STATE_TEXT 0x40u /* a text waits for its final piece */
#define DRIVER_STATE_PROTECTION_REGION 0x100u
#define DRIVER_STATE_SEGMENT_IN_METAFILE 0x400u
#define DRIVER_STATE_SEGMENT_IN_PICTURE 0x800u
#define DRIVER_STATE_SEGMENT_IN_BODY 0x1000u
#define DRIVER_STATE_PATCH_DEFINITION 0x2000u
#define DRIVER_STATE_BLOCK_TEXT_REGION 0x4000u
#define DRIVER_STATE_PATTERN_DEFINITION 0x8000u

/* Indexes into the capability table. */
enum {
  DRIVER_CAP_RESOLUTION = 0, /* value: device units per inch; curves are flattened for it */
  DRIVER_CAP_POLYLINE = 1,
  DRIVER_CAP_DISJOINT_POLYLINE = 2,
  DRIVER_CAP_POLYMARKER = 3,
  DRIVER_CAP_TEXT = 4,       /* TEXT, RESTRICTED TEXT, APPEND TEXT */
  DRIVER_CAP_BLOCK_TEXT = 5, /* block text and text on a path laid out by the driver */
  DRIVER_CAP_RECTANGLE = 9,
  DRIVER_CAP_CIRCLE = 10,
  DRIVER_CAP_CIRCULAR_ARC_3_POINT = 11,
  DRIVER_CAP_CIRCULAR_ARC_3_POINT_CLOSE = 12,
  DRIVER_CAP_CIRCULAR_ARC_CENTRE = 13,
  DRIVER_CAP_CIRCULAR_ARC_CENTRE_CLOSE = 14,
  DRIVER_CAP_ELLIPSE = 15,
  DRIVER_CAP_ELLIPTICAL_ARC = 16,
  DRIVER_CAP_ELLIPTICAL_ARC_CLOSE = 17,
  DRIVER_CAP_NON_UNIFORM_B_SPLINE = 21,
  DRIVER_CAP_NON_UNIFORM_RATIONAL_B_SPLINE = 22,
  DRIVER_CAP_POLYBEZIER = 23,
  DRIVER_CAP_POLYSPLINE = 28,
  DRIVER_CAP_ROUND_RECTANGLE = 29,
  DRIVER_CAP_PATCHES = 31,          /* patch definitions and warps */
  DRIVER_CAP_BEGIN_CELL_ARRAY = 32, /* a cell array sent in pieces */
  DRIVER_CAP_END_CELL_ARRAY = 33,
  DRIVER_CAP_INSERT_OBJECT = 34, /* the driver imports embedded files itself */
  DRIVER_CAP_SEGMENTS = 35,
  DRIVER_CAP_FIGURES = 36,
  DRIVER_CAP_GDP = 37,              /* GENERALIZED DRAWING PRIMITIVE */
  DRIVER_CAP_COLOUR_SELECTION = 38, /* value: 0 the driver takes only indexed colours */
  DRIVER_CAP_FONT_SELECTION = 39,   /* value: 0 the driver takes only font indexes */
  DRIVER_CAP_LAYERS = 40,
  DRIVER_CAP_CELL_ARRAY = 41,
  DRIVER_CAP_PRIMITIVE_CONTEXT = 42, /* SAVE and RESTORE PRIMITIVE CONTEXT */
  DRIVER_CAP_COMPOUND_TEXT_PATH = 44,
  DRIVER_CAP_PROTECTION_REGIONS = 45,
  DRIVER_CAP_ELLIPTICAL_ARC_3_POINT = 46,
  DRIVER_CAP_COLOUR_MODE = 47, /* value: the driver's colour translation, 0 normal to 4 */
  DRIVER_CAP_RETAINED_SEGMENTS = 48,
  DRIVER_CAP_COLOUR_MODEL = 49, /* value */
  DRIVER_CAP_BACKGROUND_STYLE = 50,
  DRIVER_CAP_SPOOLING = 51,    /* of the filter's context: 0 while the layer spools */
  DRIVER_CAP_CELL_MODELS = 52, /* value: bit set of the cell colour models taken */
  DRIVER_CAP_CHARACTER_CODING = 53,
  DRIVER_CAP_HATCH_DEFINITION = 55,
  DRIVER_CAP_GEOMETRIC_PATTERN = 56,
  DRIVER_CAP_INTERPOLATED_INTERIOR = 58, /* interior style 6 */
  DRIVER_CAP_GRADIENT_INTERIOR = 59,     /* interior style 7 */
  DRIVER_CAP_TRANSFORMATIONS = 63,
  DRIVER_CAP_POP_TRANSFORM = 66,
  DRIVER_CAP_TEXT_PATH_ALIGNMENT = 74,
  DRIVER_CAP_LINE_TYPES = 75, /* value: bit t (t + 32 for a negative t, modulo 32) set when
                                 the driver draws line type t */
  DRIVER_CAP_3D_VIEWS = 76,
  DRIVER_CAP_3D_ELLIPSES = 77,
  DRIVER_CAP_3D_OBJECT_POLYLINES = 81,     /* 3-D objects of kind 3 */
  DRIVER_CAP_3D_OBJECT_FACE_SETS = 82,     /* kind 4 */
  DRIVER_CAP_3D_OBJECT_POLYLINE = 83,      /* kinds 1 and 7 */
  DRIVER_CAP_3D_OBJECT_INDEXED_LINES = 84, /* kind 2 */
  DRIVER_CAP_3D_EXTRUSION = 85,
  DRIVER_CAP_3D_OBJECT_MESH = 86, /* kind 5 */
  DRIVER_CAP_3D_CIRCULAR_ARC = 88,
  DRIVER_CAP_3D_NURB = 89,
  DRIVER_CAP_3D_POLYSPLINE = 90,
  DRIVER_CAP_CAD_RAY = 91,
  DRIVER_CAP_3D_ELLIPTICAL_ARC = 92,
  DRIVER_CAP_3D_OBJECT_POLYGON = 93, /* kind 6 */
  DRIVER_CAP_PRIMITIVE_CONTEXT_ASSOCIATION = 94,
  DRIVER_CAP_CHARACTER_SETS = 95, /* values 95 to 97: bit sets of the character sets drawn */
  DRIVER_CAP_ALTERNATE_CHARACTER_SETS = 96,
  DRIVER_CAP_NAMED_CHARACTER_SETS = 97,
  DRIVER_CAP_OLE_FILE = 99, /* linked objects the driver imports itself */
  DRIVER_CAP_OLE_WINDOW = 100
};

/* The flag bytes: 1 when the driver draws that hatch itself. */
#define DRIVER_HATCH_FLAG(hatch) ((hatch) > 0 ? (hatch) : 10 - (hatch))

/* ---- Errors ------------------------------------------------------------------------------
 *
 * Every failure inside the driver pushes one number onto a bounded stack; the number is also the
 * status of the element being handled. Filters may push their own numbers the same way. The
 * binding inquires, pops and empties the stack with the error-stack elements. */

/* Numbers the driver pushes. */
enum {
  DRIVER_ERROR_LOCAL_MEMORY = 21,   /* no memory for a metafile's object table */
  DRIVER_ERROR_OUTPUT_KIND = 22,    /* the output kind is not one of 1, 2, 3, 6, 7 */
  DRIVER_ERROR_GLOBAL_MEMORY = 300, /* allocating or growing memory failed */
  DRIVER_ERROR_RECORD_SIZE = 301,   /* a 16-bit record would exceed 65535 bytes */
  DRIVER_ERROR_WRITE = 303,         /* a metafile record, the output or the handle failed */
  DRIVER_ERROR_CANCELLED = 901      /* the host asked to cancel */
};

/* The most entries the stack holds; later errors overwrite the last entry. */
#define DRIVER_ERROR_STACK_SIZE 10

/* Pushes `error` onto the open driver's error stack and makes it the status of the current
 * element. A push of the number already on top leaves the stack as it is. Returns the element
 * serial recorded with the error (always 0), or 0 when no driver is open. */
uint32_t push_er(uint16_t error);

/* ---- The library's own driver ------------------------------------------------------------
 *
 * C_Init attaches it when no driver library is named and the host record carries no entry. */

/* The short entry: DRIVER_OP_VERSION writes the u32 version 0x2000006 to `block`,
 * DRIVER_OP_LONG_ENTRY writes the address of dd_entry32 (8 bytes); other operations do
 * nothing. `size` is not read. Returns 0. */
uint32_t dd_entry(int16_t operation, void* block, uint32_t size);

/* The long entry. `driver` and `size` are not read, except that an element record is read no
 * further than `size` bytes when `size` is at least its header.
 *   DRIVER_OP_OPEN     block: the DriverOpenBlock; 0, or DRIVER_ERROR_GLOBAL_MEMORY
 *   DRIVER_OP_ELEMENT  block: one 32-bit element record; the element's status (0 success);
 *                      a reply is written over the record from its first byte
 *   DRIVER_OP_CLOSE    ends an open metafile and closes the driver; 0
 *   DRIVER_OP_VERSION  writes the u32 version to `block`; returns 4
 * Other operations return 0. */
uint32_t dd_entry32(uint64_t driver, int16_t operation, void* block, uint32_t size);

/* ---- Fonts -------------------------------------------------------------------------------
 *
 * The driver lists the installed font families once per open by passing each one, as a font
 * enumeration describes it, to BuildSystemFontList; the records below have the layout of the
 * system's own enumeration records, so that an enumeration callback of the system can hand its
 * records on unchanged. */

/* Font-type bits of an enumerated face. */
#define FONT_TYPE_RASTER 0x1u
#define FONT_TYPE_DEVICE 0x2u
#define FONT_TYPE_TRUETYPE 0x4u

/* pitch_and_family: the pitch in the low two bits, the family class in the high four. */
#define FONT_PITCH_DEFAULT 0x0u
#define FONT_PITCH_FIXED 0x1u
#define FONT_PITCH_VARIABLE 0x2u
#define FONT_FAMILY_DONT_CARE 0x00u
#define FONT_FAMILY_ROMAN 0x10u  /* serif */
#define FONT_FAMILY_SWISS 0x20u  /* sans serif */
#define FONT_FAMILY_MODERN 0x30u /* fixed pitch */
#define FONT_FAMILY_SCRIPT 0x40u
#define FONT_FAMILY_DECORATIVE 0x50u

#define FONT_FACE_SIZE 32 /* UTF-16 units of a face name, its terminating zero included */

/* A logical font. 92 bytes. Sizes are in device units. */
typedef struct FontDescription {
  int32_t height;      /* negative: the character height; positive: the cell height; 0 default */
  int32_t width;       /* average character width; 0 for the face's own */
  int32_t escapement;  /* tenths of a degree, counter-clockwise */
  int32_t orientation; /* tenths of a degree */
  int32_t weight;      /* 100 thin to 900 black; 400 regular, 700 bold */
  uint8_t italic;      /* non-zero for italic or oblique */
  uint8_t underline;
  uint8_t strike_out;
  uint8_t char_set; /* 0 ANSI, 2 symbol, ... */
  uint8_t out_precision;
  uint8_t clip_precision;
  uint8_t quality;
  uint8_t pitch_and_family;           /* FONT_PITCH_* | FONT_FAMILY_* */
  uint16_t face_name[FONT_FACE_SIZE]; /* UTF-16, zero-terminated */
} FontDescription;

/* The metrics of a face at a size. 60 bytes. Sizes are in device units. */
typedef struct FontTextMetrics {
  int32_t height; /* ascent + descent */
  int32_t ascent;
  int32_t descent;
  int32_t internal_leading;
  int32_t external_leading;
  int32_t average_width;
  int32_t max_width;
  int32_t weight;
  int32_t overhang;
  int32_t digitized_aspect_x;
  int32_t digitized_aspect_y;
  uint16_t first_char; /* UTF-16 */
  uint16_t last_char;
  uint16_t default_char;
  uint16_t break_char;
  uint8_t italic;
  uint8_t underlined;
  uint8_t struck_out;
  uint8_t pitch_and_family;
  uint8_t char_set;
  uint8_t reserved[3];
} FontTextMetrics;

/* Records one enumerated family in a driver's system font list: its class from the family bits
 * of `face->pitch_and_family`, its weight class (weight / 100), its posture, `font_type`
 * (FONT_TYPE_* bits) and its face name, cut to 63 bytes of UTF-8. `metrics` is not read.
 * `font_list` is the list being filled, as the driver's open passes it. Returns 1 to go on with
 * the enumeration, 0 to stop it: when the list holds 1024 families already, memory is
 * exhausted, or an argument is null. */
int32_t BuildSystemFontList(const FontDescription* face, const FontTextMetrics* metrics,
                            uint32_t font_type, void* font_list);

/* Writes the directory of the library's own fonts into `out` (260 bytes): the "Velloran Fonts"
 * setting of section "duder" of the driver's profile when it names a directory, else the
 * directory of the library's file, its final separator included. Returns non-zero; 0 with an
 * empty text when neither is known (and 0 for a null `out`). */
int32_t GetFontPath(char* out);

#ifdef __cplusplus
}
#endif

#endif /* METAINK_DRIVER_H */
