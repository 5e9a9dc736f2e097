// Embedded PostScript and layers, passed on in WMF escape records; EMF output gets none of them.
//
// A PostScript printer that receives the escapes runs the prologue, learns the device box from
// the rectangle drawn between the two "ignore" escapes (through the procedures B and CB that
// the prologue defines, F and S drawing nothing), maps the data's bounding box onto it and runs
// the data; every other player skips the escapes and sees the grey placeholder.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "driver/handlers.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

constexpr std::int32_t kEscapeComment = 15;
constexpr std::int32_t kEscapePostScriptData = 37;
constexpr std::int32_t kEscapePostScriptIgnore = 38;
constexpr std::uint16_t kIgnoreOff = 0;
constexpr std::uint16_t kIgnoreOn = 1;

constexpr std::int32_t kRop2NoOperation = 11;

// The most PostScript bytes that one escape carries after its count.
constexpr std::size_t kPostScriptChunk = 32765;
// The most layer-name bytes that one comment carries after its head.
constexpr std::size_t kLayerHeadBytes = 16;
constexpr std::size_t kEscapeDataLimit = 65535;

// BEGIN DATA: two corners and the data type; DATA: length and bytes; layers: id, length, name.
constexpr std::size_t kDataTypeAt = kParameters + 2 * element::kPoint32;
constexpr std::size_t kDataLengthAt = kParameters;
constexpr std::size_t kDataBytesAt = kParameters + 4;
constexpr std::size_t kLayerIdAt = kParameters;
constexpr std::size_t kLayerLengthAt = kParameters + 4;
constexpr std::size_t kLayerNameAt = kParameters + 8;

constexpr char kBeginLayer[] = "Begin Layer";  // written with its zero byte
constexpr char kEndLayer[] = "End Layer";
constexpr char kLayerVisibility[] = "Layer Visibility";

// Saves the state, makes the data's showpage harmless and defines the procedures that catch the
// device box and the clip box; ends with the data's bounding box.
constexpr const char* kPrologueLines[] = {
    "/pp_save save def",
    "/showpage {} def",
    "40 dict begin",
    "\t/pp_clip false def",
    "\t/pp_box false def",
    "\t/F { newpath } def",
    "\t/S { newpath } def",
    "\t/B { /pp_dy2 exch def /pp_dx2 exch def /pp_dy1 exch def /pp_dx1 exch def",
    "\t\t/pp_box true def newpath } def",
    "\t/CB { /pp_cy2 exch def /pp_cx2 exch def /pp_cy1 exch def /pp_cx1 exch def",
    "\t\t/pp_clip true def } def",
};

// Clips to the clip box, maps the bounding box onto the device box, closes the dictionary.
constexpr const char* kMappingLines[] = {
    "\tpp_clip {",
    "\t\tnewpath pp_cx1 pp_cy1 moveto pp_cx2 pp_cy1 lineto",
    "\t\tpp_cx2 pp_cy2 lineto pp_cx1 pp_cy2 lineto closepath clip newpath",
    "\t} if",
    "\tpp_box {",
    "\t\tpp_dx1 pp_dy1 translate",
    "\t\tpp_dx2 pp_dx1 sub pp_bx2 pp_bx1 sub div",
    "\t\tpp_dy2 pp_dy1 sub pp_by2 pp_by1 sub div scale",
    "\t\tpp_bx1 neg pp_by1 neg translate",
    "\t} if",
    "end",
};

constexpr const char* kEpilogue = "\tpp_save restore\r";

bool wmf_output(Driver& d) {
  MetafileOutput* out = d.context.output.get();
  return out != nullptr && writable(out) != nullptr && out->format == MetafileFormat::kWmf;
}

void put_u16(std::vector<std::uint8_t>& data, std::uint16_t value) {
  data.push_back(static_cast<std::uint8_t>(value));
  data.push_back(static_cast<std::uint8_t>(value >> 8));
}

void write_postscript(Driver& d, std::span<const std::uint8_t> text) {
  do {
    const std::size_t n = std::min(text.size(), kPostScriptChunk);
    std::vector<std::uint8_t> data;
    data.reserve(2 + n);
    put_u16(data, static_cast<std::uint16_t>(n));
    data.insert(data.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    mf_escape(d.context.output.get(), kEscapePostScriptData, data);
    text = text.subspan(n);
  } while (!text.empty());
}

void write_postscript(Driver& d, const std::string& text) {
  write_postscript(d, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

template <std::size_t N>
std::string lines(const char* const (&parts)[N]) {
  std::string text;
  for (const char* line : parts) text.append(line).push_back('\r');
  return text;
}

void write_comment(Driver& d, const std::vector<std::uint8_t>& data) {
  if (!wmf_output(d)) return;
  mf_escape(d.context.output.get(), kEscapeComment, data);
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::int32_t rounded(double v) { return saturate<std::int32_t>(v + 0.5); }

}  // namespace

std::string postscript_prologue(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                std::int32_t y2) {
  return lines(kPrologueLines) + "\t/pp_bx1 " + std::to_string(x1) + " def /pp_by1 " +
         std::to_string(y1) + " def /pp_bx2 " + std::to_string(x2) + " def /pp_by2 " +
         std::to_string(y2) + " def\r";
}

void write_postscript_ignore(Driver& d, bool ignore) {
  if (!d.state.pass_through.eps_mode || !wmf_output(d)) return;
  std::vector<std::uint8_t> data;
  put_u16(data, ignore ? kIgnoreOn : kIgnoreOff);
  mf_escape(d.context.output.get(), kEscapePostScriptIgnore, data);
}

void dd_eps_mode(Driver& d, const Element& e) {
  d.state.pass_through.eps_mode = true;
  d.state.pass_through.no_placeholder = field_at<std::uint16_t>(e, kParameters) != 0;
}

void dd_begin_data(Driver& d, const Element& e) {
  PassThroughState& ps = d.state.pass_through;
  if (field_at<std::int32_t>(e, kDataTypeAt) != kDataTypeEps) return;
  ps.data_type = kDataTypeEps;
  if (!ps.eps_mode || !wmf_output(d)) return;
  MetafileOutput* out = d.context.output.get();
  const Point first{field_at<double>(e, kParameters), field_at<double>(e, kParameters + 8), 0};
  const Point second{field_at<double>(e, kParameters + element::kPoint32),
                     field_at<double>(e, kParameters + element::kPoint32 + 8), 0};
  if (!ps.no_placeholder) {
    Point corners[2] = {first, second};
    d.state.transform.slots.forward(d.state.transform.current, std::span(corners));
    // The grey brush only for the placeholder: the next fill selects its own brush again.
    select_stock_brush(d, kStockGrayBrush);
    mf_rectangle(out, {rounded(corners[0].x), rounded(corners[0].y), rounded(corners[1].x),
                       rounded(corners[1].y)});
  }
  write_postscript(
      d, postscript_prologue(saturate<std::int32_t>(first.x), saturate<std::int32_t>(first.y),
                             saturate<std::int32_t>(second.x), saturate<std::int32_t>(second.y)));
  write_postscript_ignore(d, false);
  const Corners& window = d.state.picture.device_window;
  const double m = d.state.picture.margin;
  mf_set_rop2(out, kRop2NoOperation);
  mf_rectangle(out, {rounded(std::min(window.first.x, window.second.x) - m),
                     rounded(std::min(window.first.y, window.second.y) - m),
                     rounded(std::max(window.first.x, window.second.x) + m),
                     rounded(std::max(window.first.y, window.second.y) + m)});
  // Back to the picture's own draw mode, which its later shapes are drawn in.
  dd_apply_draw_mode(d, current_level(d.context.levels).draw_mode);
  write_postscript_ignore(d, true);
  write_postscript(d, lines(kMappingLines));
}

void dd_data(Driver& d, const Element& e) {
  const PassThroughState& ps = d.state.pass_through;
  if (!ps.eps_mode || ps.data_type != kDataTypeEps || !wmf_output(d)) return;
  const auto stated = field_at<std::uint32_t>(e, kDataLengthAt);
  const std::size_t held = e.record.size() > kDataBytesAt ? e.record.size() - kDataBytesAt : 0;
  const std::size_t n = std::min<std::size_t>(stated, held);
  if (n == 0) return;
  write_postscript(d, e.record.subspan(kDataBytesAt, n));
}

void dd_end_data(Driver& d, const Element&) {
  PassThroughState& ps = d.state.pass_through;
  if (!ps.eps_mode || ps.data_type != kDataTypeEps) return;
  if (wmf_output(d)) write_postscript(d, std::string(kEpilogue));
  ps.data_type = kNoDataType;
}

void dd_begin_layer(Driver& d, const Element& e) {
  const auto id = static_cast<std::uint16_t>(field_at<std::uint32_t>(e, kLayerIdAt));
  const auto stated = field_at<std::int32_t>(e, kLayerLengthAt);
  const std::size_t held = e.record.size() > kLayerNameAt ? e.record.size() - kLayerNameAt : 0;
  const std::size_t n = std::min(
      {static_cast<std::size_t>(std::max(stated, 0)), held, kEscapeDataLimit - kLayerHeadBytes});
  std::vector<std::uint8_t> data(sizeof kBeginLayer, 0);
  std::memcpy(data.data(), kBeginLayer, sizeof kBeginLayer);
  put_u16(data, id);
  put_u16(data, static_cast<std::uint16_t>(n));
  data.insert(data.end(), e.record.begin() + static_cast<std::ptrdiff_t>(kLayerNameAt),
              e.record.begin() + static_cast<std::ptrdiff_t>(kLayerNameAt + n));
  write_comment(d, data);
}

void dd_end_layer(Driver& d, const Element&) { write_comment(d, bytes_of(kEndLayer)); }

void dd_layer_visibility(Driver& d, const Element& e) {
  std::vector<std::uint8_t> data = bytes_of(kLayerVisibility);
  put_u16(data, static_cast<std::uint16_t>(field_at<std::uint32_t>(e, kParameters)));
  put_u16(data, field_at<std::uint16_t>(e, kParameters + 4));
  write_comment(d, data);
}

}  // namespace metaink::driver
