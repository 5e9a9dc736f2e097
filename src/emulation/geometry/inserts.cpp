// Inserted objects and hyperlink definitions.
//
// When the driver draws embedded objects itself the layer passes INSERT OBJECT on. When it does
// not, the binding imports the object through its own filter into the front context, that is
// into the layer again; the layer then only remembers the placement, so that the embedded
// picture's VDC EXTENT is mapped onto it and its END METAFILE takes it off. INSERT OLE OBJECT
// is always passed on (the binding imports its presentation only when it is not sent), and so
// are hyperlink definitions.
#include <algorithm>
#include <cstring>
#include <string>

#include "binding/convert.h"
#include "binding/raw.h"
#include "emulation/dispatch.h"
#include "emulation/geometry/inserts.h"
#include "emulation/geometry/transform.h"
#include "emulation/geometry/work.h"

namespace metaink::emulation {
namespace {

namespace bd = binding;

constexpr element::Code kInsertObject = 1054;
constexpr element::Code kInsertOleObject = 1055;
constexpr element::Code kInsertObject3D = 1254;

// Element flags of the front context that the binding keeps for embedded records.
constexpr std::uint8_t kFlagEmbeddedOpen = 1;
constexpr std::uint8_t kFlagEmbeddedSeen = 4;

// INSERT OBJECT: the corners, then the object description from 48 (3-D: corners of 32 bytes,
// the description from 64).
constexpr std::size_t kPoint2Bytes = 24;
constexpr std::size_t kPoint3Bytes = 32;
constexpr std::size_t kKindAt = 0;
constexpr std::size_t kTypeAt = 2;
constexpr std::size_t kFileAt = 8;
constexpr std::size_t kNameAt = 12;
constexpr std::size_t kNameField = 252;
constexpr std::size_t kLengthAt = 16;
constexpr std::size_t kOffsetAt = 20;
constexpr std::size_t kOleReferences = 2 * 268;

// Bounded little-endian fields of a parameter block.
struct Bytes {
  std::span<const std::uint8_t> b;
  bool has(std::size_t at, std::size_t n) const { return at <= b.size() && n <= b.size() - at; }
  template <typename T>
  T get(std::size_t at) const {
    return has(at, sizeof(T)) ? bd::load<T>(b.data() + at) : T{};
  }
};

// The object described at `at`; false when its fields lie beyond the parameters.
bool read_object(Bytes p, std::size_t at, CgiInsertRecord& out) {
  out = {};
  if (!p.has(at + kKindAt, 4)) return false;
  out.kind = p.get<std::uint16_t>(at + kKindAt);
  out.file_type = p.get<std::uint16_t>(at + kTypeAt);
  if (out.kind == CGI_INSERT_FILE) {
    if (!p.has(at + kNameAt, 1)) return false;
    const std::size_t room = std::min(kNameField, p.b.size() - (at + kNameAt));
    const auto* name = reinterpret_cast<const char*>(p.b.data() + at + kNameAt);
    const std::size_t n = std::min(strnlen(name, room), std::size_t{CGI_INSERT_NAME_SIZE - 1});
    std::memcpy(out.u.file.name, name, n);
    out.u.file.unused = static_cast<std::uint32_t>(n);
  } else if (out.kind == CGI_INSERT_WINDOW) {
    if (!p.has(at + kOffsetAt, 4)) return false;
    out.u.window.file = reinterpret_cast<VlsFile*>(p.get<std::uint64_t>(at + kFileAt));
    out.u.window.length = p.get<std::uint32_t>(at + kLengthAt);
    out.u.window.offset = p.get<std::uint32_t>(at + kOffsetAt);
  }
  return true;
}

void remember(EmulationState& emu, const Placement& placement) {
  try {
    emu.core.placements.insert(emu.core.placements.begin(), placement);
  } catch (const std::bad_alloc&) {
    // The embedded picture then finds no placement of its own.
  }
}

Placement placement_of(Bytes p, std::size_t stride, bool three_d) {
  Placement placed;
  for (std::size_t i = 0; i < 2; ++i) {
    placed.corners[i][0] = p.get<double>(i * stride);
    placed.corners[i][1] = p.get<double>(i * stride + 8);
    placed.corners[i][2] = three_d ? p.get<double>(i * stride + 16) : 0.0;
  }
  return placed;
}

void emu_insert_object(EmulationState& emu, const EmuElement& e) {
  const Bytes p{e.parameters()};
  if (!p.has(0, 2 * kPoint2Bytes)) return;
  if (emu_must_emulate(emu, kCapInsertObject)) {
    remember(emu, placement_of(p, kPoint2Bytes, false));
    return;
  }
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  CgiInsertRecord object;
  if (!read_object(p, 2 * kPoint2Bytes, object)) return;
  const Placement placed = placement_of(p, kPoint2Bytes, false);
  const CgiPoint corners[2] = {geo_vdc_point(emu, {placed.corners[0][0], placed.corners[0][1], 0}),
                               geo_vdc_point(emu, {placed.corners[1][0], placed.corners[1][1], 0})};
  C_InsertObject(&geo_output(emu), corners, &object);
}

void emu_insert_object3d(EmulationState& emu, const EmuElement& e) {
  const Bytes p{e.parameters()};
  if (!p.has(0, 2 * kPoint3Bytes)) return;
  if (!emu_must_emulate(emu, kCapInsertObject)) {
    if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
    CgiInsertRecord object;
    if (!read_object(p, 2 * kPoint3Bytes, object)) return;
    const Placement placed = placement_of(p, kPoint3Bytes, true);
    CgiPoint3 corners[2];
    for (std::size_t i = 0; i < 2; ++i)
      corners[i] = {geo_vdc(emu, placed.corners[i][0]), geo_vdc(emu, placed.corners[i][1]),
                    geo_vdc(emu, placed.corners[i][2])};
    C_InsertObject3D(&geo_output(emu), corners, &object);
  } else {
    // The embedded END METAFILE takes a placement off: this one, which maps nothing.
    Placement none;
    none.maps = false;
    remember(emu, none);
  }
  bd::Context* front = emu.core.front;
  if (front == nullptr) return;
  CgiValue identity[16];
  xf_identity_matrix(*front, identity);
  constexpr std::uint16_t kComposed = 1;
  C_SetTranMatrix3D(front, identity, kComposed);
}

// Every INSERT OLE OBJECT goes on: the binding sends it only when it does not import the
// presentation itself, so a layer that kept it back would leave the object undrawn. Inside a
// segment or region the layer records, it goes on when the recording is drawn.
void emu_insert_ole_object(EmulationState& emu, const EmuElement& e) {
  const Bytes p{e.parameters()};
  constexpr std::size_t kRefsAt = 2 * kPoint2Bytes;
  if (!p.has(kRefsAt, kOleReferences)) return;
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  Point corners[2] = {{p.get<double>(0), p.get<double>(8), 0},
                      {p.get<double>(kPoint2Bytes), p.get<double>(kPoint2Bytes + 8), 0}};
  xf_transform_points(emu, corners, 2, XfPointKind::kPoint);
  const CgiPoint placed[2] = {geo_vdc_point(emu, corners[0]), geo_vdc_point(emu, corners[1])};
  CgiOleObject object{};
  CgiFileReference* refs[2] = {&object.object, &object.presentation};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::uint8_t* r = p.b.data() + kRefsAt + i * 268;
    CgiFileReference& out = *refs[i];
    out.name_length = bd::load<std::uint32_t>(r);
    std::memcpy(out.name, r + 4, CGI_INSERT_NAME_SIZE);
    out.name[CGI_INSERT_NAME_SIZE - 1] = 0;
    out.kind = bd::load<std::uint16_t>(r + 264);
    out.remove = r[266];
  }
  C_InsertOleObject(&geo_output(emu), placed, &object);
}

// A 264-byte text block: u32 length, then the text, at most 259 characters of it.
std::string link_text(element::RecordReader& r) {
  constexpr std::size_t kBlock = 264;
  r.align(4);
  const auto block = r.raw(kBlock);
  r.align(4);
  if (block.size() < 4) return {};
  const auto* text = reinterpret_cast<const char*>(block.data() + 4);
  return std::string(text, strnlen(text, block.size() - 5));
}

// Hyperlinks go on whatever is recorded or captured, their points untransformed.
void emu_hyperlink_def(EmulationState& emu, const EmuElement& e) {
  element::RecordReader r = e.reader();
  bd::Context& out = geo_output(emu);
  CgiLink link{};
  CgiLinkGeometry geometry{};
  CgiLinkAnchor anchor{};
  CgiLinkTarget target{};
  link.name = r.index();
  const std::string text = link_text(r);
  link.text = text.c_str();
  for (CgiPoint& corner : geometry.corners) {
    const element::Point at = r.point();
    corner = geo_vdc_point(emu, {at.x, at.y, 0});
  }
  const element::Rgb rgb = r.direct_colour();
  const std::uint8_t bytes[3] = {rgb.r, rgb.g, rgb.b};
  std::uint32_t colour[3];
  bd::rgb8_to_colour(out, bytes, colour);
  geometry.colour = {colour[0], colour[1], colour[2]};
  for (CgiValue& size : geometry.sizes) size = geo_vdc(emu, r.vdc());
  geometry.width = geo_vdc(emu, r.vdc());
  geometry.index = r.index();
  geometry.kind = r.word();
  for (CgiPoint& corner : anchor.corners) {
    const element::Point at = r.point();
    corner = geo_vdc_point(emu, {at.x, at.y, 0});
  }
  anchor.kind = r.word();
  const auto copy = [](const std::string& from, char(&to)[260]) {
    std::memcpy(to, from.data(), std::min(from.size(), sizeof to - 1));
  };
  copy(link_text(r), target.first);
  target.number = r.integer();
  copy(link_text(r), target.second);
  target.name = r.index();
  copy(link_text(r), target.third);
  if (r.short_read) return;
  C_HyperLinkDef(&out, &link, &geometry, &anchor, &target);
}

constexpr EmuRow kRows[] = {
    {kInsertObject, emu_insert_object},
    {kInsertOleObject, emu_insert_ole_object},
    {kInsertObject3D, emu_insert_object3d},
    {element::kHyperlinkDefinition, emu_hyperlink_def},
};

}  // namespace

std::span<const EmuRow> emu_rows_inserts() { return kRows; }

bool emu_embedded_picture_open(const EmulationState& emu) {
  const bd::Context* front = emu.core.front;
  constexpr std::uint8_t kBoth = kFlagEmbeddedOpen | kFlagEmbeddedSeen;
  return front != nullptr && (front->element_flags & kBoth) == kBoth;
}

}  // namespace metaink::emulation
