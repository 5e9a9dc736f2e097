/* Metaink's element calls: what an import filter uses to describe a picture.
 *
 * One call per element. A filter opens a context (C_OpenCGI), attaches a driver (C_Init),
 * begins a metafile (C_OpenDevice), sends pictures (C_BeginPic, descriptors, C_BeginPicBody,
 * attributes and primitives, C_EndPic), ends the metafile (C_CloseDevice) and lets go of the
 * driver and the context (C_Term, C_CloseCGI).
 *
 * Values arrive in the caller's own forms, which the metafile-descriptor calls set:
 *   - integers, indexes, names, colour indexes and counts: int32_t, of which the integer,
 *     index or colour-index precision says how many low bits count (8: the low byte, 16: the
 *     low 16 bits, 24 or 32: all);
 *   - reals and VDC values: one CgiValue, in the real form (float, double, fixed 16.16 or
 *     32.32) or the VDC type (integer: int16 or int32 by the VDC integer precision; real: a
 *     real of the VDC real form);
 *   - enumerations and modes: uint16_t;
 *   - points, colours, fonts and groups of values: by pointer.
 * Strings are zero-terminated; their units are 2 bytes under character codings 2, 3 and 5.
 *
 * Unless said otherwise a call returns the element's status: 0, the driver's error for the
 * element, 20 (no driver attached), 300 (memory exhausted) or 301 (a 16-bit record would pass
 * 65535 bytes). The first non-zero status stays readable through CPopErrorStack. Through the
 * emulation layer (C_Init mode 0) an element's status is that first error, so after one failure
 * every element returns the same number until CPopErrorStack takes it; a context attached to
 * its driver directly gets each element's own status.
 */
#ifndef METAINK_BINDING_H
#define METAINK_BINDING_H

#include <stdint.h>
#include <string.h>

#include "metaink/driver.h"
#include "metaink/io.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One context per use of the binding; opaque. */
typedef struct BindingContext BindingContext;

/* One real or VDC value in the caller's form. */
typedef union CgiValue {
  int16_t i16; /* integer VDC at VDC integer precision 16 */
  int32_t i32; /* integer VDC at VDC integer precision 24 or 32 */
  float f32;   /* real form 0 */
  double f64;  /* real form 1 */
  struct {
    uint16_t whole;    /* bit 15 the sign, bits 0-14 the magnitude */
    uint16_t fraction; /* in 1/65535 */
  } fixed16;           /* real form 2 */
  struct {
    uint32_t whole;    /* bit 31 the sign, bits 0-30 the magnitude */
    uint32_t fraction; /* in 1/4294967295 */
  } fixed32;           /* real form 3 */
  uint8_t bytes[8];
} CgiValue;

/* The narrow forms are built as the union's 8 bytes, the value's first and zeros after it, and
 * copied out whole: stored into the union as a member, the value would be written in one width
 * and read back in another, which holds up the processor on every value. */
static inline CgiValue cgi_i16(int16_t v) {
  uint8_t bytes[sizeof(CgiValue)] = {0};
  CgiValue r;
  memcpy(bytes, &v, sizeof v);
  memcpy(&r, bytes, sizeof r);
  return r;
}
static inline CgiValue cgi_i32(int32_t v) {
  uint8_t bytes[sizeof(CgiValue)] = {0};
  CgiValue r;
  memcpy(bytes, &v, sizeof v);
  memcpy(&r, bytes, sizeof r);
  return r;
}
static inline CgiValue cgi_f32(float v) {
  uint8_t bytes[sizeof(CgiValue)] = {0};
  CgiValue r;
  memcpy(bytes, &v, sizeof v);
  memcpy(&r, bytes, sizeof r);
  return r;
}
static inline CgiValue cgi_f64(double v) {
  CgiValue r;
  r.f64 = v;
  return r;
}
static inline CgiValue cgi_fixed16(uint16_t whole, uint16_t fraction) {
  CgiValue r;
  memset(&r, 0, sizeof r);
  r.fixed16.whole = whole;
  r.fixed16.fraction = fraction;
  return r;
}
static inline CgiValue cgi_fixed32(uint32_t whole, uint32_t fraction) {
  CgiValue r;
  r.fixed32.whole = whole;
  r.fixed32.fraction = fraction;
  return r;
}

/* A point: two VDC values. Device points use the same form (real VDC: f64; integer: i16). */
typedef struct CgiPoint {
  CgiValue x, y;
} CgiPoint;

/* A point of a polygon set with its edge flag: CGI_EDGE_FLAG_VISIBLE when the edge from this
 * point is drawn, CGI_EDGE_FLAG_CLOSES when this point closes its polygon. */
enum CgiEdgeFlag { CGI_EDGE_FLAG_VISIBLE = 1, CGI_EDGE_FLAG_CLOSES = 2 };
typedef struct CgiFlaggedPoint {
  CgiValue x, y;
  uint16_t flag;
  uint8_t unused[6];
} CgiFlaggedPoint;

typedef struct CgiPoint3 {
  CgiValue x, y, z;
} CgiPoint3;

/* A direct colour: red, green, blue, each at the colour precision in its slot. */
typedef struct CgiDirectColour {
  uint32_t red, green, blue;
} CgiDirectColour;

/* A colour by the caller's colour selection mode:
 *   0 indexed:      `first` is the colour index;
 *   1 direct:       `first`, `second`, `third` are red, green, blue;
 *   3 colour value: `first` the colour model (1 RGB, 2 CMYK, 16 grey, 4, 8, 32, 64, 128
 *                   others), `second` the tint in percent at the integer precision (100 full),
 *                   `third`, `fourth` and `carried` go to the driver unchanged, `channel` the
 *                   model's channels at the colour precision. */
typedef struct CgiColour {
  uint32_t first;
  int32_t second;
  uint32_t third;
  int32_t fourth;
  uint64_t carried;
  uint32_t channel[4];
} CgiColour;

/* A font: by index (font selection mode 0) or by its name, zero-terminated. */
typedef struct CgiFont {
  int32_t index;
  char name[64];
} CgiFont;

/* An entry of CHARACTER SET LIST. */
typedef struct CgiCharSetEntry {
  uint16_t type;
  const char* name;
} CgiCharSetEntry;

/* An entry of HATCH STYLE DEFINITION. */
typedef struct CgiHatchEntry {
  int32_t first;
  int32_t second;
  int32_t index;
  uint32_t unused;
  CgiColour colour;
} CgiHatchEntry;

/* A pair of TEXT SCORE TYPE: score type (index) and indicator. */
typedef struct CgiScoreType {
  int32_t type;
  uint16_t indicator;
  uint8_t unused[2];
} CgiScoreType;

/* The six cells of a 2 x 3 matrix: a, b (reals), tx (VDC), c, d (reals), ty (VDC). */
typedef struct CgiMatrixBlock {
  CgiValue ab[2];
  CgiValue tx;
  CgiValue cd[2];
  CgiValue ty;
} CgiMatrixBlock;

/* A hyperlink: the link, its geometry, its anchor and its target. */
typedef struct CgiLink {
  int32_t name;
  const char* text; /* at most 259 characters are sent */
} CgiLink;
typedef struct CgiLinkGeometry {
  CgiPoint corners[2];
  CgiDirectColour colour;
  CgiValue sizes[2]; /* VDC */
  CgiValue width;    /* VDC */
  int32_t index;
  uint16_t kind;
} CgiLinkGeometry;
typedef struct CgiLinkAnchor {
  CgiPoint corners[2];
  uint16_t kind;
} CgiLinkAnchor;
typedef struct CgiLinkTarget {
  uint32_t kind;
  char first[260];
  int32_t number;
  char second[260];
  int32_t name;
  char third[260];
} CgiLinkTarget;

/* An embedded object for C_InsertObject and C_InsertObject3D. Kind 1 a file, 2 a window of a
 * file that is open through the I/O library; other kinds are only sent as the element. */
#define CGI_INSERT_FILE 1
#define CGI_INSERT_WINDOW 2
#define CGI_FILE_TYPE_DETECT 0xFFFF
#define CGI_INSERT_NAME_SIZE 260
typedef struct CgiInsertRecord {
  uint16_t kind;
  uint16_t file_type; /* format id x 256, or CGI_FILE_TYPE_DETECT */
  uint8_t reserved[4];
  union {
    struct {
      uint32_t unused;                 /* the length is measured from the name */
      char name[CGI_INSERT_NAME_SIZE]; /* UTF-8, zero-terminated within the field */
    } file;
    struct {
      VlsFile* file;   /* read from `offset` for `length` bytes; left after the window */
      uint32_t length; /* bytes */
      uint32_t offset; /* bytes from the start of the file */
    } window;
  } u;
} CgiInsertRecord;

/* A linked object for C_InsertOleObject: the object's file and its presentation. */
typedef struct CgiFileReference {
  uint32_t name_length;
  char name[CGI_INSERT_NAME_SIZE]; /* UTF-8, zero-terminated within the field */
  uint16_t kind;  /* of the presentation: 1 or 2 is a picture in the metafile format */
  uint8_t remove; /* non-zero: the file is deleted after a fallback import */
  uint8_t reserved;
} CgiFileReference;
typedef struct CgiOleObject {
  CgiFileReference object;
  CgiFileReference presentation;
} CgiOleObject;

/* A drop shadow: kind, colour, index, two VDC offsets, two reals, mode and two reals. */
typedef struct CgiDropShadow {
  uint16_t kind;
  CgiColour colour;
  int32_t index;
  CgiValue offsets[2];
  CgiValue reals[2];
  uint16_t mode;
  CgiValue first;
  CgiValue second;
} CgiDropShadow;

/* An object attribute entry: a value, a line width, two enumerations. */
typedef struct CgiObjectAttribute {
  uint32_t value;
  CgiValue width;
  uint16_t first;
  uint16_t second;
} CgiObjectAttribute;

/* A geometric pattern draw style. */
typedef struct CgiPatternDrawStyle {
  int32_t first;
  uint16_t kind;
  int32_t second;
  uint16_t modes[3];
  CgiValue scale; /* real */
  CgiValue x, y;  /* VDC */
} CgiPatternDrawStyle;

/* The effect and fill blocks of an effect definition. */
typedef struct CgiEffect {
  uint16_t kind;
  int32_t indexes[3];
  CgiColour colour;
  uint16_t mode;
} CgiEffect;
typedef struct CgiEffectFill {
  int32_t index;
  CgiValue width; /* an edge width */
  CgiColour colour;
  uint16_t mode;
  uint8_t unused[6];
  uint16_t first_kind;
  CgiValue first[2]; /* reals */
  uint16_t second_kind;
  CgiValue second[2]; /* reals */
} CgiEffectFill;

/* The header of a mesh curve: the curve count (each curve 32 bytes of data) and 14 bytes the
 * receiver reads. */
typedef struct CgiMeshCurveHeader {
  uint16_t curves;
  uint8_t more[2];
  uint32_t second;
  uint8_t third[8];
} CgiMeshCurveHeader;

typedef struct CgiMask {
  uint8_t head[32];
  uint32_t a, b, c;
  CgiValue r1, r2; /* reals */
} CgiMask;

typedef struct CgiLayerStructure {
  uint32_t values[6];
  int32_t indexes[4];
} CgiLayerStructure;

typedef struct CgiDeviceNColour {
  CgiColour colour;
  uint16_t name_length; /* bytes of `name`, without its terminating zero */
  const char* name;
} CgiDeviceNColour;

typedef struct CgiPageInfo {
  uint32_t kind;
  CgiValue values[8]; /* reals */
} CgiPageInfo;

typedef struct CgiTextReference {
  double number;
  uint32_t value;
} CgiTextReference;

/* A paragraph bullet. Kinds 1 (characters) and 4 (numbering) use `font`, kind 2 (marker)
 * `marker`; other kinds carry only the common part. */
typedef struct CgiBullet {
  int16_t kind;
  CgiValue size; /* VDC */
  uint16_t words[2];
  union {
    struct {
      CgiFont font;
      CgiValue height; /* VDC */
      CgiColour colour;
      uint16_t mode;
      CgiColour second_colour;
      union {
        uint8_t characters[20];
        struct {
          int32_t integers[2];
          uint16_t words[3];
          uint8_t first;
          uint8_t second;
        } numbering;
      } tail;
    } font;
    struct {
      CgiValue size; /* VDC */
      int32_t index;
      CgiColour colour;
    } marker;
  } u;
} CgiBullet;

/* A paragraph tab stop. */
typedef struct CgiTab {
  uint16_t kind;
  CgiValue position; /* VDC */
  uint8_t leader;
  uint8_t extra[5];
  uint8_t unused[2];
} CgiTab;

/* ---- Values of the modes and enumerations -------------------------------------------------
 * The numbers that the element records carry. The calls take them as uint16_t (modes,
 * indicators) or int32_t (types and indexes). */

/* CSetVDCType. */
enum CgiVdcType { CGI_VDC_INTEGER = 0, CGI_VDC_REAL = 1 };

/* CSetColrSelMode: how a CgiColour is read. */
enum CgiColourSelection {
  CGI_COLOUR_INDEXED = 0, /* `first` is an index into the colour table (CSetColrTable) */
  CGI_COLOUR_DIRECT = 1,  /* `first`, `second`, `third` are red, green, blue */
  CGI_COLOUR_VALUES = 3   /* a colour model and its channels */
};

/* CSetFontSelMode: how a CgiFont is read. */
enum CgiFontSelection {
  CGI_FONT_BY_INDEX = 0, /* `index` is a 1-based index into the font list (CSetFontList) */
  CGI_FONT_BY_NAME = 1   /* `name` names the font */
};

/* CSetLineWidthSpecMode, CSetMarkerSizeSpecMode, CSetEdgeWidthSpecMode. */
enum CgiWidthSpecification {
  CGI_WIDTH_ABSOLUTE = 0, /* widths and sizes in VDC */
  CGI_WIDTH_SCALED = 1    /* a real: widths in thousandths, marker sizes in hundredths, of the
                             VDC extent's size */
};

/* CSetLineType and CSetEdgeType. The built-in driver also draws its own dash patterns 9 to 13
 * and -1 to -3, and any type defined with CSetLineEdgeTypeDef. */
enum CgiLineType {
  CGI_LINE_SOLID = 1,
  CGI_LINE_DASH = 2,
  CGI_LINE_DOT = 3,
  CGI_LINE_DASH_DOT = 4,
  CGI_LINE_DASH_DOT_DOT = 5
};

/* CSetEdgeVis. */
enum CgiEdgeVisibility { CGI_EDGE_OFF = 0, CGI_EDGE_ON = 1 };

/* CSetFillIntStyle. */
enum CgiInteriorStyle {
  CGI_INTERIOR_HOLLOW = 0,
  CGI_INTERIOR_SOLID = 1,
  CGI_INTERIOR_PATTERN = 2,           /* the pattern of CSetFillPatInd (CSetPatTable) */
  CGI_INTERIOR_HATCH = 3,             /* the hatch of CSetFillHatchInd */
  CGI_INTERIOR_EMPTY = 4,             /* no interior */
  CGI_INTERIOR_GEOMETRIC_PATTERN = 5, /* a segment as the tile (CSetGeoPatDef) */
  CGI_INTERIOR_INTERPOLATED = 6,      /* a two-colour gradient (CSetInterpIntDef) */
  CGI_INTERIOR_GRADIENT = 7           /* a gradient of several stops (C_SetGradientDescription) */
};

/* CSetFillHatchInd: the standard hatches. The built-in driver also takes its own, -1 to -37,
 * and CSetHatchStyleDef defines further ones. */
enum CgiHatch {
  CGI_HATCH_HORIZONTAL = 1,
  CGI_HATCH_VERTICAL = 2,
  CGI_HATCH_POSITIVE_SLOPE = 3, /* rising to the right */
  CGI_HATCH_NEGATIVE_SLOPE = 4, /* falling to the right */
  CGI_HATCH_CROSS = 5,          /* horizontal and vertical */
  CGI_HATCH_DIAGONAL_CROSS = 6  /* both slopes */
};

/* CSetTextPath: the direction in which characters follow each other. */
enum CgiTextPath { CGI_PATH_RIGHT = 0, CGI_PATH_LEFT = 1, CGI_PATH_UP = 2, CGI_PATH_DOWN = 3 };

/* CSetTextAlign: the point of the text that lies on its position. */
enum CgiHorizontalAlignment {
  CGI_ALIGN_NORMAL_HORIZONTAL = 0, /* as the text path implies */
  CGI_ALIGN_LEFT = 1,
  CGI_ALIGN_CENTRE = 2,
  CGI_ALIGN_RIGHT = 3,
  CGI_ALIGN_CONTINUOUS_HORIZONTAL = 4 /* the continuous value, a fraction of the width */
};
enum CgiVerticalAlignment {
  CGI_ALIGN_NORMAL_VERTICAL = 0,
  CGI_ALIGN_TOP = 1,
  CGI_ALIGN_CAP = 2,
  CGI_ALIGN_HALF = 3,
  CGI_ALIGN_BASE = 4,
  CGI_ALIGN_BOTTOM = 5,
  CGI_ALIGN_CONTINUOUS_VERTICAL = 6
};

/* CSetClipInd. */
enum CgiClipIndicator {
  CGI_CLIP_OFF = 0,
  CGI_CLIP_RECTANGLE = 1,    /* to the rectangle of CSetClipRect */
  CGI_CLIP_DEVICE_WINDOW = 2 /* to the device window */
};

/* CSetTran and CSetTranspCellColr. */
enum CgiTransparency {
  CGI_TRANSPARENCY_OFF = 0, /* gaps of lines and hatches are filled with the auxiliary colour */
  CGI_TRANSPARENCY_ON = 1
};

/* The mode of C_SetTranMatrix2D and the other transformation calls. */
enum CgiTransformMode {
  CGI_TRANSFORM_REPLACE = 0, /* replaces the transformation in force */
  CGI_TRANSFORM_COMPOSE = 1  /* is composed with the transformation in force */
};
/* C_SetTranStackMark: CGI_TRANSFORM_MARK sets a mark; any other value releases the innermost
 * mark. */
enum CgiTransformMark { CGI_TRANSFORM_RELEASE = 0, CGI_TRANSFORM_MARK = 1 };

/* ---- Lifetime ---------------------------------------------------------------------------- */

/* A new context with no driver, or null when memory is exhausted. */
BindingContext* C_OpenCGI(void);
/* Frees the context and all it holds; returns 0. Does not close the driver (see C_Term). */
uint16_t C_CloseCGI(BindingContext* ctx);
/* Attaches a driver: the library `driver_name` in the driver directory (see _cspaths), else
 * the entry of `host` (may be null), else the library's own driver. `mode` 0 puts the emulation
 * layer in front; `handle` is a setup record handle or 0. Returns the driver's answer to its
 * open (0 success), or 20 when no usable driver entry was found. */
uint16_t C_Init(BindingContext* ctx, const char* output_name, const char* driver_name,
                uint16_t mode, uint64_t handle, HostRecord* host);
/* Closes what C_Init attached. Returns the driver's answer to its close, 0 with no driver. */
uint16_t C_Term(BindingContext* ctx);
/* BEGIN METAFILE with the output name; END METAFILE. */
uint16_t C_OpenDevice(BindingContext* ctx, const char* name);
uint16_t C_CloseDevice(BindingContext* ctx);
/* The context's table of binding entry points by function number (381 entries, null where no
 * function has the number), or null for a null context. */
void** C_GetGDSFAddr(BindingContext* ctx);
/* Hands a ready-made item to the driver only while interpretation is enabled, which no call
 * enables; returns 0. */
uint16_t C_InterpItem(BindingContext* ctx, const void* header, const void* data);
/* Reads `key` of `section` from the INI file beside this library and named after it (its file
 * name up to the first ".", then ".ini") into `buffer` of `size` bytes, else `fallback`. Returns
 * the characters copied, without the terminating zero. */
uint32_t C_InqCGIDefault(const char* section, const char* key, const char* fallback, char* buffer,
                         uint32_t size);
/* Sends the setup element with `value` and `text`; returns 0 (errors stay readable). */
uint16_t C_Setup(BindingContext* ctx, uint16_t value, const char* text);
/* Sets the driver directory, the second and the third path, each ending in a backslash unless
 * it ends in a colon; a directory that does not fit 259 characters is not stored. Returns the
 * stored third path. */
const char* _cspaths(BindingContext* ctx, const char* driver_directory, const char* second,
                     const char* third);
/* Passes message `code` with `argument` to the host's callback; the host's answer, 0 with
 * no callback. A non-zero answer to the abort query (49153) is confirmed with a second call
 * (kind 2, id 61), whose answer is returned. */
uint32_t _cmessage(BindingContext* ctx, uint32_t code, void* argument);

/* Does nothing and returns 0; it fills the reserved numbers of the function table. */
uint16_t CTile(BindingContext* ctx);

/* Error stack. An entry is a uint32_t: the error number in its low 16 bits, and in its high 16
 * bits the code of the element that raised it (for the binding's own first error) or the
 * driver's element serial, which is always 0. */
#define CGI_ERROR_NUMBER(entry) ((uint16_t)((uint32_t)(entry)&0xFFFFu))
#define CGI_ERROR_ELEMENT(entry) ((uint16_t)((uint32_t)(entry) >> 16))
/* INQUIRE ERROR STACK: `count` the entries on the driver's stack, `top` its first error (the
 * first pushed onto the empty stack, serial 0), `overflow` the errors that came while it was
 * full. Returns the element's status. */
uint16_t CInqErrorStack(BindingContext* ctx, int32_t* count, uint32_t* top, int32_t* overflow);
/* Takes at most `n` entries into `entries` and their number into `count`. First comes the
 * binding's own first error (the first non-zero status since the last call, with the code of
 * its element), which the call clears. A driver of the 32-bit form, the built-in one among
 * them, gives nothing more: its stack stays as it is until CEmptyErrorStack. A driver of the
 * 16-bit form gives the entries it pops after that one. */
void CPopErrorStack(BindingContext* ctx, int32_t n, int32_t* count, uint32_t* entries);
/* EMPTY ERROR STACK: the driver's count and overflow become 0; its first error stays until the
 * next error is pushed. */
uint16_t CEmptyErrorStack(BindingContext* ctx);

/* ---- Delimiters ------------------------------------------------------------------------- */

/* NO-OP with `n` data bytes; never reaches a driver. Returns 0. */
uint16_t C_NoOp(BindingContext* ctx, uint16_t n, const void* data);
/* BEGIN PICTURE, preceded by every metafile descriptor that the caller has not sent since
 * C_Init (so a filter may begin a picture without declaring its metafile). */
uint16_t C_BeginPic(BindingContext* ctx, const char* name);
/* BEGIN PICTURE BODY, preceded by the picture descriptors that the caller has not sent in this
 * picture and followed by the control and width defaults. The status of the last default. */
uint16_t C_BeginPicBody(BindingContext* ctx);
/* END PICTURE; returns 0 (a failure stays readable through CPopErrorStack). */
uint16_t C_EndPic(BindingContext* ctx);
/* BEGIN SEGMENT: name, two points (`corners`, 2 entries), a string. */
uint16_t CBeginSeg(BindingContext* ctx, int32_t segment, const CgiPoint* corners, const char* name);
uint16_t CEndSeg(BindingContext* ctx);
/* BEGIN TILE ARRAY: position, cell path and line progression directions, tiles and cells per
 * tile in both directions, cell sizes (reals), image offsets, cells in both directions. */
uint16_t CBeginTileArray(BindingContext* ctx, const CgiPoint* position, uint16_t cell_path,
                         uint16_t line_progression, int32_t tiles_path, int32_t tiles_line,
                         int32_t cells_per_tile_path, int32_t cells_per_tile_line,
                         CgiValue cell_size_path, CgiValue cell_size_line, int32_t offset_path,
                         int32_t offset_line, int32_t cells_path, int32_t cells_line);
uint16_t CEndTileArray(BindingContext* ctx);
uint16_t CBegProtRegion(BindingContext* ctx, int32_t region);
uint16_t CEndProtRegion(BindingContext* ctx);
uint16_t CBeginCompoundTextPath(BindingContext* ctx);
uint16_t CEndCompoundTextPath(BindingContext* ctx);
uint16_t C_EndPattern(BindingContext* ctx);
uint16_t C_BeginPattern(BindingContext* ctx, int32_t pattern);
/* INITIALISE 3-D; the next picture body then defines view 0 instead of the 2-D extent. */
uint16_t C_Init3D(BindingContext* ctx);
uint16_t C_EndViewDescription(BindingContext* ctx);
uint16_t C_BeginViewDescription(BindingContext* ctx, int32_t view, uint16_t kind);
uint16_t C_EndObject3D(BindingContext* ctx);
uint16_t C_BeginObject3D(BindingContext* ctx, uint16_t kind);
uint16_t C_EndPatchDef(BindingContext* ctx);
/* BEGIN PATCH DEFINITION: index, two corner points, two integers, a kind. */
uint16_t C_BeginPatchDef(BindingContext* ctx, int32_t patch, const CgiPoint* corners, int32_t first,
                         int32_t second, uint16_t kind);
uint16_t CEndGroup(BindingContext* ctx);
uint16_t CBeginGroup(BindingContext* ctx, int32_t group, const CgiPoint* corners);

/* ---- Metafile descriptors ----------------------------------------------------------------
 * The precision calls also change the form in which every later value is read. */

uint16_t C_MFVersion(BindingContext* ctx, int32_t version);
uint16_t C_MFDesc(BindingContext* ctx, const char* description);
/* CGI_VDC_INTEGER or CGI_VDC_REAL. */
uint16_t CSetVDCType(BindingContext* ctx, uint16_t type);
/* 8, 16, 24 or 32 bits. */
uint16_t CSetIntPrec(BindingContext* ctx, uint16_t bits);
/* Form 0 floating point (9, 23 selects float, else double), else fixed point (16, 16 selects
 * 16.16, else 32.32). */
uint16_t CSetRealPrec(BindingContext* ctx, int32_t form, int32_t width1, int32_t width2);
uint16_t CSetIndPrec(BindingContext* ctx, uint16_t bits);
uint16_t CSetColrPrec(BindingContext* ctx, uint16_t bits);
uint16_t CSetColrIndPrec(BindingContext* ctx, uint16_t bits);
uint16_t C_SetMaxColrInd(BindingContext* ctx, int32_t maximum);
/* The range of direct colours; COLOUR PRECISION 8 goes first when none was sent. */
uint16_t CSetColrValueExtent(BindingContext* ctx, const CgiDirectColour* minimum,
                             const CgiDirectColour* maximum);
/* `n` pairs of indexes (class, id), 2n values. */
uint16_t C_MFElemList(BindingContext* ctx, int32_t n, const int32_t* pairs);
uint16_t C_BeginMFDefaultReplace(BindingContext* ctx);
uint16_t C_EndMFDefaultReplace(BindingContext* ctx);
uint16_t CSetFontList(BindingContext* ctx, int32_t n, const char* const* names);
/* The first entry's type becomes the character coding. */
uint16_t CSetCharSetList(BindingContext* ctx, int32_t n, const CgiCharSetEntry* entries);
uint16_t CSetCharCodingAnn(BindingContext* ctx, uint16_t announcer);
uint16_t CSetNamePrec(BindingContext* ctx, uint16_t bits);
uint16_t CSetMaxVDCExtent(BindingContext* ctx, const CgiPoint* corners);
uint16_t CSetSegPriExtent(BindingContext* ctx, int32_t minimum, int32_t maximum);
uint16_t CSetColrModel(BindingContext* ctx, int32_t model);
/* COLOUR CALIBRATION: selection, three reals, two 3 x 3 matrices (9 reals each), the lookup
 * table size n and three tables of 2n reals (not carried), m colours and 3m reals. */
uint16_t CSetColrCalibration(BindingContext* ctx, int32_t selection, CgiValue r1, CgiValue r2,
                             CgiValue r3, const CgiValue* matrix1, const CgiValue* matrix2,
                             int32_t n, const CgiValue* table1, const CgiValue* table2,
                             const CgiValue* table3, int32_t m, const CgiDirectColour* colours,
                             const CgiValue* values);
uint16_t CSetSymbolLibList(BindingContext* ctx, int32_t n, const char* const* names);
/* CGI_FONT_BY_INDEX, else by name (CGI_FONT_BY_NAME); the element carries what the driver
 * takes. */
uint16_t CSetFontSelMode(BindingContext* ctx, uint16_t mode);
/* Minimum and maximum of the colour model of `minimum` (32-bit records only). */
uint16_t C_SetColrValueDescExtent(BindingContext* ctx, const CgiColour* minimum,
                                  const CgiColour* maximum);
/* The driver's font metrics: 11 VDC values into `metrics`. Returns 0. */
uint16_t CInqFontMetrics(BindingContext* ctx, CgiValue* metrics);

/* ---- Picture descriptors ----------------------------------------------------------------- */

uint16_t CSetScalingMode(BindingContext* ctx, uint16_t mode, CgiValue metric_scale);
/* CGI_COLOUR_INDEXED, CGI_COLOUR_DIRECT or CGI_COLOUR_VALUES; the element carries what the
 * driver takes. */
uint16_t CSetColrSelMode(BindingContext* ctx, uint16_t mode);
/* CGI_WIDTH_ABSOLUTE or CGI_WIDTH_SCALED (a width or size then is a fraction of the VDC
 * extent). */
uint16_t CSetLineWidthSpecMode(BindingContext* ctx, uint16_t mode);
uint16_t CSetMarkerSizeSpecMode(BindingContext* ctx, uint16_t mode);
uint16_t CSetEdgeWidthSpecMode(BindingContext* ctx, uint16_t mode);
/* VDC EXTENT: two corner points. */
uint16_t CSetVDCExtent(BindingContext* ctx, const CgiPoint* corners);
uint16_t CSetBackgColr(BindingContext* ctx, const CgiDirectColour* colour);
/* Two device points. */
uint16_t CSetDeviceViewport(BindingContext* ctx, const CgiPoint* corners);
uint16_t CSetDevVpSpecMode(BindingContext* ctx, uint16_t mode, CgiValue scale);
uint16_t CSetDevVpMap(BindingContext* ctx, uint16_t mapping, uint16_t horizontal,
                      uint16_t vertical);
uint16_t CSetIntStyleSpecMode(BindingContext* ctx, uint16_t mode);
/* A line and edge type: index, repeat length (VDC), n dash elements. */
uint16_t CSetLineEdgeTypeDef(BindingContext* ctx, int32_t type, CgiValue repeat, int32_t n,
                             const int32_t* dashes);
/* A hatch style: n lines given by 2n VDC direction values, n VDC widths, n types and n values,
 * and m entries (32-bit records only). */
uint16_t CSetHatchStyleDef(BindingContext* ctx, int32_t style, int32_t n, const CgiValue* vectors,
                           const CgiValue* widths, const int32_t* types, int32_t m,
                           const int32_t* values, const CgiHatchEntry* entries);
uint16_t CSetGeoPatDef(BindingContext* ctx, int32_t pattern, int32_t segment,
                       const CgiPoint* corners);
uint16_t C_SetPrimContextAssoc(BindingContext* ctx, int32_t name, int32_t value);
/* 16 reals. */
uint16_t C_SetViewOrientationMatrix(BindingContext* ctx, const CgiValue* matrix);
/* Two 3-D corner points (32-bit records only). */
uint16_t C_SetVDCExtent3D(BindingContext* ctx, const CgiPoint3* corners);
uint16_t C_SetViewMapping(BindingContext* ctx, const CgiPoint3* window, const CgiPoint3* reference,
                          CgiValue distance, uint16_t kind);
/* A 3-D reference point, then the view plane normal and the view up vector, 3 VDC values each. */
uint16_t C_SetViewOrientation(BindingContext* ctx, const CgiPoint3* reference,
                              const CgiValue* normal, const CgiValue* up);
uint16_t C_SetBackgStyle(BindingContext* ctx, int32_t style);
uint16_t CSetCharHtSpecMode(BindingContext* ctx, uint16_t mode);

/* ---- Control ------------------------------------------------------------------------------ */

/* Sent only when `bits` differs from the current VDC integer precision; else returns 0. */
uint16_t CSetVDCIntPrec(BindingContext* ctx, uint16_t bits);
uint16_t CSetVDCRealPrec(BindingContext* ctx, int32_t form, int32_t width1, int32_t width2);
uint16_t CSetAuxColr(BindingContext* ctx, const CgiColour* colour);
uint16_t CSetTran(BindingContext* ctx, uint16_t indicator);
uint16_t CSetClipRect(BindingContext* ctx, const CgiPoint* corners);
uint16_t CSetClipInd(BindingContext* ctx, uint16_t indicator);
uint16_t CNewRegion(BindingContext* ctx);
uint16_t CSavePrimContext(BindingContext* ctx, int32_t name);
uint16_t CResPrimContext(BindingContext* ctx, int32_t name);
uint16_t CSetProtRegionInd(BindingContext* ctx, int32_t region, int32_t indicator);
uint16_t CSetGenTextPathMode(BindingContext* ctx, uint16_t mode);
uint16_t CSetMiterLimit(BindingContext* ctx, CgiValue limit);
uint16_t CSetTranspCellColr(BindingContext* ctx, uint16_t indicator, const CgiColour* colour);
uint16_t CBeginFigure(BindingContext* ctx);
uint16_t CEndFigure(BindingContext* ctx);
uint16_t C_InitBuffering(BindingContext* ctx, uint16_t mode);
uint16_t C_NewFace(BindingContext* ctx);
uint16_t C_SetTextPathAlign(BindingContext* ctx, uint16_t horizontal, uint16_t vertical);
uint16_t C_PopTran(BindingContext* ctx);
uint16_t C_PushTranWarp(BindingContext* ctx, int32_t warp);
uint16_t C_SetPatchID(BindingContext* ctx, int32_t patch, uint16_t mode);
/* Copies two points into `out`: the clip rectangle while clipping is on, else the VDC extent.
 * Sends nothing. */
void CInqClipRect(BindingContext* ctx, CgiPoint* out);

/* ---- Colours ------------------------------------------------------------------------------
 * An indexed caller's attribute colours wait for the picture's first COLOUR TABLE when the
 * driver takes direct colours; they are then sent in the order text, fill, line, marker, edge,
 * auxiliary. */

uint16_t CSetTextColr(BindingContext* ctx, const CgiColour* colour);
uint16_t CSetFillColr(BindingContext* ctx, const CgiColour* colour);
uint16_t CSetLineColr(BindingContext* ctx, const CgiColour* colour);
uint16_t CSetMarkerColr(BindingContext* ctx, const CgiColour* colour);
uint16_t CSetEdgeColr(BindingContext* ctx, const CgiColour* colour);
/* COLOUR TABLE from index `start`, n direct colours; a table of more than 256 colours is
 * reduced to a palette and the caller's indexes are mapped to it until the picture ends. */
uint16_t CSetColrTable(BindingContext* ctx, int32_t start, int32_t n,
                       const CgiDirectColour* colours);

/* ---- Graphical primitives ---------------------------------------------------------------- */

uint16_t CLine(BindingContext* ctx, int32_t n, const CgiPoint* points);
uint16_t CDisjLine(BindingContext* ctx, int32_t n, const CgiPoint* points);
uint16_t CMarker(BindingContext* ctx, int32_t n, const CgiPoint* points);
uint16_t CText(BindingContext* ctx, const CgiPoint* position, uint16_t final_flag,
               const char* text);
uint16_t C_Text(BindingContext* ctx, const CgiPoint* position, uint16_t final_flag,
                const void* bytes, int32_t length);
uint16_t C_RestrText(BindingContext* ctx, CgiValue width, CgiValue height, const CgiPoint* position,
                     uint16_t final_flag, const void* bytes, int32_t length);
uint16_t CRestrText(BindingContext* ctx, CgiValue width, CgiValue height, const CgiPoint* position,
                    uint16_t final_flag, const char* text);
uint16_t CAppendText(BindingContext* ctx, uint16_t final_flag, const char* text);
uint16_t C_AppendText(BindingContext* ctx, uint16_t final_flag, const void* bytes, int32_t length);
uint16_t CPolygon(BindingContext* ctx, int32_t n, const CgiPoint* points);
uint16_t CPolygonSet(BindingContext* ctx, int32_t n, const CgiFlaggedPoint* points);
/* CELL ARRAY: three corner points, nx and ny (`dimensions`), the local colour precision (a
 * negative one hands the cells by address), the mode, the cells (rows rounded up to 4 bytes). */
uint16_t CCellArray(BindingContext* ctx, const CgiPoint* corners, const int32_t* dimensions,
                    int32_t precision, uint16_t mode, const void* cells);
uint16_t CGDP(BindingContext* ctx, int32_t id, int32_t n, const CgiPoint* points, int32_t length,
              const void* data);
uint16_t QUEN_CRect(BindingContext* ctx, const CgiPoint* corners);
uint16_t CCirc(BindingContext* ctx, const CgiPoint* centre, CgiValue radius);
uint16_t CCircArc3Pt(BindingContext* ctx, const CgiPoint* points);
uint16_t CCircArc3PtClose(BindingContext* ctx, const CgiPoint* points, uint16_t close);
/* Centre, 4 VDC values (start and end vectors), radius. */
uint16_t CCircArcCtr(BindingContext* ctx, const CgiPoint* centre, const CgiValue* vectors,
                     CgiValue radius);
uint16_t CCircArcCtrClose(BindingContext* ctx, const CgiPoint* centre, const CgiValue* vectors,
                          CgiValue radius, uint16_t close);
/* Centre and the two ends of conjugate diameters. */
uint16_t CEllip(BindingContext* ctx, const CgiPoint* centre, const CgiPoint* ends);
uint16_t CEllipArc(BindingContext* ctx, const CgiPoint* centre, const CgiPoint* ends,
                   const CgiValue* vectors);
uint16_t CEllipArcClose(BindingContext* ctx, const CgiPoint* centre, const CgiPoint* ends,
                        const CgiValue* vectors, uint16_t close);
uint16_t CConnEdge(BindingContext* ctx);
uint16_t CHyperbArc(BindingContext* ctx, const CgiPoint* centre, const CgiPoint* ends,
                    const CgiPoint* arc);
uint16_t CParabArc(BindingContext* ctx, const CgiPoint* points);
/* n control points, n + order knots, the start and end parameters. */
uint16_t CNUB(BindingContext* ctx, int32_t order, int32_t n, const CgiPoint* points,
              const CgiValue* knots, CgiValue start, CgiValue end);
uint16_t CNURB(BindingContext* ctx, int32_t order, int32_t n, const CgiPoint* points,
               const CgiValue* knots, CgiValue start, CgiValue end, const CgiValue* weights);
uint16_t CPolybezier(BindingContext* ctx, int32_t continuity, int32_t n, const CgiPoint* points);
uint16_t CSymbol(BindingContext* ctx, int32_t symbol, int32_t n, const CgiPoint* points);
uint16_t C_EllipArc3Pt(BindingContext* ctx, const CgiPoint* points, const CgiValue* vectors);
/* Degree 1 polyline, 2 quadratic, 3 cubic. */
uint16_t C_PolyBezier(BindingContext* ctx, int32_t n, const CgiPoint* points, int32_t degree);
uint16_t C_SharpPolyBezier(BindingContext* ctx, int32_t n, const CgiPoint* points, int32_t flag,
                           CgiValue value);
uint16_t C_PolySpline(BindingContext* ctx, int32_t n, const CgiPoint* points);
/* Two corners and two radii (VDC). */
uint16_t C_RoundRect(BindingContext* ctx, const CgiPoint* corners, const CgiValue* radii);
uint16_t C_BeginCellArray(BindingContext* ctx, const CgiPoint* corners, const int32_t* dimensions,
                          int32_t precision, int16_t a, int16_t b, int32_t c, int16_t d);
uint16_t C_EndCellArray(BindingContext* ctx);
/* Returns 0, or 300 when its memory is exhausted. */
uint16_t C_InsertFile(BindingContext* ctx, const CgiPoint* corners, uint16_t file_type,
                      const char* name);
/* 3-D primitives (32-bit records only). */
uint16_t C_Weights(BindingContext* ctx, int32_t n, const CgiValue* weights);
uint16_t C_Cvpoint3D(BindingContext* ctx, int32_t n, const CgiPoint3* points);
uint16_t C_EllipArc3D(BindingContext* ctx, const CgiPoint3* centre, const CgiPoint3* ends,
                      const CgiValue* values);
uint16_t C_CadRay(BindingContext* ctx, const CgiPoint3* origin, const CgiValue* direction,
                  uint16_t type);
uint16_t C_Marker3D(BindingContext* ctx, int32_t n, const CgiPoint3* points);
uint16_t C_PolySpline3D(BindingContext* ctx, int32_t n, const CgiPoint3* points);
uint16_t C_NURB3D(BindingContext* ctx, int32_t order, int32_t n, const CgiPoint3* points,
                  const CgiValue* knots, CgiValue start, CgiValue end, const CgiValue* weights);
uint16_t C_CircArc3Pt3D(BindingContext* ctx, const CgiPoint3* points);
uint16_t C_VertexInd(BindingContext* ctx, int32_t n, const uint32_t* vertices);
uint16_t C_Circ3D(BindingContext* ctx, const CgiPoint3* centre, CgiValue radius,
                  const CgiValue* normal);
uint16_t C_Ellip3D(BindingContext* ctx, const CgiPoint3* centre, const CgiPoint3* ends);
uint16_t C_Line3D(BindingContext* ctx, int32_t n, const CgiPoint3* points);
uint16_t C_Vertex3D(BindingContext* ctx, int32_t n, const CgiPoint3* points);
uint16_t C_HyperLinkDef(BindingContext* ctx, const CgiLink* link, const CgiLinkGeometry* geometry,
                        const CgiLinkAnchor* anchor, const CgiLinkTarget* target);

/* ---- Embedded objects (32-bit records only) --------------------------------------------- */

/* INSERT OBJECT: the placement's two corners (VDC) and the object. When the driver does not
 * draw embedded objects itself, the object is then imported through the filter of its format
 * into the same driver, mapped onto the placement; a missing filter, an unknown format or a
 * failed import leaves the picture as it was. Returns the element's status. */
uint16_t C_InsertObject(BindingContext* ctx, const CgiPoint* corners,
                        const CgiInsertRecord* object);
/* The same with 3-D corners. */
uint16_t C_InsertObject3D(BindingContext* ctx, const CgiPoint3* corners,
                          const CgiInsertRecord* object);
/* INSERT OLE OBJECT when the driver takes linked objects; otherwise the presentation file is
 * imported inside a group, and the files flagged `remove` are deleted afterwards. */
void C_InsertOleObject(BindingContext* ctx, const CgiPoint* corners, const CgiOleObject* object);

/* ---- Attributes --------------------------------------------------------------------------- */

uint16_t CSetLineInd(BindingContext* ctx, int32_t index);
uint16_t CSetLineType(BindingContext* ctx, int32_t type);
uint16_t CSetLineWidth(BindingContext* ctx, CgiValue width);
uint16_t CSetMarkerInd(BindingContext* ctx, int32_t index);
uint16_t CSetMarkerType(BindingContext* ctx, int32_t type);
uint16_t CSetMarkerSize(BindingContext* ctx, CgiValue size);
uint16_t CSetTextInd(BindingContext* ctx, int32_t index);
uint16_t CSetTextFont(BindingContext* ctx, const CgiFont* font);
uint16_t CSetTextFontInd(BindingContext* ctx, int32_t font_index);
uint16_t CSetTextPrec(BindingContext* ctx, uint16_t precision);
uint16_t CSetCharExpanFactor(BindingContext* ctx, CgiValue factor);
uint16_t CSetCharSpace(BindingContext* ctx, CgiValue spacing);
uint16_t CSetCharHt(BindingContext* ctx, CgiValue height);
/* 4 VDC values: the up and base vectors. */
uint16_t CSetCharOri(BindingContext* ctx, const CgiValue* vectors);
uint16_t CSetTextPath(BindingContext* ctx, uint16_t path);
uint16_t CSetTextAlign(BindingContext* ctx, uint16_t horizontal, uint16_t vertical,
                       CgiValue continuous_h, CgiValue continuous_v);
/* Also switches the character coding to the type of that CHARACTER SET LIST entry (1-32). */
uint16_t CSetCharSetInd(BindingContext* ctx, int32_t index);
uint16_t CSetAltCharSetInd(BindingContext* ctx, int32_t index);
uint16_t CSetFillInd(BindingContext* ctx, int32_t index);
uint16_t CSetFillIntStyle(BindingContext* ctx, uint16_t style);
uint16_t CSetFillHatchInd(BindingContext* ctx, int32_t index);
uint16_t CSetFillPatInd(BindingContext* ctx, int32_t index);
uint16_t CSetEdgeInd(BindingContext* ctx, int32_t index);
uint16_t CSetEdgeType(BindingContext* ctx, int32_t type);
uint16_t CSetEdgeWidth(BindingContext* ctx, CgiValue width);
uint16_t CSetEdgeVis(BindingContext* ctx, uint16_t visibility);
uint16_t CSetFillRefPt(BindingContext* ctx, const CgiPoint* point);
/* PATTERN TABLE: index, nx, ny, the local colour precision, the cells (rows of whole bytes). */
uint16_t CSetPatTable(BindingContext* ctx, int32_t pattern, int32_t nx, int32_t ny,
                      int32_t precision, const void* cells);
uint16_t CSetPatSize(BindingContext* ctx, const CgiPoint* vectors);
/* n pairs (type, source) of 16-bit values. */
uint16_t CSetASFs(BindingContext* ctx, int32_t n, const uint16_t* pairs);
uint16_t CSetLineTypeContinuation(BindingContext* ctx, uint16_t mode);
uint16_t CSetLineTypeInitOffset(BindingContext* ctx, CgiValue offset);
uint16_t CSetTextScoreType(BindingContext* ctx, int32_t n, const CgiScoreType* pairs);
uint16_t CSetRestrTextType(BindingContext* ctx, int32_t type);
/* Two points, two colours, a style. */
uint16_t CSetInterpIntDef(BindingContext* ctx, const CgiPoint* points, const CgiColour* colours,
                          uint16_t style);
uint16_t CSetEdgeCap(BindingContext* ctx, int32_t cap, int32_t dash_cap);
uint16_t CSetEdgeTypeContinuation(BindingContext* ctx, uint16_t mode);
uint16_t CSetEdgeTypeInitOffset(BindingContext* ctx, CgiValue offset);
uint16_t CSetSymbolLibIndex(BindingContext* ctx, int32_t index);
/* Sent at once, never held back. */
uint16_t CSetSymbolColr(BindingContext* ctx, const CgiColour* colour);
uint16_t CSetSymbolSize(BindingContext* ctx, uint16_t indicator, CgiValue height, CgiValue width);
uint16_t CSetSymbolOri(BindingContext* ctx, const CgiValue* vectors);
/* n pairs of doubles; nothing is sent for n = 0 (32-bit records only). */
uint16_t CSetLineTypeEx(BindingContext* ctx, int32_t n, const double* values);

/* ---- Extended attributes ------------------------------------------------------------------
 * Those marked 32-bit go out only under the 32-bit protocol; under the 16-bit one they are
 * dropped and return 0. */

/* 16 reals and a mode. */
uint16_t C_SetTranMatrix2D(BindingContext* ctx, const CgiValue* matrix, uint16_t mode);
uint16_t C_SetTranMatrix3D(BindingContext* ctx, const CgiValue* matrix, uint16_t mode);
uint16_t C_SetTranTranslation2D(BindingContext* ctx, const CgiValue* offsets, uint16_t mode);
uint16_t C_SetTranTranslation3D(BindingContext* ctx, const CgiValue* offsets, uint16_t mode);
uint16_t C_SetTranRotation2D(BindingContext* ctx, CgiValue angle, uint16_t mode);
uint16_t C_SetTranRotation3D(BindingContext* ctx, const CgiValue* axis, CgiValue angle,
                             uint16_t mode);
uint16_t C_SetTranScale2D(BindingContext* ctx, const CgiValue* factors, uint16_t mode);
uint16_t C_SetTranScale3D(BindingContext* ctx, const CgiValue* factors, uint16_t mode);
uint16_t C_SetTranStackMark(BindingContext* ctx, uint16_t mark);
uint16_t C_PopTransform(BindingContext* ctx);
uint16_t C_ClearTransforms(BindingContext* ctx);
uint16_t C_SetCharHtMode(BindingContext* ctx, uint16_t mode);
/* 32-bit. */
uint16_t C_SetCharMap(BindingContext* ctx, uint32_t a, uint32_t b, uint16_t c, int32_t n,
                      const uint16_t* values);
uint16_t C_SetCharMapIndex(BindingContext* ctx, uint32_t map);
uint16_t C_SetCharacterSet(BindingContext* ctx, uint32_t set, uint16_t kind);
uint16_t C_SetColorName(BindingContext* ctx, int32_t a, int32_t b, const char* name);
uint16_t C_SetCurPosMode(BindingContext* ctx, uint16_t mode);
uint16_t C_SetCurPosition(BindingContext* ctx, const CgiPoint* position);
/* 32-bit. */
uint16_t C_SetCurveSurfaceParameters(BindingContext* ctx, uint16_t kind, int32_t value, CgiValue r1,
                                     CgiValue r2, uint32_t n, const CgiValue* values);
uint16_t C_SetDropShadowMode(BindingContext* ctx, uint16_t mode);
/* 32-bit. */
uint16_t C_SetDropShadowSpecs(BindingContext* ctx, int16_t n, const CgiDropShadow* specs);
uint16_t C_SetExtrusion(BindingContext* ctx, const CgiValue* direction, uint16_t mode);
/* 32-bit. */
uint16_t C_SetFontWidths(BindingContext* ctx, int32_t font_index, uint16_t w, int32_t n,
                         const CgiValue* widths);
uint16_t C_SetFontWidthsIndex(BindingContext* ctx, int32_t font_index);
uint16_t C_SetGenTextPathStartFigure(BindingContext* ctx, CgiValue value);
uint16_t C_SetGeoPatDrawStyle(BindingContext* ctx, const CgiPatternDrawStyle* style);
uint16_t C_SetGradientOffset(BindingContext* ctx, int32_t x, int32_t y, uint16_t third);
uint16_t C_SetGradientEdge(BindingContext* ctx, int32_t edge);
/* In tenths of a degree. */
uint16_t C_SetGradientAngle(BindingContext* ctx, int32_t tenths);
/* n stops (reals) and n + 1 colours. */
uint16_t C_SetGradientDescription(BindingContext* ctx, int32_t a, int32_t n, const CgiValue* stops,
                                  const CgiColour* colours, int32_t b);
uint16_t C_SetGradientStyle(BindingContext* ctx, uint16_t style, CgiValue value);
/* Only kind 3 is sent (32-bit); other kinds return 0. */
uint16_t C_SetObjectAttributes(BindingContext* ctx, uint16_t kind, uint32_t n,
                               const CgiObjectAttribute* entries);
/* 32-bit. */
uint16_t C_SetOverprintFill(BindingContext* ctx, uint8_t flag);
uint16_t C_SetOverprintStroke(BindingContext* ctx, uint8_t flag);
uint16_t C_SetSilEdgeMode(BindingContext* ctx, uint16_t mode);
uint16_t C_SetRulings(BindingContext* ctx, int32_t a, int32_t b);
uint16_t C_SetSurfaceAttrs(BindingContext* ctx, int32_t a, int32_t b, const uint16_t* modes);
uint16_t C_SetRectMeshAttrs(BindingContext* ctx, int32_t a, int32_t b, const uint16_t* modes);
uint16_t C_SetViewStatus(BindingContext* ctx, int32_t view, uint16_t status);

/* ---- Escapes ------------------------------------------------------------------------------
 * Under the 16-bit protocol each of these goes out as an ESCAPE with a negative escape id. */

uint16_t CEsc(BindingContext* ctx, int32_t id, uint16_t n, const void* data);
/* An escape with a reply: `reply_size` bytes of it into `reply`. Returns 0. */
uint16_t CGetEsc(BindingContext* ctx, int32_t id, uint16_t n, const void* data, uint16_t reply_size,
                 void* reply);
/* Two VDC cells. Returns 0. */
uint16_t C_InqOrigin(BindingContext* ctx, CgiValue* result);
uint16_t C_SetUnderlineMode(BindingContext* ctx, uint16_t mode, const CgiColour* colour);
uint16_t C_SetScriptMode(BindingContext* ctx, uint16_t mode);
uint16_t C_SetShadowMode(BindingContext* ctx, uint16_t mode, const CgiColour* colour, CgiValue x,
                         CgiValue y);
uint16_t C_SetOrientation(BindingContext* ctx, uint16_t orientation);
uint16_t C_SetMediaSize(BindingContext* ctx, CgiValue width, CgiValue height,
                        const CgiPoint* corners);
uint16_t C_SetCharMode(BindingContext* ctx, uint16_t mode1, uint16_t mode2,
                       const CgiColour* colour);
uint16_t C_SetResMode(BindingContext* ctx, uint16_t mode);
uint16_t C_SetLineCapType(BindingContext* ctx, uint16_t type);
uint16_t C_SetLineJoinType(BindingContext* ctx, uint16_t type);
uint16_t C_SetEdgeJoinType(BindingContext* ctx, uint16_t type);
uint16_t C_SetMediaType(BindingContext* ctx, uint16_t type);
uint16_t C_SetNumCopies(BindingContext* ctx, int32_t count, uint32_t reserved);
uint16_t C_SetColrReversal(BindingContext* ctx, uint16_t mode);
uint16_t C_SetLineCapAttr(BindingContext* ctx, uint16_t cap1, uint16_t cap2, CgiValue real1,
                          CgiValue real2);
uint16_t C_SetLineEndStyleAttr(BindingContext* ctx, uint16_t style1, uint16_t style2,
                               CgiValue real1, CgiValue real2);
/* 32-bit only. */
uint16_t C_BeginEffectDef(BindingContext* ctx, uint32_t a, uint32_t b, const CgiMatrixBlock* matrix,
                          uint32_t c, uint32_t d, const CgiEffect* effect1,
                          const CgiEffectFill* fill1, const CgiEffect* effect2,
                          const CgiEffectFill* fill2, const CgiPoint* point);
uint16_t C_EndEffectDef(BindingContext* ctx);
/* Two corners, the data type (always a 32-bit integer), the mode. */
uint16_t C_BeginData(BindingContext* ctx, const CgiPoint* corners, uint32_t type, uint16_t mode);
uint16_t C_Data(BindingContext* ctx, int32_t n, const void* bytes);
uint16_t C_EndData(BindingContext* ctx);
/* Two direct colours, two corner points, a style, an index. */
uint16_t C_SetBackgroundStyle(BindingContext* ctx, const CgiDirectColour* colours,
                              const CgiPoint* corners, uint16_t style, int32_t index);
uint16_t C_EPSMode(BindingContext* ctx, uint16_t mode);
uint16_t C_SetFillMode(BindingContext* ctx, uint16_t mode);
uint16_t C_BeginSymbol(BindingContext* ctx, uint32_t symbol, const char* name);
uint16_t C_EndSymbol(BindingContext* ctx);
uint16_t C_BeginLayer(BindingContext* ctx, uint32_t layer, const char* name);
uint16_t C_EndLayer(BindingContext* ctx);
uint16_t C_SetLayerVis(BindingContext* ctx, uint32_t layer, uint16_t visibility);
uint16_t C_SetTextOffset(BindingContext* ctx, CgiValue x, CgiValue y);

/* ---- Inquiries ----------------------------------------------------------------------------
 * The table inquiries answer from the driver's capability table and send nothing; a code or
 * index that is not known answers 0 (emulated). */

/* The low 16 bits of the capability entry of an element code (or of a capability index 0-100). */
void C_InqFunctionSupport(BindingContext* ctx, int16_t code, int32_t unused, uint16_t* result);
/* The whole capability entry 0-100, else 0. */
void C_InqSupport(BindingContext* ctx, uint16_t entry, uint32_t* result);
/* Selectors 223, 224 and 226. */
void C_InqForeignDataMode(BindingContext* ctx, int16_t selector, uint16_t* result);
/* One point. Returns 0. */
uint16_t C_InqCurPosition(BindingContext* ctx, CgiPoint* result);
/* Two points: lower left and upper right. Returns 0. */
uint16_t C_InqInsObjExtent(BindingContext* ctx, CgiPoint* result);
/* Five points of the driver's answer. Returns 0. */
uint16_t CInqTextExtent(BindingContext* ctx, const CgiPoint* corners, CgiValue real1,
                        CgiValue real2, CgiValue height, const CgiValue* vectors, uint16_t path,
                        const uint16_t* alignment, const CgiFont* font, uint16_t kind,
                        const CgiPoint* position, const char* text, CgiPoint* result);

/* ---- Extensions written raw (32-bit records only) ----------------------------------------
 * Those that return nothing do nothing for a null context or a null required block. */

uint16_t C_BeginMeshFill(BindingContext* ctx, uint32_t a, uint32_t b);
uint16_t C_EndMeshFill(BindingContext* ctx);
uint16_t C_AddMeshCurve(BindingContext* ctx, const CgiMeshCurveHeader* header, const void* curves);
uint16_t C_SetMeshFillColors(BindingContext* ctx, uint32_t a, uint32_t b, uint32_t c,
                             const CgiColour* colour, int32_t n, const void* data, uint32_t d,
                             uint32_t e, CgiValue r);
void C_SendDoubleArray(BindingContext* ctx, uint32_t n, const double* values);
void C_SetMidPointInfo(BindingContext* ctx, uint32_t n, const double* values);
void C_SetGradTransInfo(BindingContext* ctx, uint32_t n, const double* values);
uint16_t C_BeginColorProfileList(BindingContext* ctx);
uint16_t C_AddColorProfile(BindingContext* ctx, const char* name);
uint16_t C_EndColorProfileList(BindingContext* ctx);
void C_HasMask(BindingContext* ctx);
void C_BeginMask(BindingContext* ctx, const CgiMask* mask);
void C_EndMask(BindingContext* ctx);
void C_AddLayerStruct(BindingContext* ctx, const CgiLayerStructure* layer);
void C_BeginDeviceNImage(BindingContext* ctx, uint32_t a);
void C_SetDeviceNColor(BindingContext* ctx, const CgiColour* colour, const CgiDeviceNColour* block);
void C_SetDeviceNPalette(BindingContext* ctx, uint8_t n, uint8_t m, const void* data);
void C_EndDeviceNImage(BindingContext* ctx);
void C_SetCurPageInfo(BindingContext* ctx, const CgiPageInfo* page);
void C_BeginAICSTextStream(BindingContext* ctx, uint32_t a);
void C_SetAICSTextStream(BindingContext* ctx, int32_t n, const void* data);
void C_EndAICSTextStream(BindingContext* ctx);
void C_RenderAICSTextRef(BindingContext* ctx, const CgiTextReference* reference);
void C_IsTextCurve(BindingContext* ctx, uint32_t a);
void C_AddSymbolMatrix(BindingContext* ctx, const CgiMatrixBlock* matrix);
void C_AddTransparencyData(BindingContext* ctx, CgiValue a, CgiValue b, uint32_t c);
void C_BeginImageMask(BindingContext* ctx);
void C_EndImageMask(BindingContext* ctx);
void C_AddGradientPos(BindingContext* ctx, CgiValue a, CgiValue b, CgiValue c, CgiValue d,
                      CgiValue e, const CgiMatrixBlock* matrix);
void C_FillStrokeOpenCurve(BindingContext* ctx, uint32_t a, uint32_t b, uint32_t c);

/* ---- Block text --------------------------------------------------------------------------- */

uint16_t C_BeginBlockTextRegion(BindingContext* ctx, uint16_t mode);
uint16_t C_EndBlockTextRegion(BindingContext* ctx);
uint16_t C_SetBlockTextRegionAnchor(BindingContext* ctx, const CgiPoint* anchor);
uint16_t C_SetBlockTextRegionExpansion(BindingContext* ctx, uint16_t mode);
/* Four VDC values. */
uint16_t C_SetBlockTextRegionMargins(BindingContext* ctx, const CgiValue* margins);
uint16_t C_BlockText(BindingContext* ctx, uint16_t mode, const char* text);
uint16_t C__BlockText(BindingContext* ctx, uint16_t mode, const void* bytes, uint16_t n);
uint16_t C_SetBlockTextForwardAdvDist(BindingContext* ctx, CgiValue distance);
uint16_t C_SetBlockTextWordSpacing(BindingContext* ctx, CgiValue spacing);
uint16_t C_SetBlockTextExternalLeading(BindingContext* ctx, CgiValue leading);
uint16_t C_SetBlockTextLineFlow(BindingContext* ctx, uint16_t flow);
uint16_t C_SetBlockTextWordWrap(BindingContext* ctx, uint16_t wrap);
uint16_t C_SetBlockTextParaHorizAlign(BindingContext* ctx, uint16_t alignment);
uint16_t C_SetBlockTextParaVertAlign(BindingContext* ctx, uint16_t alignment);
uint16_t C_SetBlockTextParaLineHorizAlign(BindingContext* ctx, uint16_t alignment);
uint16_t C_SetBlockTextParaLineVertAlign(BindingContext* ctx, uint16_t alignment);
uint16_t C_SetBlockTextParaLineSpacing(BindingContext* ctx, uint16_t mode, CgiValue spacing);
uint16_t C_SetBlockTextParaSpacing(BindingContext* ctx, uint16_t mode, CgiValue before,
                                   CgiValue after);
/* Three VDC values. */
uint16_t C_SetBlockTextParaIndent(BindingContext* ctx, const CgiValue* indents);
uint16_t C_SetBlockTextParaBulletLevel(BindingContext* ctx, uint32_t level);
/* 32-bit records only. */
uint16_t C_SetBlockTextParaBullet(BindingContext* ctx, uint32_t level, const CgiBullet* bullet);
/* 32-bit records only. */
uint16_t C_SetBlockTextParaTabs(BindingContext* ctx, int32_t n, const CgiTab* tabs);

/* ---- Segments, messages, pel arrays -------------------------------------------------------- */

/* Four reals and two VDC values of the copy's transformation. */
uint16_t CCopySeg(BindingContext* ctx, uint32_t segment, const CgiValue* transform,
                  const CgiValue* translation, uint16_t application);
uint16_t CSetInhFilter(BindingContext* ctx, uint16_t n, const uint16_t* selection,
                       uint16_t setting);
uint16_t CSetClipInh(BindingContext* ctx, uint16_t inheritance);
uint16_t CSetSegHighl(BindingContext* ctx, uint32_t segment, uint16_t highlighting);
uint16_t CSetSegDispPri(BindingContext* ctx, uint32_t segment, uint32_t priority);
uint16_t CSetSegPickPri(BindingContext* ctx, uint32_t segment, uint32_t priority);
/* Sixteen reals: a 4 x 4 transformation. */
uint16_t C_CopySeg3D(BindingContext* ctx, uint32_t segment, const CgiValue* transform);
uint16_t CSetDrawMode(BindingContext* ctx, uint32_t mode);
uint16_t CMsg(BindingContext* ctx, uint16_t action, const char* message);
/* PEL ARRAY: position, two dimensions, two counts, a, b, an index, d, the local colour
 * precision (negative: the data go by address) and the colour data. */
uint16_t CPelArray(BindingContext* ctx, const CgiPoint* position, const int32_t* dimensions,
                   const int32_t* counts, uint16_t a, uint16_t b, int32_t index, uint16_t d,
                   int32_t precision, const void* colours);
/* APPLICATION DATA: an identifier at the integer precision and n bytes. Records of identifier
 * -1101 (the filters' embedded vector records) have their colour and font indexes rewritten IN
 * PLACE for the driver, which is why `data` is not const; some are not sent at all. */
void CApplData(BindingContext* ctx, uint32_t id, uint16_t n, void* data);
/* A chart's data record of n bytes; the element's status. */
uint16_t CApplData_DataChart(BindingContext* ctx, uint16_t n, const void* data);

#ifdef __cplusplus
}
#endif

#endif /* METAINK_BINDING_H */
