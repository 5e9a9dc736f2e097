// BEGIN and END METAFILE: opening the output, the head and tail of the metafile, the header
// rewritten from the running totals, and the hand-back of the result to the host.
//
// The output goes through the host's open procedure when the setup names one, else to the named
// file, else into a block of global memory whose handle the host receives. A finished metafile
// becomes a handle (platform/metafiles.h) that the host takes from its HostRecord; a named file
// that is not a ".TMP" file is itself the result and the handle is let go.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "driver/d_setup/setup_record.h"
#include "driver/handlers.h"
#include "driver/messages.h"
#include "driver/metafile/records.h"
#include "driver/state.h"
#include "platform/metafiles.h"

namespace metaink::driver {
namespace {

namespace p = platform;

constexpr std::int32_t kKindStandard1 = 1, kKindPlaceable = 2, kKindStandard3 = 3,
                       kKindStandard6 = 6, kKindEmf = 7;
constexpr std::uint32_t kModeHostProcedure = 0x1001;
constexpr std::uint32_t kModeCreate = VLS_MODE_CREATE | VLS_MODE_READ_WRITE;
constexpr std::uint32_t kModeExisting = VLS_MODE_READ_WRITE;
constexpr std::uint32_t kMemoryGrowth = 4096;
constexpr double kDefaultWindowSide = 32767;

constexpr std::uint16_t kWmfType = 1, kWmfHeadWords = 9, kWmfVersion = 0x300;
constexpr std::size_t kWmfHeadBytes = 18;
constexpr std::int32_t kPlaceableEscape = 15;
constexpr std::size_t kPlaceableEscapeData = 12;
constexpr std::int32_t kPlaceableWords = 11;
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableBytes = 22;

constexpr std::uint32_t kEmfSignature = 0x464D4520u, kEmfVersion = 0x10000;
constexpr std::size_t kEmfHeadBytes = 100;
constexpr std::uint32_t kPaletteEntries = 256;
constexpr std::uint16_t kPaletteVersion = 0x300;
constexpr std::int32_t kPaletteEntriesAt = 16;   // of the CREATEPALETTE record
constexpr std::uint32_t kEofPaletteOffset = 16;  // of the EOF record's entries
constexpr std::uint32_t kEofBytes = 1044;
constexpr double kFramePerMillimetre = 100;
constexpr double kEmfDeviceMillimetres = 1000;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kDefaultDrawingInches = 5;
constexpr std::int32_t kPlaceableInchMax = 32767;

bool is_wmf_kind(std::int32_t kind) {
  return kind == kKindStandard1 || kind == kKindPlaceable || kind == kKindStandard3 ||
         kind == kKindStandard6;
}

std::uint32_t grey(std::uint32_t i) { return i | i << 8 | i << 16; }

// Opens the output as the settings and the output name ask; null when it cannot be opened.
VlsFile* open_output(Driver& d, bool existing) {
  DriverContext& c = d.context;
  const std::string& name = d.state.output_name;
  if (d.state.settings.host_open != nullptr) {
    VlsOpenContext context{};
    context.block_address =
        reinterpret_cast<void**>(d.state.host != nullptr ? d.state.host->open_context : 0);
    context.procedure = d.state.settings.host_open;
    return vlsOpen(name.c_str(), &context, existing ? kModeExisting : kModeHostProcedure);
  }
  if (!name.empty()) return vlsOpen(name.c_str(), nullptr, existing ? kModeExisting : kModeCreate);
  const p::MemHandle block = p::global_alloc(1);
  if (block == 0) return nullptr;
  c.memory_block = p::global_lock(block);
  if (d.state.host != nullptr) d.state.host->result_handle = block;
  VlsOpenContext context{};
  context.block_address = &c.memory_block;
  context.block_size = 1;
  context.growth_step = kMemoryGrowth;
  VlsFile* file = vlsOpen("", &context, kModeCreate);
  if (file == nullptr) {
    p::global_free(block);
    c.memory_block = nullptr;
    if (d.state.host != nullptr) d.state.host->result_handle = 0;
  }
  return file;
}

void write_wmf_head(MetafileOutput& out) {
  std::uint8_t head[kWmfHeadBytes] = {};
  const std::uint16_t words[] = {kWmfType, kWmfHeadWords, kWmfVersion};
  std::memcpy(head, words, sizeof words);
  if (vlsWrite(out.file, head, sizeof head) != static_cast<std::int32_t>(sizeof head)) {
    out.write_failed = true;
    push_error(*out.errors, DriverError::kWrite);
  }
  out.total_words += kWmfHeadWords;
  out.largest_record = std::max<std::uint32_t>(out.largest_record, kWmfHeadWords);
}

void write_emf_head(MetafileOutput& out) {
  begin_emf(out, emf::kHeader);
  for (int i = 0; i < 8; ++i) put_i32(out, 0);  // bounds and frame
  put_u32(out, kEmfSignature);
  put_u32(out, kEmfVersion);
  for (int i = 0; i < 3; ++i) put_u32(out, 0);  // bytes, records, handles and reserved
  put_u32(out, 0);                              // description length
  put_u32(out, 0);                              // description offset
  put_u32(out, kPaletteEntries);
  for (int i = 0; i < 7; ++i) put_u32(out, 0);  // sizes, pixel format, OpenGL
  finish_record(out);
}

void write_emf_palette(Driver& d, MetafileOutput& out) {
  const auto number = static_cast<std::uint32_t>(mf_new_object(&out, kObjectKindOther));
  if (number == 0) return;
  begin_emf(out, emf::kCreatePalette);
  put_u32(out, number);
  put_u16(out, kPaletteVersion);
  put_u16(out, kPaletteEntries);
  for (std::uint32_t i = 0; i < kPaletteEntries; ++i) put_u32(out, grey(i));
  finish_record(out);
  mf_select_palette(&out, number);
  d.context.palette_object = number;
  begin_emf(out, emf::kRealizePalette);
  finish_record(out);
}

// The palette entries of the metafile: the last picture's colours, then greys up to 256.
std::uint32_t palette_entry(const Driver& d, std::uint32_t i) {
  if (i < d.context.palette.size()) {
    const Rgb& c = d.context.palette[i];
    return std::uint32_t{c.r} | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16;
  }
  return grey(i);
}

// Fields of a finished head, kept from where they are put to where they are written.
struct Head {
  std::uint8_t bytes[kEmfHeadBytes] = {};
  void put(std::size_t at, std::uint32_t v) { std::memcpy(bytes + at, &v, sizeof v); }
  void put16(std::size_t at, std::uint16_t v) { std::memcpy(bytes + at, &v, sizeof v); }
  std::uint16_t get16(std::size_t at) const {
    std::uint16_t v;
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
  }
  std::uint32_t get(std::size_t at) const {
    std::uint32_t v;
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
  }
};

bool write_at(VlsFile* file, std::int32_t at, const void* bytes, std::size_t n) {
  return vlsSeek(file, at, 0) == at &&
         vlsWrite(file, bytes, static_cast<std::int32_t>(n)) == static_cast<std::int32_t>(n);
}
bool read_at(VlsFile* file, std::int32_t at, void* bytes, std::size_t n) {
  return vlsSeek(file, at, 0) == at &&
         vlsRead(file, bytes, static_cast<std::int32_t>(n)) == static_cast<std::int32_t>(n);
}

struct DeviceBounds {
  std::int32_t left, top, right, bottom;
};

// The device window's corners as integers: min and max of each axis.
DeviceBounds device_bounds(const Driver& d) {
  const Corners& w = d.state.picture.device_window;
  return {saturate<std::int32_t>(std::min(w.first.x, w.second.x)),
          saturate<std::int32_t>(std::min(w.first.y, w.second.y)),
          saturate<std::int32_t>(std::max(w.first.x, w.second.x)),
          saturate<std::int32_t>(std::max(w.first.y, w.second.y))};
}

// Finishes a WMF: EOF record and the head with the totals. False when a write failed.
bool finish_wmf(MetafileOutput& out) {
  begin_wmf(out, wmf::kEof);
  finish_record(out);
  Head h;
  h.put16(0, kWmfType);
  h.put16(2, kWmfHeadWords);
  h.put16(4, kWmfVersion);
  h.put(6, out.total_words);
  h.put16(10, out.object_count);
  h.put(12, out.largest_record);
  h.put16(16, 0);
  return write_at(out.file, 0, h.bytes, kWmfHeadBytes);
}

bool finish_emf(Driver& d, MetafileOutput& out) {
  DriverContext& c = d.context;
  if (c.palette_object != 0) {
    mf_select_palette(&out, kStockObjectBit | kStockDefaultPalette);
    mf_delete_object(&out, c.palette_object);
    c.palette_object = 0;
  }
  begin_emf(out, emf::kEof);
  put_u32(out, kPaletteEntries);
  put_u32(out, kEofPaletteOffset);
  for (std::uint32_t i = 0; i < kPaletteEntries; ++i) put_u32(out, palette_entry(d, i));
  put_u32(out, kEofBytes);
  finish_record(out);
  Head h;
  if (!read_at(out.file, 0, h.bytes, kEmfHeadBytes)) return false;
  const DeviceBounds b = device_bounds(d);
  const double mm = c.millimetres_per_unit;
  const std::int32_t bounds[4] = {b.left, b.top, b.right, b.bottom};
  for (int i = 0; i < 4; ++i) {
    h.put(8 + 4 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(bounds[i]));
    h.put(24 + 4 * static_cast<std::size_t>(i),
          static_cast<std::uint32_t>(saturate<std::int32_t>(bounds[i] * mm * kFramePerMillimetre)));
  }
  h.put(48, out.total_words * 2);
  h.put(52, out.record_count);
  h.put16(56, out.object_count);
  h.put16(58, 0);
  h.put(60, 0);
  h.put(68, kPaletteEntries);
  const auto device =
      static_cast<std::uint32_t>(saturate<std::int32_t>(kEmfDeviceMillimetres / mm));
  h.put(72, device);
  h.put(76, device);
  h.put(80, static_cast<std::uint32_t>(kEmfDeviceMillimetres));
  h.put(84, static_cast<std::uint32_t>(kEmfDeviceMillimetres));
  bool ok = write_at(out.file, 0, h.bytes, kEmfHeadBytes);
  // The palette record right after the head takes the picture's colours.
  const std::size_t n = std::min<std::size_t>(c.palette.size(), kPaletteEntries);
  for (std::size_t i = 0; i < n && ok; ++i) {
    const std::uint32_t entry = palette_entry(d, static_cast<std::uint32_t>(i));
    ok = write_at(out.file, static_cast<std::int32_t>(kEmfHeadBytes + kPaletteEntriesAt + 4 * i),
                  &entry, sizeof entry);
  }
  return ok;
}

std::uint16_t inch_units(const Driver& d) {
  const double v = std::round(kMillimetresPerInch / d.context.millimetres_per_unit);
  return static_cast<std::uint16_t>(
      std::clamp<double>(std::isfinite(v) ? v : 1, 1, kPlaceableInchMax));
}

// The 22-byte placeable header of the device window.
void placeable_header(const Driver& d, std::uint8_t (&out)[kPlaceableBytes]) {
  const Corners& w = d.state.picture.device_window;
  const std::int16_t box[4] = {
      saturate<std::int16_t>(w.first.x), saturate<std::int16_t>(w.second.y),
      saturate<std::int16_t>(w.second.x), saturate<std::int16_t>(w.first.y)};
  std::memset(out, 0, sizeof out);
  std::memcpy(out, &kPlaceableKey, 4);
  std::memcpy(out + 6, box, sizeof box);
  const std::uint16_t inch = inch_units(d);
  std::memcpy(out + 14, &inch, 2);
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 20; i += 2) {
    std::uint16_t word;
    std::memcpy(&word, out + i, 2);
    sum ^= word;
  }
  std::memcpy(out + 20, &sum, 2);
}

// Puts the placeable header in front of the WMF in `bytes`, over the placeholder escape.
void make_placeable(const Driver& d, std::uint8_t* bytes) {
  std::uint8_t head[kWmfHeadBytes];
  std::memcpy(head, bytes, sizeof head);
  std::uint32_t words;
  std::memcpy(&words, head + 6, sizeof words);
  words -= kPlaceableWords;
  std::memcpy(head + 6, &words, sizeof words);
  std::uint8_t placeable[kPlaceableBytes];
  placeable_header(d, placeable);
  std::memcpy(bytes, placeable, sizeof placeable);
  std::memcpy(bytes + kPlaceableBytes, head, sizeof head);
}

bool ends_in_tmp(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot);
  for (char& ch : ext) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
  return ext == ".TMP";
}

p::MetafileKind kind_of(std::int32_t output_kind) {
  return output_kind == kKindEmf ? p::MetafileKind::kEmf : p::MetafileKind::kWmf;
}

void set_default_window(Driver& d) {
  PictureState& pic = d.state.picture;
  pic.default_window = {{0, 0, 0}, {kDefaultWindowSide, kDefaultWindowSide, 0}};
  pic.default_width = pic.default_height = kDefaultWindowSide;
}

// The result of a finished output: a handle, a memory block standing for one, or nothing.
struct Result {
  p::MetafileHandle handle = 0;
  p::MemHandle block = 0;  // a placeable WMF in memory: the block itself is the result
};

// Closes the file, taking a memory output's final block cut to its data.
Result close_output(Driver& d, bool keep_block, bool& failed) {
  DriverContext& c = d.context;
  const bool memory = d.state.settings.host_open == nullptr && d.state.output_name.empty();
  const std::int32_t length = vlsSeek(c.file, 0, 2);
  if (vlsClose(c.file) != 0) failed = true;
  c.file = nullptr;
  Result r;
  if (!memory) return r;
  const p::MemHandle block = p::global_handle_of(c.memory_block);
  c.memory_block = nullptr;
  if (block == 0) return r;
  p::global_unlock(block);
  if (length <= 0 || !p::global_resize(block, static_cast<std::size_t>(length))) {
    failed = true;
    p::global_free(block);
    return r;
  }
  if (keep_block) {
    r.block = block;
    return r;
  }
  auto* bytes = static_cast<const std::uint8_t*>(p::global_lock(block));
  r.handle = p::metafile_from_bits(kind_of(d.state.output_kind),
                                   {bytes, static_cast<std::size_t>(length)});
  p::global_free(block);
  return r;
}

constexpr std::size_t kSendBlockBytes = 40;
constexpr std::uint32_t kSendKind = 4;
constexpr std::int32_t kSendId = -2;
constexpr std::uint32_t kSendA = 100;

// A copy of a global block; 0 without memory.
p::MemHandle copy_block(p::MemHandle block) {
  const std::size_t size = p::global_size(block);
  const p::MemHandle copy = p::global_alloc(size);
  if (copy == 0) return 0;
  std::memcpy(p::global_lock(copy), p::global_lock(block), size);
  p::global_unlock(copy);
  p::global_unlock(block);
  return copy;
}

// "Send Metafiles": the host receives each finished picture in a block of its own (a copy of
// the result, the rectangle, the inch units and a copy of the palette), which it then owns; the
// driver lets its own result go.
void send_to_host(Driver& d, std::uint64_t result, bool result_is_block) {
  HostRecord* host = d.state.host;
  if (host == nullptr || result == 0) return;
  const std::uint64_t copy = result_is_block
                                 ? copy_block(result)
                                 : p::metafile_copy(static_cast<p::MetafileHandle>(result));
  p::MemHandle palette = 0;
  if (const std::vector<Rgb>& colours = d.context.palette; !colours.empty()) {
    palette = p::global_alloc(4 * colours.size() + 8);
    if (auto* at = static_cast<std::uint8_t*>(p::global_lock(palette))) {
      const std::uint16_t head[2] = {kPaletteVersion, static_cast<std::uint16_t>(colours.size())};
      std::memcpy(at, head, sizeof head);
      for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::uint8_t entry[4] = {colours[i].r, colours[i].g, colours[i].b, 0};
        std::memcpy(at + sizeof head + 4 * i, entry, sizeof entry);
      }
      p::global_unlock(palette);
    }
  }
  const p::MemHandle send = p::global_alloc(kSendBlockBytes);
  if (auto* at = static_cast<std::uint8_t*>(p::global_lock(send))) {
    std::memcpy(at, &copy, 8);
    std::memcpy(at + 8, host->bounds, sizeof host->bounds);
    std::memcpy(at + 24, &host->inch_units, 4);
    std::memcpy(at + 32, &palette, 8);
    p::global_unlock(send);
    // The callback's first argument is the block's handle.
    host_callback(host->callback, send, kSendKind, kSendId, kSendA, 0, 0, nullptr);
  }
  if (host->callback == nullptr) {
    p::global_free(send);
    p::global_free(palette);
    if (result_is_block) {
      p::global_free(copy);
    } else {
      p::metafile_delete(copy);
    }
  }
  if (result_is_block) {
    p::global_free(result);
  } else {
    p::metafile_delete(result);
  }
  host->result_handle = 0;
}

}  // namespace

void begin_metafile(Driver& d) {
  DriverState& s = d.state;
  DriverContext& c = d.context;
  if (s.settings.send_metafiles && !s.picture_runs_metafile) {
    s.state_word = kStateMetafile;
    set_default_window(d);
    return;
  }
  empty_error_stack(s.errors);
  s.state_word = kStateMetafile;
  c.output.reset();
  if (!is_wmf_kind(s.output_kind) && s.output_kind != kKindEmf) {
    push_error(s.errors, DriverError::kOutputKind);
    return;
  }
  // A name longer than the system opens (counted in its UTF-16 units) is never cut into another
  // file's name.
  if (p::utf16_length(s.output_name) > p::kMaxPathUnits) {
    push_error(s.errors, DriverError::kWrite);
    return;
  }
  c.file = open_output(d, false);
  const MetafileFormat format =
      s.output_kind == kKindEmf ? MetafileFormat::kEmf : MetafileFormat::kWmf;
  c.output = mf_new_output(format, c.file, s.errors);
  if (c.output == nullptr || c.file == nullptr) {
    if (c.file != nullptr)
      vlsCloseandDelete(c.file, s.output_name.empty() ? nullptr : s.output_name.c_str());
    c.file = nullptr;
    c.output.reset();
    // A memory block went with its file: the host is not left holding the dead handle.
    if (s.output_name.empty() && s.settings.host_open == nullptr) {
      c.memory_block = nullptr;
      if (s.host != nullptr) s.host->result_handle = 0;
    }
    push_error(s.errors, DriverError::kWrite);
    return;
  }
  c.output->open = true;
  c.output->name = s.output_name;
  if (format == MetafileFormat::kWmf) {
    write_wmf_head(*c.output);
    if (s.output_kind == kKindPlaceable) {
      // The placeholder becomes the placeable header, which is no record of the metafile.
      const std::uint8_t placeholder[kPlaceableEscapeData] = {};
      const std::uint32_t largest = c.output->largest_record;
      mf_escape(c.output.get(), kPlaceableEscape, placeholder);
      c.output->largest_record = largest;
    }
  } else {
    write_emf_head(*c.output);
    c.palette.clear();
    store_grey_setup_palette(d);
    write_emf_palette(d, *c.output);
  }
  s.picture.background_set = false;
  c.picture_bounds = {};
  if (!s.settings.send_metafiles) {
    set_default_window(d);
    if (c.host_value == 0 && s.host != nullptr) c.host_value = s.host->host_value;
  }
}

namespace {

// A picture still open when its metafile ends (a filter that stopped in mid-picture) is ended
// as END PICTURE ends it, its open figure first: the player's saved state and clip are given
// back at the picture's end, and what was drawn stays, in the file or in the picture's own
// metafile that "Send Metafiles" hands over.
void end_open_picture(Driver& d) {
  DriverState& s = d.state;
  constexpr std::uint32_t kInPicture = kStatePictureDescription | kStatePictureBody | kStateFigure |
                                       kStateText | kStateSegmentInDescription |
                                       kStateSegmentInBody;
  if ((s.state_word & kInPicture) == 0) return;
  if ((s.state_word & kStateFigure) != 0) {
    s.state_word &= ~std::uint32_t{kStateRecording};
    dd_end_figure(d);
  }
  s.segments.inside.open = kNoOpenSegment;
  dd_end_picture(d, Element{});
}

}  // namespace

void end_metafile(Driver& d) {
  DriverState& s = d.state;
  DriverContext& c = d.context;
  if (!s.picture_runs_metafile) end_open_picture(d);
  if (s.state_word == kStateSegmentInMetafile) {
    s.segments.outside.open = kNoOpenSegment;
    s.state_word = kStateMetafile;
  }
  if (s.settings.send_metafiles && !s.picture_runs_metafile) return;
  const bool cancelled = host_wants_cancel(s.host);
  if (cancelled) push_error(s.errors, DriverError::kCancelled);
  // Millimetres per device unit: metric mode keeps the caller's scale, else the larger side of
  // the device window is five inches.
  const Corners& w = s.picture.device_window;
  const double device_width = std::fabs(w.first.x - w.second.x);
  if (c.viewport_mode == kViewportMetric) {
    const double vdc_width =
        std::fabs(s.picture.vdc_extent.first.x - s.picture.vdc_extent.second.x);
    if (device_width > 0) c.millimetres_per_unit *= vdc_width / device_width;
  } else {
    const double side = std::max(device_width, std::fabs(w.first.y - w.second.y));
    c.millimetres_per_unit = side > 0 ? kMillimetresPerInch / (side / kDefaultDrawingInches) : 1.0;
  }
  if (c.output == nullptr) {
    s.state_word = kStateOpen;
    c.host_value = 0;
    return;
  }
  const bool emf = is_emf(*c.output);
  // A metafile that lost a write is not kept, whatever its head says.
  bool failed = emf ? !finish_emf(d, *c.output) : !finish_wmf(*c.output);
  failed = failed || c.output->write_failed;
  c.output.reset();
  const bool named = !s.output_name.empty();
  const bool via_host = s.settings.host_open != nullptr;
  HostRecord* host = s.host;
  const bool placeable = s.output_kind == kKindPlaceable;
  const bool keep_block = placeable && (host == nullptr || host->device_context == 0) &&
                          s.settings.host_output_record == nullptr && !cancelled;
  Result r = close_output(d, keep_block, failed);
  if (named && !cancelled && !failed) {
    r.handle = p::metafile_from_file(kind_of(s.output_kind), s.output_name);
    // Output written through the host's procedure need not exist on disk under its name.
    if (r.handle == 0 && !via_host) failed = true;
  }
  if (cancelled || failed) {
    if (r.handle != 0) p::metafile_delete(r.handle);
    if (r.block != 0) p::global_free(r.block);
    r = {};
  } else if (r.handle == 0 && r.block == 0 && !named) {
    failed = true;
  }
  if (failed && !cancelled) push_error(s.errors, DriverError::kWrite);
  std::uint64_t result = 0;
  if (!failed && !cancelled) {
    if (host != nullptr && host->device_context != 0 && r.handle != 0) {
      if (!emf) p::sink_play(host->device_context, r.handle);
      p::metafile_delete(r.handle);
      r.handle = 0;
    }
    if (s.settings.host_output_record != nullptr) {
      std::memcpy(s.settings.host_output_record, &r.handle, sizeof r.handle);
    } else if (placeable) {
      if (r.block != 0) {
        make_placeable(d, static_cast<std::uint8_t*>(p::global_lock(r.block)));
        p::global_unlock(r.block);
        result = r.block;
      } else if (named) {
        if (r.handle != 0) p::metafile_delete(r.handle);
        r.handle = 0;
        VlsFile* file = open_output(d, true);
        std::uint8_t head[kPlaceableBytes + kWmfHeadBytes];
        bool ok = file != nullptr && read_at(file, 0, head, sizeof head);
        if (ok) {
          make_placeable(d, head);
          ok = write_at(file, 0, head, sizeof head);
        }
        if (file == nullptr || vlsClose(file) != 0) ok = false;
        if (!ok) {
          push_error(s.errors, DriverError::kWrite);
          failed = true;
        }
      }
    }
    if (named && r.handle != 0 && !ends_in_tmp(s.output_name)) {
      p::metafile_delete(r.handle);
      r.handle = 0;
    }
    if (result == 0) result = r.handle;
  }
  if (host != nullptr) {
    host->result_handle = s.settings.host_output_record != nullptr ? 0 : result;
    host->inch_units = c.viewport_mode == kViewportMetric ? inch_units(d) : 0;
    host->bounds[0] = static_cast<std::int16_t>(saturate<std::int32_t>(w.first.x));
    host->bounds[1] = static_cast<std::int16_t>(saturate<std::int32_t>(w.second.y));
    host->bounds[2] = static_cast<std::int16_t>(saturate<std::int32_t>(w.second.x));
    host->bounds[3] = static_cast<std::int16_t>(saturate<std::int32_t>(w.first.y));
  }
  const bool result_is_block = result != 0 && p::metafile_kind(result) == p::MetafileKind::kNone;
  if (s.settings.send_metafiles && host != nullptr && result != 0 &&
      s.settings.host_output_record == nullptr) {
    send_to_host(d, result, result_is_block);
  } else if (host == nullptr && result != 0) {
    // Nobody can take the result: it is let go.
    if (result_is_block) {
      p::global_free(result);
    } else {
      p::metafile_delete(result);
    }
  }
  if ((failed || cancelled) && named && !via_host)
    vlsOpen(s.output_name.c_str(), nullptr, VLS_MODE_DELETE);
  s.state_word = kStateOpen;
  c.host_value = 0;
}

void dd_begin_metafile(Driver& d, const Element&) { begin_metafile(d); }
void dd_end_metafile(Driver& d, const Element&) { end_metafile(d); }

}  // namespace metaink::driver
