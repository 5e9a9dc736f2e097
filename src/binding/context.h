// The binding context: the whole state of one use of the binding.
//
// A context carries the record buffer in which elements are built, the driver entries and the
// record protocol, the caller-side precision state by which the writers read the caller's
// values, the 16-bit coordinate scaling, the colour and font selection state, and its
// `ElementIoSlots`: the writers and readers of the protocol in use. Element functions never
// touch the record themselves: they call the slots (through the helpers of element_io.h).
//
// Record buffer: its stated size starts at 32767 bytes and grows to exactly what a record
// needs; the allocation behind it grows geometrically and always keeps 8 zero bytes behind the
// record, since drivers read a terminating zero after a text's last character.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "element/codes.h"
#include "metaink/binding.h"
#include "metaink/driver.h"
#include "platform/platform.h"

namespace metaink::binding {

inline constexpr std::uint32_t kRecordBufferSize = 32767;
inline constexpr std::uint32_t kTextBufferSize = 32767;
inline constexpr std::size_t kZeroTail = 8;
inline constexpr std::size_t kPathSize = 260;
inline constexpr std::size_t kSentCounters = 104;
inline constexpr std::size_t kGdsfEntries = 381;
inline constexpr std::size_t kDeferredColours = 6;
inline constexpr std::size_t kCharSetTypes = 32;

// Binding errors.
inline constexpr std::uint16_t kErrorNoDriver = 20;
inline constexpr std::uint16_t kErrorMemory = 300;
inline constexpr std::uint16_t kErrorRecordTooLong = 301;

enum class Protocol : std::uint32_t { k16 = 0, k32 = 1 };

// Caller colour selection modes.
inline constexpr std::uint32_t kColourIndexed = 0;
inline constexpr std::uint32_t kColourDirect = 1;
inline constexpr std::uint32_t kColourValue = 3;
// Colour models (one bit each).
inline constexpr std::uint32_t kModelRgb = 1;
inline constexpr std::uint32_t kModelCmyk = 2;
inline constexpr std::uint32_t kModelGrey = 16;

// Deferred colour slots, in the order in which a colour table replays them.
enum DeferredSlot : std::size_t {
  kDeferText,
  kDeferFill,
  kDeferLine,
  kDeferMarker,
  kDeferEdge,
  kDeferAux
};

// Element flags.
inline constexpr std::uint8_t kFlagEndPictureSent = 8;

using Context = ::BindingContext;

// Writers take (context, count, the caller's array) and return 0, or 300 or 301 when the
// record could not be grown; readers fill the caller's array from the reply.
using Writer = std::uint16_t (*)(Context&, std::int32_t n, const void* values);
using Reader = std::uint16_t (*)(Context&, std::int32_t n, void* values);

struct ElementIoSlots {
  std::uint16_t (*begin)(Context&, element::Code code);  // 361
  std::uint16_t (*end)(Context&);                        // 362
  Writer ints;                                           // 363
  Writer indexes;                                        // 364, 387 (names)
  Writer words;                                          // 365
  Writer reals;                                          // 366
  Writer vdcs;                                           // 367-369
  Writer points;                                         // 370-372
  Writer flagged_points;                                 // 373
  Writer line_widths;                                    // 374
  Writer edge_widths;                                    // 375
  Writer marker_sizes;                                   // 376
  Writer dev_points;                                     // 377-379
  Writer direct_colours;                                 // 380
  Writer colour_descriptions;                            // 381
  Writer colour_indexes;                                 // 382
  Writer colours;                                        // 383
  Writer calibration_tables;                             // 384: writes nothing
  Writer data;                                           // 385
  Writer strings;                                        // 386
  std::uint16_t (*cell_data)(Context&, std::int32_t n, const void* data,
                             std::int32_t precision);          // 388
  Writer fonts;                                                // 389
  Writer raw;                                                  // 390
  Writer word_list;                                            // 391
  std::uint16_t (*align)(Context&, std::int32_t to);           // 392, 393
  Writer bytes;                                                // 394
  Writer points3d;                                             // 395
  Writer u32s;                                                 // 396
  std::uint16_t (*begin_reply)(Context&, element::Code code);  // 397
  std::uint16_t (*end_reply)(Context&);                        // 398
  Reader get_ints;                                             // 399
  Reader get_indexes;                                          // 400
  Reader get_words;                                            // 401
  Reader get_reals;                                            // 402
  Reader get_vdcs;                                             // 403-405
  Reader get_points;                                           // 406-408
  Reader get_vdcs_dbl;                                         // 409, 411
  Reader get_vdc_pairs_dbl;                                    // 410
  Reader get_dev_points;                                       // 414
  Reader get_direct_colours;                                   // 415
  Reader get_colour_indexes;                                   // 416
  Reader get_bytes;                                            // 418
  // The emulation layer's points as the points writer would write them after conversion to
  // the caller's VDC form: the layer's output has no list in that form. Each point takes 24
  // bytes with its x and y as doubles at 0 and 8, as a `Point` or a point of a 32-bit record.
  Writer layer_points;
};

// The caller-side forms of values.
struct Precision {
  std::uint16_t vdc_type = 0;  // 0 integer, 1 real
  std::uint16_t name = 0;
  std::uint16_t integer = 16;
  std::uint16_t real_form = 1;  // 0 f32, 1 f64, 2 fixed 16.16, 3 fixed 32.32
  std::uint16_t index = 16;
  std::uint16_t colour = 8;
  std::uint16_t colour_index = 16;
  std::uint16_t real_exponent = 12;
  std::uint16_t real_fraction = 52;
  std::uint16_t line_width_mode = 0;  // 0 absolute, 1 scaled
  std::uint16_t marker_size_mode = 0;
  std::uint16_t edge_width_mode = 0;
  std::uint16_t device_viewport_mode = 0;
  std::uint16_t colour_selection = 0;
  std::uint16_t vdc_integer = 16;
  std::uint16_t vdc_real_form = 1;
  std::uint16_t vdc_real_exponent = 12;
  std::uint16_t vdc_real_fraction = 52;
};

struct Scaling {
  double x_scale = 1.0;
  double x_offset = 0;
  double y_scale = 1.0;
  double y_offset = 0;
};

// Minimum and maximum per colour model, indexed by the model's bit number (0 RGB ... 7).
struct ColourDescriptionExtents {
  std::uint32_t minimum[8][4] = {};
  std::uint32_t maximum[8][4] = {};
};

}  // namespace metaink::binding

struct BindingContext {
  using MemHandle = metaink::platform::MemHandle;

  void** functions = nullptr;  // the GdsfTable
  MemHandle functions_handle = 0;

  // Record buffer.
  MemHandle record_handle = 0;
  std::uint8_t* record = nullptr;
  std::size_t capacity = 0;  // bytes allocated, kZeroTail beyond the stated size at least
  std::uint32_t record_size = metaink::binding::kRecordBufferSize;
  std::uint32_t text_size = metaink::binding::kTextBufferSize;
  std::size_t cursor = 0;       // write position (offset in the record)
  std::size_t read_cursor = 0;  // reply read position
  std::uint16_t record_code = 0;
  std::uint32_t length = 0;  // parameter bytes of the current record
  // 300 or 301 once a writer of the current element could not reserve its bytes.
  std::uint16_t element_error = 0;
  // The element uses a writer that its protocol lacks: it is dropped whole.
  bool element_dropped = false;

  std::uint16_t current_code = 0;
  std::uint16_t first_error = 0;

  DriverShortEntry short_entry = nullptr;
  metaink::binding::Protocol protocol = metaink::binding::Protocol::k16;
  DriverLongEntry long_entry = nullptr;
  void* library = nullptr;     // the loaded driver library, when the driver came from a file
  bool layer_fronted = false;  // the emulation layer stands in front of this context

  char third_path[metaink::binding::kPathSize] = {};
  char driver_directory[metaink::binding::kPathSize] = {};
  char second_path[metaink::binding::kPathSize] = {};
  char path[metaink::binding::kPathSize] = {};

  std::uint16_t sent[metaink::binding::kSentCounters] = {};
  double extent_size = 0;
  metaink::binding::Precision precision;
  metaink::binding::Scaling scaling;         // 16-bit coordinate scaling
  metaink::binding::Scaling second_scaling;  // kept for real VDC under either protocol
  std::uint32_t character_coding = 4;
  std::uint16_t charset_types[metaink::binding::kCharSetTypes] = {};
  CgiDirectColour extent_minimum = {};
  CgiDirectColour extent_maximum = {};  // 0 means 255
  metaink::binding::ColourDescriptionExtents description_extents;

  metaink::binding::ElementIoSlots slots = {};
  std::uint32_t interpretation = 0;
  std::uint64_t host_context = 0;
  HostCallback host_callback = nullptr;

  std::uint32_t caller_colour_mode = 0;
  std::uint32_t caller_font_mode = 0;
  std::uint32_t effective_colour_mode = 0;
  std::uint32_t effective_font_mode = 0;
  std::uint32_t colour_model_mask = 0;

  std::uint32_t* reduction_map = nullptr;  // heap, one entry per caller table entry
  std::int32_t reduction_start = 0;
  std::int32_t reduction_count = 0;
  bool map_in_use = false;
  bool colour_table_seen = false;

  std::uint32_t last_font_index = 0;
  std::uint8_t font_remap = 0;
  std::uint8_t colour_remap = 0;
  CgiColour deferred[metaink::binding::kDeferredColours] = {};

  MemHandle capability_handle = 0;
  std::uint32_t* capabilities = nullptr;
  std::uint8_t capability_flags[DRIVER_CAPABILITY_FLAG_COUNT] = {};

  std::uint16_t clip_indicator = 0;
  CgiPoint clip_rectangle[2] = {};
  CgiPoint vdc_extent[2] = {};
  CgiDirectColour background = {};

  std::uint32_t colour_translation = 0;
  std::uint64_t driver_handle = 0;
  std::uint32_t three_d = 0;
  CgiDirectColour* saved_colours = nullptr;  // heap
  std::int32_t saved_colour_count = 0;
  char** saved_fonts = nullptr;  // heap
  std::int32_t saved_font_count = 0;
  std::uint8_t element_flags = 0;
  std::uint32_t vdc_extent_scaling = 0;  // set by the layer on its output context
};

namespace metaink::binding {

// A fresh context with its function table, the 16-bit slots and the defaults; null when
// memory is exhausted. The record buffer is not yet allocated.
Context* create_context();
// Allocates the record buffer of `size` bytes; false when memory is exhausted.
bool allocate_record(Context& c, std::uint32_t size);
void install_slots16(Context& c);
// Fills the 381 entries of a function table (null where no function has the number).
void fill_function_table(void** table);
void install_slots32(Context& c);
void destroy_context(Context& c);

// Makes room for `n` more parameter bytes and claims them: the result points at them, zeroed,
// and the length counts them. Null once the element has failed; the first failure records
// 300 (memory, or a size past 32 bits) or 301 (past 65535 bytes under the 16-bit protocol).
std::uint8_t* claim(Context& c, std::size_t n);
// As claim, but the bytes are left as they were: for a writer that stores every one of them.
std::uint8_t* claim_unset(Context& c, std::size_t n);
// Pads the record to a multiple of `to` bytes (at most 8); the padding is claimed and zero.
// Inline, since nearly every writer asks it of a record that is aligned already.
inline bool pad_to(Context& c, std::size_t to) {
  to = std::min<std::size_t>(to, 8);
  if (to <= 1) return c.element_error == 0;
  const std::size_t offset = c.cursor % to;
  if (offset == 0) return c.element_error == 0;
  return claim(c, to - offset) != nullptr;
}
inline std::size_t header_size(const Context& c) {
  return c.protocol == Protocol::k32 ? element::kHeader32 : element::kHeader16;
}
// Records a binding error against the element being written; it is then not sent.
std::uint16_t fail_element(Context& c, std::uint16_t error);
// Whether a driver entry is attached for the protocol in use.
inline bool has_driver(const Context& c) {
  return c.protocol == Protocol::k32 ? c.long_entry != nullptr : c.short_entry != nullptr;
}
// Reply bytes at the read cursor; zeros past the end of the buffer.
void read_reply(Context& c, void* out, std::size_t n);

// The capability entry, 0 when no table exists.
std::uint32_t capability(const Context& c, std::size_t entry);

// Sent counters.
void count(Context& c, std::size_t slot);

}  // namespace metaink::binding
