/* A filter's setup record, its INI profile, and the messages that reach the host.
 *
 * A setup record holds the settings of the metafile that an import will produce: the output kind
 * (the "Driver" setting), colour translation, gradients, line styles, background, transparency,
 * character set, layers, one metafile per picture and raster banding. It is read from the
 * filter's INI profile (section "duder") and lives in one block of movable global memory
 * (host.h), named by its handle, so that host, filter and driver can pass it along: the host
 * hands it to C_Init, and the built-in driver reads it when it is opened.
 *
 * The profile is found in this order: the INI path given to CreateSetup when it names an
 * existing file; else the file named after this library (its name up to the first ".", then
 * ".ini") in the host's filter-data directory (mi_set_filter_data_directory). With neither,
 * every setting takes its default and profile writes go to no file.
 *
 * Strings are zero-terminated 8-bit text; paths are UTF-8. One setup is current per process:
 * the one most recently created or edited.
 */
#ifndef METAINK_SETUP_H
#define METAINK_SETUP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this library and of its filter interface. */
#define METAINK_FILTER_VERSION 0x2000006u

/* ---- Setup records ---- */

/* Creates a setup record and reads its settings from the profile.
 *   reserved  not used; pass 0
 *   ini_path  a profile to use when it exists (at most 259 UTF-16 units), or null
 *   section   not used for reading or writing: the section is always "duder"; may be null
 *   name      kept in the record (cut to 259 bytes); null or empty gives "duder"
 * Returns the record's handle (it becomes the current setup), or 0 when memory is exhausted. */
uint64_t CreateSetup(uint64_t reserved, const char* ini_path, const char* section,
                     const char* name);

/* Lets the user edit the settings in the profile dialog, and makes the record current.
 *   setup          a handle from CreateSetup
 *   edit_argument  kept in the record for the host
 *   parent         the window that owns the dialog
 * Returns -1 for a dead handle and when the dialog cannot be shown (a Windows session without a
 * screen), 0 when the record has no profile, else the dialog's result
 * (1 OK, 2 Cancel), which escape SETUP_ESCAPE_CANCELLED then reports. Each click is written to
 * a temporary copy of the profile; OK replaces the profile with the copy, Cancel keeps the
 * profile as it was and reads the settings from it again. On a system without a screen
 * (POSIX) nobody answers the dialog unless a user is attached, so it ends as Cancel. */
int32_t EditSetup(uint64_t setup, uint64_t edit_argument, uint64_t parent);

/* ---- Dialogs ----
 *
 * Windows are 64-bit handles of the system's windows, 0 meaning none. A dialog procedure gets
 * the system's message numbers and answers non-zero for a message it handled. */

/* The procedure of the profile dialog (EditSetup) and of the import preferences
 * (TVXImportPref). It works on the current setup. */
intptr_t ProfileDlgProc(uint64_t dialog, uint32_t message, uint64_t wparam, int64_t lparam);
/* The procedure of the preferences' help dialog; any button or closing it gives 1. */
intptr_t HelpDlgProc(uint64_t dialog, uint32_t message, uint64_t wparam, int64_t lparam);
/* Centres `dialog` over the client area of `parent` (the screen for 0), kept on the screen.
 * Returns non-zero when the dialog was moved. */
int32_t CenterWindowA(uint64_t parent, uint64_t dialog);

/* The host's function behind the preferences' Setup button: (context, 0, dialog window). */
typedef uint32_t (*MiSetupCallback)(uint64_t context, uint32_t zero, uint64_t window);

/* Shows the import preferences of a filter before an import, and makes the record current.
 *   setup      a handle from CreateSetup
 *   context    first argument of `callback`; 0 disables the Setup button
 *   parent     the window that owns the dialog
 *   callback   the filter's own setup; null shows no dialog
 *   raster     1: a raster filter (colour translation only), else a vector filter
 *   title      the dialog's title, kept by reference in the record; null keeps the template's
 * Returns the dialog's result (1 OK, 2 Cancel), or 0 without a callback or a live record. */
int32_t TVXImportPref(uint64_t setup, uint64_t context, uint64_t parent, MiSetupCallback callback,
                      uint32_t raster, const char* title);

/* The host's status callback, which takes every progress report in place of the dialog:
 * (status handle, operation, code, value, second value, extra, extra). */
typedef uint32_t (*MiStatusCallback)(uint64_t status, uint32_t operation, uint32_t code,
                                     uint32_t value, int32_t second_value, uint32_t extra,
                                     uint64_t extra_pointer);

/* Starts the progress of an import: a modeless dialog with the product and version, the file
 * and a percentage bar (unless the profile's "Display Status" is not "ON" or the product name
 * is empty: then a wait cursor), or nothing but relaying when `callback` is given.
 *   owner      the window that gets the focus back at the end; its top enabled ancestor is
 *              disabled while the dialog is up
 *   direction  0 importing, 2 exporting, other values show no file line
 *   version    major in the high 8 bits, minor in the next 8, build in the low 16
 * Returns the status handle, or 0 when memory is exhausted. */
uint64_t CreateTVXDialog(uint64_t owner, const char* product, const char* file, int32_t direction,
                         uint32_t version, MiStatusCallback callback);

/* Reports to the progress of an import.
 *   operation 0 with code 0: progress `value` percent of the current stage (or, below 1, the
 *     second value scaled by the second factor), drawn when it grew by 2 or more; the pending
 *     messages are then handled. Returns 1 when the import is to stop (Cancel was pressed),
 *     else the callback's answer or 0.
 *   operation 0 with codes -1 (stage start `value`, span `second_value` percent), -2 (scale
 *     `value`, second factor `second_value`), -3 (direct scaling), -4 (stages): set the
 *     scaling; the callback's answer or 0.
 *   operation 3: records the filter's status `code` (the first one only) and stops; returns 1.
 *   operations 1 and 2 go to the callback only. A null or dead handle gives 0. */
uint32_t GetSet_DialogStatus(uint64_t status, uint32_t operation, uint32_t code, uint32_t value,
                             int32_t second_value, uint32_t extra, uint64_t extra_pointer);

/* Ends the progress and frees the handle. Returns the host's error number for the recorded
 * filter status, 5355 when the user cancelled, or 0. */
int32_t DestroyTVXDialog(uint64_t status);

/* The progress dialog's procedure. */
intptr_t TVXStatusDlgProc(uint64_t dialog, uint32_t message, uint64_t wparam, int64_t lparam);

/* ---- Settings and their numbers ----
 *
 * The profile and EscapeSetup number some settings differently: the profile's "Color Mode" is
 * the escape's value plus 2, its "Line Mode" the escape's value less 1. Each pair below is one
 * setting. */

/* The output kind: the number after "duder." in the profile's "Driver" (kinds 1 and 6 are
 * standard WMF as well). */
enum {
  SETUP_OUTPUT_PLACEABLE_WMF = 2, /* the 22-byte placeable header, then the WMF */
  SETUP_OUTPUT_WMF = 3,
  SETUP_OUTPUT_EMF = 7
};

/* Colour translation: "Color Mode" in the profile, SETUP_ESCAPE_COLOUR_MODE in EscapeSetup. */
enum {
  SETUP_COLOUR_NORMAL = 103, /* profile */
  SETUP_COLOUR_INVERSE = 104,
  SETUP_COLOUR_INVERSE_GREYS = 105, /* inverts grey colours only */
  SETUP_COLOUR_GREY_SCALE = 106,
  SETUP_COLOUR_INVERSE_GREY_SCALE = 107,
  SETUP_ESCAPE_COLOUR_NORMAL = 101, /* EscapeSetup */
  SETUP_ESCAPE_COLOUR_INVERSE = 102,
  SETUP_ESCAPE_COLOUR_INVERSE_GREYS = 103,
  SETUP_ESCAPE_COLOUR_GREY_SCALE = 104,
  SETUP_ESCAPE_COLOUR_INVERSE_GREY_SCALE = 105
};

/* Lines: "Line Mode" in the profile, SETUP_ESCAPE_LINE_MODE in EscapeSetup.
 *   native  every line becomes a metafile pen, whatever its width, caps, joins and dashes.
 *           Players draw a pen wider than one device unit solid, so the dashes of a wide
 *           dashed line are lost.
 *   exact   line ends, caps, joins and the dashes of wide lines are drawn as outlines. */
enum {
  SETUP_LINE_NATIVE = 119, /* profile */
  SETUP_LINE_EXACT = 120,
  SETUP_ESCAPE_LINE_NATIVE = 120, /* EscapeSetup */
  SETUP_ESCAPE_LINE_EXACT = 121
};

/* Fills, EscapeSetup only: whether the driver announces its own hatches (-1 to -37). */
enum { SETUP_ESCAPE_FILL_NATIVE = 130, SETUP_ESCAPE_FILL_EMULATED = 131 };

/* EscapeSetup codes. Sizes are in bytes. */
enum {
  SETUP_ESCAPE_COLOUR_MODE = 1,     /* in: i32 SETUP_ESCAPE_COLOUR_*; size 4 */
  SETUP_ESCAPE_TEXT_MODE = 2,       /* in: i32 110 or 111; size 4 */
  SETUP_ESCAPE_BACKGROUND = 3,      /* in: u8, non-zero draws the background rectangle */
  SETUP_ESCAPE_CANCELLED = 4,       /* out: u16, 1 when the last dialog was cancelled */
  SETUP_ESCAPE_LINE_MODE = 5,       /* in: i32 SETUP_ESCAPE_LINE_*; size 4 */
  SETUP_ESCAPE_FILL_MODE = 6,       /* in: i32 SETUP_ESCAPE_FILL_*; size 4 */
  SETUP_ESCAPE_PALETTE = 7,         /* out: u16 version 0x300, u16 count, count x {r, g, b,
                                       flags}; room for 4 + 4 x 256 bytes */
  SETUP_ESCAPE_SET_HOST_VALUE = 25, /* in: the pointer value itself is stored */
  SETUP_ESCAPE_GET_HOST_VALUE = 26, /* out: u64, the value stored with code 25 */
  SETUP_ESCAPE_TRANSPARENCY = 27,   /* in: u8; writes "Emulate Transparency" to the profile only */
  SETUP_ESCAPE_GET_BACKGROUND = 33, /* out: i32, 1 when the background rectangle is drawn */
  SETUP_ESCAPE_GRADIENTS = 34,      /* in: u8, non-zero keeps gradients */
  SETUP_ESCAPE_BAND_RASTER = 36,    /* in: i32; size 4 (another size changes nothing) */
  SETUP_ESCAPE_SET_HOST_DATA = 42,  /* in: size bytes, 0..263, into the host data area */
  SETUP_ESCAPE_GET_HOST_DATA = 43,  /* out: size bytes, 0..263, of the host data area */
  SETUP_ESCAPE_OPEN_PROCEDURE = 81, /* in: a VlsIOProc (io.h) through which output is opened */
  SETUP_ESCAPE_SEND_METAFILES = 93, /* in: i32, non-zero makes each picture a metafile; size 4 */
  SETUP_ESCAPE_FORCE_STANDARD = 94  /* in: i32, 1 forces standard WMF; size 4 (another size
                                       changes nothing) */
};

/* Sets or returns one setting of a record.
 *   setup          a handle from CreateSetup
 *   code           a SETUP_ESCAPE_* code
 *   size           bytes at `in` or `out`, where the code says so
 *   in, out        the code's data; codes 25 and 81 take the `in` pointer itself as the value
 *   write_profile  non-zero: codes 1, 2, 5, 6 and 93 also write the new value, as decimal text,
 *                  into the record's profile (code 27 always writes)
 * Returns 1 when done (code 7: the palette's entry count, 0 when it is empty and nothing is
 * written), 0 for an unknown code, -1 for a dead handle, a wrong size or value (the record keeps
 * its old value) or a null pointer that the code would read or write through. A profile that
 * cannot be written is not reported. */
int32_t EscapeSetup(uint64_t setup, uint32_t code, int32_t size, void* in, void* out,
                    int32_t write_profile);

/* Frees a record. When it is the current setup, no setup is current afterwards.
 * Returns 0. */
int32_t DestroySetup(uint64_t setup);

/* METAINK_FILTER_VERSION. The two names are one function: the binding's and the filters'. */
uint32_t C_InqCGIVersion(void);
uint32_t VLSGetFilterVersion(void);

/* ---- Messages to the host ----
 *
 * These reach the HostRecord (driver.h) of the open built-in driver. With no driver open, or
 * with a record that has no callback, they do nothing and return 0. A cancel from the host gives
 * DRIVER_ERROR_CANCELLED (driver.h), 901.
 */

/* Passes message `number` to the host, with the ten arguments unchanged as an 80-byte block
 * (pass 0 for those the message does not use). Returns 0, or 901 when the host answered
 * non-zero. */
uint32_t message(uint32_t number, uint64_t a0, uint64_t a1, uint64_t a2, uint64_t a3, uint64_t a4,
                 uint64_t a5, uint64_t a6, uint64_t a7, uint64_t a8, uint64_t a9);

/* Asks the host whether to cancel the import. Returns 0, or 901 (also pushed onto the driver's
 * error stack) when the host confirmed the cancel. */
uint32_t escape(void);

/* Shows the text of message `number` in a message box and returns the box's answer.
 *   module   the library whose string table is searched first; this library's is searched next
 *   number   the message number; 0 and -1 show nothing and return 0. A number without a text
 *            shows "Error %d" (negative) or "Message %d" filled with it
 *   extra    0, a global-memory handle of a text, or a pointer to a zero-terminated text; the
 *            text follows the message after an empty line, and the whole stays within 255
 *            characters
 *   caption  the box's caption, or null
 *   style    the box's buttons and icon, as the system's message-box style bits */
int32_t ResourceMessageBox(uint64_t module, int32_t number, uint64_t extra, const char* caption,
                           uint16_t style);

/* Whether alternative fonts are offered: always 0. */
int32_t AltFontsAvailable(void);

#ifdef __cplusplus
}
#endif

#endif /* METAINK_SETUP_H */
