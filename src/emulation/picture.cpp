// BEGIN PICTURE, BEGIN PICTURE BODY and END PICTURE, and the pins that keep the output context
// at the widest forms whatever the client declared.
//
// A picture nested inside another (an embedded import in the middle of a picture body) passes
// nothing on: its delimiters only keep the mode word in order, and its END PICTURE hands back
// the transformation that placed it, when transformations are native.
#include <cstring>
#include <iterator>
#include <memory>

#include "binding/families.h"
#include "binding/raw.h"
#include "emulation/dispatch.h"
#include "emulation/extent.h"
#include "emulation/geometry/inserts.h"
#include "emulation/replay.h"
#include "emulation/state.h"
#include "text/attributes.h"

namespace metaink::emulation {
namespace {

using binding::load;

// Sent counters of the metafile descriptors, by element id.
constexpr std::size_t metafile_slot(element::Code code) {
  return binding::kSlotMetafileBase + (code - element::kMetafileVersion + 1);
}
constexpr std::size_t kFontSelectionSlot = binding::kSlotMetafileBase + 16;

constexpr std::uint16_t kRealVdc = 1;
constexpr std::uint16_t kWidest = 32;
constexpr std::int32_t kFloating = 0, kExponent = 12, kFraction = 52;
constexpr std::uint32_t kColourValueMax = 255;
constexpr std::uint16_t kFontsByName = 1;
constexpr std::uint16_t kColourValues = 3;
// Capabilities of the transformation elements.
constexpr std::int32_t kTransformCapabilities[] = {63, 64, 66};
// Any of these states holds a nested picture whose placement is undone at its end.
constexpr std::uint32_t kNestedStates =
    kModePictureBody | kModeSegmentInMetafile | kModeSegmentInPicture | kModeSegmentInBody;

bool unsent(const binding::Context& c, std::size_t slot) { return c.sent[slot] == 0; }

// The character sets a picture starts from when the client names none.
constexpr const char* kBuiltinCharSets[] = {"WINDOWS-ANSI", "WINDOWS-DEFAULT", "WINDOWS-SYMBOL",
                                            "SHIFT-JIS",    "HANGEUL",         "CHINESEBIG5",
                                            "WINDOWS-OEM",  "GB2312",          "PDF_CID"};
constexpr std::uint16_t kCompleteCode = 4;
constexpr std::uint32_t kWindowsAnsi = 1;
// Slots the driver may state sets for: its capability entry and the slot's bit of the text
// state's set-up slots.
constexpr struct {
  std::uint32_t capability;
  std::int16_t slot;
  std::uint32_t set_bit;
} kCharSetSlotsToSetUp[] = {{95, 1, 1}, {96, 0, 2}, {97, 2, 4}};

void set_up_character_sets(EmulationState& emu) {
  const binding::Context& front = *emu.core.front;
  DescriptorState& d = emu.descriptors;
  if (!d.charset_list_sent && binding::capability(front, kCapCharacterSets) == 0) {
    static_assert(std::size(kBuiltinCharSets) <= kCharSetSlots);
    for (std::size_t i = 0; i < std::size(kBuiltinCharSets); ++i) {
      d.charsets[i] = {};
      d.charsets[i].type = kCompleteCode;
      std::strncpy(d.charsets[i].name, kBuiltinCharSets[i], kCharSetNameSize - 1);
    }
    emu_put_char_set_list(emu, std::size(kBuiltinCharSets));
    return;
  }
  for (const auto& s : kCharSetSlotsToSetUp)
    if (binding::capability(front, s.capability) != 0 && (emu.text.slots_set & s.set_bit) == 0)
      emu_apply_character_set(emu, kWindowsAnsi, s.slot);
}

// The picture name of BEGIN PICTURE: {u32 length, bytes}.
std::span<const std::uint8_t> name_of(const EmuElement& e) {
  const auto params = e.parameters();
  if (params.size() < sizeof(std::uint32_t)) return {};
  const std::size_t length = load<std::uint32_t>(params.data());
  return params.subspan(sizeof(std::uint32_t),
                        std::min(length, params.size() - sizeof(std::uint32_t)));
}

void push_picture_mode(CoreState& core) {
  try {
    core.mode_stack.push_back({.word = core.mode, .owner = core.attachments});
  } catch (const std::bad_alloc&) {
    // An unsaved word is skipped.
  }
}

// Pops the word that a BEGIN PICTURE of this attachment saved; false when there is none.
bool pop_picture_mode(CoreState& core) {
  if (core.mode_stack.empty()) return false;
  const SavedMode& top = core.mode_stack.back();
  if (top.attachment || top.owner != core.attachments) return false;
  core.mode = top.word;
  core.mode_stack.pop_back();
  return true;
}

void free_picture_segments(CoreState& core) {
  core.picture_segments.reset();
  core.picture_store = nullptr;
}

void begin_picture(EmulationState& emu, const EmuElement& e) {
  CoreState& core = emu.core;
  set_up_character_sets(emu);
  push_picture_mode(core);
  if ((core.mode & kModeMetafile) == 0) return;
  core.mode = kModePicture;
  emu_picture_defaults(emu);
  if (rec_record_or_process(emu, e, kStoreMetafileSegment) == 0) return;
  core.picture_segments = std::make_unique<SegmentList>();
  core.picture_store = nullptr;
  const std::string name = emu_convert_string(emu, name_of(e), 0);
  emu_pin_metafile_descriptors(emu);
  C_BeginPic(core.output, name.c_str());
}

void begin_picture_body(EmulationState& emu, const EmuElement& e) {
  CoreState& core = emu.core;
  if (core.mode != kModePicture) return;
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  core.mode = kModePictureBody;
  emu_attr_body_defaults(emu);
  fill_hatch_def_defaults(emu);
  emu_pin_picture_descriptors(emu);
  C_BeginPicBody(core.output);
  seg_redraw_at_body(emu);
}

void end_picture(EmulationState& emu, const EmuElement& e) {
  CoreState& core = emu.core;
  xf_pop(emu.transforms);
  pop_picture_mode(core);
  if (core.mode != 0 && (core.mode & kModeMetafile) == 0) {
    if ((core.mode & kNestedStates) == 0) return;
    for (std::int32_t n : kTransformCapabilities)
      if (emu_must_emulate(emu, n)) return;
    // Back through the front, so that the layer drops the placement the nested picture pushed.
    binding::Context& front = *core.front;
    front.slots.begin(front, element::kPopTransform);
    front.slots.end(front);
    return;
  }
  emu_free_definitions(emu);
  free_picture_segments(core);
  if (!emu_embedded_picture_open(emu)) emu_free_colr_list(emu);
  if (rec_record_or_process(emu, e, kStoreMetafileSegment) == 0) return;
  C_EndPic(core.output);
}

constexpr EmuRow kRows[] = {
    {element::kBeginPicture, begin_picture},
    {element::kBeginPictureBody, begin_picture_body},
    {element::kEndPicture, end_picture},
};

}  // namespace

std::span<const EmuRow> emu_rows_picture() { return kRows; }

void emu_picture_defaults(EmulationState& emu) {
  // Each outer picture starts from the same attributes and control values as the driver's.
  emu_attr_defaults(emu);
  DescriptorState& d = emu.descriptors;
  d.transparency = kAttributeDefaults.transparency;
  d.clip_indicator = kAttributeDefaults.clip_indicator;
  d.clip_rectangle[0] = emu_vdc_corner(d, 0);
  d.clip_rectangle[1] = emu_vdc_corner(d, 1);
}

void emu_pin_metafile_descriptors(EmulationState& emu) {
  binding::Context* out = emu.core.output;
  if (out == nullptr) return;
  if (unsent(*out, metafile_slot(element::kVdcType))) CSetVDCType(out, kRealVdc);
  if (unsent(*out, metafile_slot(element::kIntegerPrecision))) CSetIntPrec(out, kWidest);
  if (unsent(*out, metafile_slot(element::kRealPrecision)))
    CSetRealPrec(out, kFloating, kExponent, kFraction);
  if (unsent(*out, metafile_slot(element::kIndexPrecision))) CSetIndPrec(out, kWidest);
  if (unsent(*out, metafile_slot(element::kColourPrecision))) CSetColrPrec(out, kWidest);
  if (unsent(*out, metafile_slot(element::kColourIndexPrecision))) CSetColrIndPrec(out, kWidest);
  if (unsent(*out, metafile_slot(element::kColourValueExtent))) {
    const CgiDirectColour low{0, 0, 0};
    const CgiDirectColour high{kColourValueMax, kColourValueMax, kColourValueMax};
    CSetColrValueExtent(out, &low, &high);
  }
  if (unsent(*out, kFontSelectionSlot)) CSetFontSelMode(out, kFontsByName);
}

void emu_pin_picture_descriptors(EmulationState& emu) {
  binding::Context* out = emu.core.output;
  if (out == nullptr) return;
  if (unsent(*out, binding::kSlotColourSelection)) CSetColrSelMode(out, kColourValues);
}

}  // namespace metaink::emulation
