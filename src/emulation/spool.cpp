// Picture spooling, for a driver that must be told a picture's colours or fonts before it.
//
// A driver that takes colour only by index gets every picture body twice: first written to a
// temporary element file while the binding enters each direct colour into the layer's colour
// list, then replayed through the layer's entry right after a COLOUR TABLE of those colours.
// A driver that selects fonts only by index gets the whole metafile's pictures replayed at its
// end, each after a FONT LIST of every font name they use. With both, each picture's colours
// are kept in a colour file until the replay at END METAFILE.
//
// Element file: records {u32 length L, u16 operation, L bytes of the 32-bit element record},
// then, for a record that passes its cells by reference, {u32 size B, B bytes of cells}. The
// operation is 2 for an element; 0 and -1 (with an empty record of code 0) mark where an
// embedded import attached and detached, so that the replay unwinds what it left open exactly
// where live drawing did.
// Colour file: per outer picture {u8 2, u32 sequence number, u32 count n, n RGB triples}. Both
// little-endian. A failed write or read raises 303 and ends the spool; every end closes and
// deletes the files and puts the spooling state back, so no temporary file outlives the layer.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "binding/convert.h"
#include "binding/raw.h"
#include "emulation/geometry/inserts.h"
#include "emulation/replay.h"
#include "emulation/state.h"
#include "metaink/io.h"
#include "platform/platform.h"

namespace metaink::emulation {
namespace {

using binding::load;

constexpr const char* kTempPrefix = "TMP";
constexpr std::uint32_t kOpenMode = VLS_MODE_CREATE | VLS_MODE_READ_WRITE;
constexpr std::uint16_t kErrorSpoolFile = DRIVER_ERROR_WRITE;
// The front table's entry that tells a client whether the layer spools: 0 while it does.
constexpr std::uint32_t kNotSpooling = 0xFFFFFFFFu;
constexpr std::uint8_t kColourRecordType = 2;
constexpr std::size_t kColourHeader = 9;  // type, sequence number, count
constexpr std::uint8_t kSpoolingKinds = kSpoolBody | kSpoolPicture | kSpoolExtentPass;
// The largest element record a spool holds: beyond it a length read back is corrupt.
constexpr std::uint64_t kMaxRecord = 0x7FFFFFFF;
// The real driver's colour selection capabilities of direct colour (1, or 3: in the models it
// lists), under which retained segments are redrawn at BEGIN PICTURE BODY.
constexpr std::int32_t kDirectColour = 1, kDirectColourByModel = 3;

void store_u32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t load_u32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
         std::uint32_t{at[3]} << 24;
}

bool open_file(SpoolFile& f) {
  f.name = platform::temp_file_create(kTempPrefix);
  if (f.name.empty()) return false;
  f.file = vlsOpen(f.name.c_str(), nullptr, kOpenMode);
  if (f.file != nullptr) return true;
  vlsOpen(f.name.c_str(), nullptr, VLS_MODE_DELETE);
  f.name.clear();
  return false;
}

// Closes and deletes the file; false when the close failed (the file is deleted still).
bool remove_file(SpoolFile& f) {
  bool closed = true;
  if (f.file != nullptr) closed = vlsCloseandDelete(f.file, f.name.c_str()) == 0;
  if (!f.name.empty()) vlsOpen(f.name.c_str(), nullptr, VLS_MODE_DELETE);
  f = {};
  return closed;
}

bool write_all(SpoolFile& f, const void* bytes, std::size_t n) {
  if (n == 0) return true;
  return f.file != nullptr && n <= kMaxRecord &&
         vlsWrite(f.file, bytes, static_cast<std::int32_t>(n)) == static_cast<std::int32_t>(n);
}

bool read_all(SpoolFile& f, void* bytes, std::size_t n) {
  if (n == 0) return true;
  return f.file != nullptr && n <= kMaxRecord &&
         vlsRead(f.file, bytes, static_cast<std::int32_t>(n)) == static_cast<std::int32_t>(n);
}

bool rewind(SpoolFile& f) {
  return f.file != nullptr && FlushVlsIO(f.file) >= 0 && vlsSeek(f.file, 0, 0) == 0;
}

// Writes one record of `operation` to the element file; false (the spool closed, 303 raised)
// when it cannot be written.
bool write_record(EmulationState& emu, std::int16_t operation,
                  std::span<const std::uint8_t> record);

// Ends the spool: files closed and deleted, spooling state put back.
void close_spool(EmulationState& emu) {
  CoreState& core = emu.core;
  SpoolState& spool = emu.replay.spool;
  // Both files go, whatever the first close gave.
  const bool elements_closed = remove_file(spool.elements);
  const bool colours_closed = remove_file(spool.colours);
  if (!elements_closed || !colours_closed) emu_raise(emu, kErrorSpoolFile);
  spool.count = 0;
  spool.replaying_kinds = 0;
  core.spool_mode = 0;
  ext_end_pass(emu);
  if (core.capabilities != nullptr) core.capabilities[kCapSpooling] = kNotSpooling;
}

bool write_record(EmulationState& emu, std::int16_t operation,
                  std::span<const std::uint8_t> record) {
  SpoolState& spool = emu.replay.spool;
  std::uint8_t head[6];
  store_u32(head, static_cast<std::uint32_t>(record.size()));
  const auto op = static_cast<std::uint16_t>(operation);
  head[4] = static_cast<std::uint8_t>(op & 0xFF);
  head[5] = static_cast<std::uint8_t>(op >> 8);
  if (write_all(spool.elements, head, sizeof head) &&
      write_all(spool.elements, record.data(), record.size())) {
    ++spool.count;
    return true;
  }
  // A full disk: the picture cannot be replayed whole.
  emu_raise(emu, kErrorSpoolFile);
  close_spool(emu);
  return false;
}

// The mark of an embedded import's attach or detach: an empty record of code 0.
void write_attachment_mark(EmulationState& emu, std::int16_t operation) {
  const std::uint8_t record[element::kHeader32] = {};
  write_record(emu, operation, record);
}

void set_colour_list(ColourList& list, std::span<const std::uint8_t> rgb) {
  list.entries.clear();
  list.index_of.clear();
  for (std::size_t i = 0; i + 3 <= rgb.size(); i += 3) {
    const Rgb8 c{rgb[i], rgb[i + 1], rgb[i + 2]};
    const std::uint32_t key = std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    list.index_of.emplace(key, static_cast<std::uint32_t>(list.entries.size()));
    list.entries.push_back(c);
  }
}

void merge_colours(ColourList& into, const ColourList& from) {
  for (const Rgb8& c : from.entries) {
    const std::uint32_t key = std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    if (into.index_of.emplace(key, static_cast<std::uint32_t>(into.entries.size())).second)
      into.entries.push_back(c);
  }
}

// The colours the colour file holds for picture `sequence` (none when it holds no record for
// it); false when the file cannot be read.
bool load_colours(SpoolState& spool, std::int32_t sequence, std::vector<std::uint8_t>& rgb) {
  rgb.clear();
  SpoolFile& f = spool.colours;
  if (!rewind(f)) return false;
  std::uint8_t header[kColourHeader];
  while (true) {
    const std::int32_t got = vlsRead(f.file, header, sizeof header);
    if (got == 0) return vlsSeek(f.file, 0, 0) == 0;
    if (got != static_cast<std::int32_t>(sizeof header) || header[0] != kColourRecordType)
      return false;
    const std::uint64_t bytes = std::uint64_t{load_u32(header + 5)} * 3;
    if (bytes > kMaxRecord) return false;
    if (load_u32(header + 1) == static_cast<std::uint32_t>(sequence)) {
      rgb.resize(static_cast<std::size_t>(bytes));
      return read_all(f, rgb.data(), rgb.size()) && vlsSeek(f.file, 0, 0) == 0;
    }
    if (vlsSeek(f.file, static_cast<std::int32_t>(bytes), 1) < 0) return false;
  }
}

// After a replayed outer BEGIN PICTURE BODY: the body's colours as a COLOUR TABLE from index 0,
// then the retained segments. False when the colour file cannot be read.
bool send_body_colours(EmulationState& emu, std::uint8_t kinds, std::int32_t sequence) {
  CoreState& core = emu.core;
  if (kinds != kSpoolBody) {
    std::vector<std::uint8_t> rgb;
    if (!load_colours(emu.replay.spool, sequence, rgb)) return false;
    set_colour_list(core.colours, rgb);
  }
  merge_colours(core.colours, core.segment_colours);
  binding::Context* out = core.output;
  if (out != nullptr && !core.colours.entries.empty()) {
    std::vector<CgiDirectColour> table(core.colours.entries.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      const Rgb8& c = core.colours.entries[i];
      const std::uint8_t bytes[3] = {c.r, c.g, c.b};
      std::uint32_t v[3];
      binding::rgb8_to_colour(*out, bytes, v);
      table[i] = {v[0], v[1], v[2]};
    }
    CSetColrTable(out, 0, static_cast<std::int32_t>(table.size()), table.data());
  }
  seg_redraw_retained(emu);
  return true;
}

void keep_vdc_extent(EmulationState& emu, const EmuElement& e) {
  const auto params = e.parameters();
  constexpr std::size_t kSecondCorner = 24;
  if (params.size() < kSecondCorner + 2 * sizeof(double)) return;
  double* extent = emu.descriptors.vdc_extent;
  extent[0] = load<double>(params.data());
  extent[1] = load<double>(params.data() + sizeof(double));
  extent[2] = load<double>(params.data() + kSecondCorner);
  extent[3] = load<double>(params.data() + kSecondCorner + sizeof(double));
}

std::vector<const char*> font_names(const EmulationState& emu) {
  std::vector<const char*> names;
  for (const std::string& n : emu.text.fonts.names) names.push_back(n.c_str());
  return names;
}

// Reads and dispatches the spooled elements in order. An element that the driver refuses
// affects only itself, as in live drawing: the output's first error stays set for the client
// while the rest of the spool goes on. Only a spool that cannot be read back ends the replay.
void replay_elements(EmulationState& emu, std::uint8_t kinds) {
  CoreState& core = emu.core;
  SpoolState& spool = emu.replay.spool;
  std::int32_t sequence = 0;
  std::vector<std::uint8_t> record, cells;
  for (std::uint32_t i = 0; i < spool.count; ++i) {
    std::uint8_t head[6];
    if (!read_all(spool.elements, head, sizeof head)) {
      emu_raise(emu, kErrorSpoolFile);
      return;
    }
    const std::uint32_t length = load_u32(head);
    const auto operation = static_cast<std::int16_t>(head[4] | head[5] << 8);
    if (length < element::kHeader32 || length > kMaxRecord) {
      emu_raise(emu, kErrorSpoolFile);
      return;
    }
    try {
      record.assign(length, 0);
    } catch (const std::bad_alloc&) {
      emu_raise(emu, kErrorNoMemory);
      return;
    }
    if (!read_all(spool.elements, record.data(), length)) {
      emu_raise(emu, kErrorSpoolFile);
      return;
    }
    if (operation == DRIVER_OP_OPEN) {
      emu_mark_attachment(emu);
      continue;
    }
    if (operation == DRIVER_OP_CLOSE) {
      emu_end_attachment(emu);
      continue;
    }
    const auto code = static_cast<element::Code>(load<std::uint32_t>(record.data()));
    const BulkCells bulk = emu_bulk_cells(record);
    if (bulk.size != 0) {
      std::uint8_t size[4];
      if (!read_all(spool.elements, size, sizeof size) || load_u32(size) != bulk.size) {
        emu_raise(emu, kErrorSpoolFile);
        return;
      }
      try {
        cells.assign(static_cast<std::size_t>(bulk.size), 0);
      } catch (const std::bad_alloc&) {
        emu_raise(emu, kErrorNoMemory);
        return;
      }
      if (!read_all(spool.elements, cells.data(), cells.size())) {
        emu_raise(emu, kErrorSpoolFile);
        return;
      }
      const std::uint64_t address = reinterpret_cast<std::uintptr_t>(cells.data());
      std::memcpy(record.data() + bulk.pointer_offset, &address, sizeof address);
    }
    if (code == element::kBeginPicture && (kinds & kSpoolPicture) && core.output != nullptr &&
        !emu.text.fonts.names.empty()) {
      const auto names = font_names(emu);
      CSetFontList(core.output, static_cast<std::int32_t>(names.size()), names.data());
    }
    if (code == element::kBeginPictureBody && (kinds & kSpoolExtentPass) &&
        core.mode == kModePicture)
      ext_fit_picture(emu);
    const std::uint32_t mode_before = core.mode;
    emu_entry32(0, DRIVER_OP_ELEMENT, record.data(), length);
    if (code == element::kBeginPictureBody && mode_before == kModePicture) {
      ++sequence;
      if ((kinds & kSpoolBody) && !send_body_colours(emu, kinds, sequence)) {
        emu_raise(emu, kErrorSpoolFile);
        return;
      }
    }
  }
}

}  // namespace

std::int32_t emu_spool_open(EmulationState& emu, std::uint8_t kind) {
  CoreState& core = emu.core;
  SpoolState& spool = emu.replay.spool;
  if (core.spool_mode == kSpoolReplaying) return 0;
  if (core.capabilities != nullptr) core.capabilities[kCapSpooling] = 0;
  core.spool_mode |= kind;
  if (spool.elements.file == nullptr && !open_file(spool.elements)) {
    emu_spool_replay(emu);
    return 1;
  }
  if (kind == kSpoolBody && spool.colours.file == nullptr && !open_file(spool.colours)) {
    emu_spool_replay(emu);
    return 1;
  }
  return 0;
}

bool emu_spool_record(EmulationState& emu, const EmuElement& e) {
  CoreState& core = emu.core;
  SpoolState& spool = emu.replay.spool;
  // The extent pass measures the element first, and may have it processed now as well.
  const bool measured_now = (core.spool_mode & kSpoolExtentPass) != 0 &&
                            (ext_process_element(emu, e) & kExtentProcessNow) != 0;
  const BulkCells bulk = emu_bulk_cells(e.record);
  if (bulk.size != 0 && !bulk.valid) {
    // Cells that cannot be held: the element is dropped, as it would be when stored.
    emu_raise(emu, kErrorNoMemory);
    return true;
  }
  if (e.code != element::kPopErrorStack) {
    bool written = write_record(emu, DRIVER_OP_ELEMENT, e.record);
    if (!written) return true;
    if (bulk.size != 0) {
      std::uint8_t size[4];
      store_u32(size, static_cast<std::uint32_t>(bulk.size));
      std::uint64_t address = 0;
      std::memcpy(&address, e.record.data() + bulk.pointer_offset, sizeof address);
      written = address != 0 && write_all(spool.elements, size, sizeof size) &&
                write_all(spool.elements, reinterpret_cast<const void*>(address),
                          static_cast<std::size_t>(bulk.size));
    }
    if (!written) {
      // A full disk: the picture cannot be replayed whole.
      emu_raise(emu, kErrorSpoolFile);
      close_spool(emu);
      return true;
    }
  }
  switch (e.code) {
    case element::kEndMetafile:
      if ((core.spool_mode & kSpoolingKinds) && core.attachments <= 1) emu_spool_replay(emu);
      break;
    case element::kEndPicture:
      emu_spool_colr_list(emu);
      break;
    case element::kEndSegment:
      if (core.mode == kModeSegmentInMetafile && (core.spool_mode & (kSpoolBody | kSpoolPicture)))
        emu_spool_replay(emu);
      break;
    case element::kVdcExtent:
      // The extent that the picture will have, for what the first pass measures; an embedded
      // picture's extent maps that picture and leaves the outer one's.
      if (spool.pictures_open <= 1) keep_vdc_extent(emu, e);
      break;
    default:
      break;
  }
  // Character sets take effect at once as well: the measuring of text in the first pass
  // needs them. So does the current position, which a client may ask for before the replay.
  return !measured_now && e.code != element::kCharacterSetIndex &&
         e.code != element::kCharacterSet && e.code != element::kCurrentPosition;
}

bool emu_spool_writing(const EmulationState& emu) {
  return (emu.core.spool_mode & kSpoolingKinds) != 0;
}

void emu_spool_replay(EmulationState& emu) {
  CoreState& core = emu.core;
  SpoolState& spool = emu.replay.spool;
  const std::uint8_t kinds = core.spool_mode;
  core.spool_mode = kSpoolReplaying;
  spool.replaying_kinds = kinds;
  ext_end_pass(emu);
  core.picture_sequence = 0;
  const bool ready =
      rewind(spool.elements) &&
      (!(kinds & kSpoolBody) || spool.colours.file == nullptr || rewind(spool.colours));
  if (!ready) {
    if (spool.count != 0) emu_raise(emu, kErrorSpoolFile);
  } else {
    replay_elements(emu, kinds);
  }
  close_spool(emu);
}

void emu_spool_colr_list(EmulationState& emu) {
  CoreState& core = emu.core;
  SpoolState& spool = emu.replay.spool;
  // An embedded picture's end keeps the outer picture's colours; inside an embedded picture's
  // application data the binding ends them itself, at its end record.
  if (spool.pictures_open > 0 || emu_embedded_picture_open(emu)) return;
  ++core.picture_sequence;
  if ((core.spool_mode & kSpoolBody) == 0) return;
  if (core.spool_mode != kSpoolBody) {
    const auto& entries = core.colours.entries;
    std::vector<std::uint8_t> bytes(kColourHeader + 3 * entries.size());
    bytes[0] = kColourRecordType;
    store_u32(bytes.data() + 1, static_cast<std::uint32_t>(core.picture_sequence));
    store_u32(bytes.data() + 5, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      bytes[kColourHeader + 3 * i] = entries[i].r;
      bytes[kColourHeader + 3 * i + 1] = entries[i].g;
      bytes[kColourHeader + 3 * i + 2] = entries[i].b;
    }
    emu_free_colr_list(emu);
    if (!write_all(spool.colours, bytes.data(), bytes.size())) {
      emu_raise(emu, kErrorSpoolFile);
      close_spool(emu);
    }
    return;
  }
  if (core.attachments <= 1) emu_spool_replay(emu);
}

void emu_spool_attach(EmulationState& emu) {
  SpoolState& spool = emu.replay.spool;
  spool.attaches.push_back({spool.pictures_open, emu.extent.skipping, emu.extent.inserted_3d});
  if (emu_spool_writing(emu)) write_attachment_mark(emu, DRIVER_OP_OPEN);
}

void emu_spool_detach(EmulationState& emu) {
  SpoolState& spool = emu.replay.spool;
  if (spool.attaches.empty()) return;
  // What the import left open ends with it: its pictures, and its metafile for the extent pass.
  const SpoolState::Attach found = spool.attaches.back();
  spool.attaches.pop_back();
  spool.pictures_open = found.pictures_open;
  emu.extent.skipping = found.skipping;
  emu.extent.inserted_3d = found.inserted_3d;
  if (emu_spool_writing(emu)) write_attachment_mark(emu, DRIVER_OP_CLOSE);
}

void emu_spool_discard(EmulationState& emu) {
  SpoolState& spool = emu.replay.spool;
  if (spool.elements.file != nullptr || spool.colours.file != nullptr || emu.core.spool_mode != 0)
    close_spool(emu);
  spool.pictures_open = 0;
}

bool emu_spool_entry(EmulationState& emu, const EmuElement& e) {
  CoreState& core = emu.core;
  SpoolState& spool = emu.replay.spool;
  if (core.spool_mode != kSpoolReplaying) {
    const bool first = core.attachments < 2;
    if (e.code == element::kBeginPicture) {
      ++spool.pictures_open;
      if (first && core.real_font_selection == 0) emu_spool_open(emu, kSpoolPicture);
    } else if (e.code == element::kBeginPictureBody) {
      if (first && core.real_colour_selection == 0) emu_spool_open(emu, kSpoolBody);
    } else if (e.code == element::kEndPicture && spool.pictures_open > 0) {
      --spool.pictures_open;
    }
  }
  return emu_spool_offer(emu, e);
}

bool emu_spool_offer(EmulationState& emu, const EmuElement& e) {
  // The extent pass spools while it measures, and decides for itself what it processes at once.
  if ((emu.core.spool_mode & (kSpoolBody | kSpoolPicture)) == 0 && !emu.extent.measuring)
    return false;
  return emu_spool_record(emu, e);
}

void seg_redraw_at_body(EmulationState& emu) {
  // A replayed body that gets a COLOUR TABLE first redraws them after it.
  if (emu.core.spool_mode == kSpoolReplaying && (emu.replay.spool.replaying_kinds & kSpoolBody))
    return;
  // A driver of direct colour has them drawn at its body; one that takes only indexes has them
  // after the COLOUR TABLE of its replayed body, and one of any other selection none.
  const std::int32_t selection = emu.core.real_colour_selection;
  if (selection != kDirectColour && selection != kDirectColourByModel) return;
  seg_redraw_retained(emu);
}

}  // namespace metaink::emulation
