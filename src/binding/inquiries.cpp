// Capability, support and reply inquiries. The table inquiries answer from the capability
// table that the driver filled at open and send nothing; the reply inquiries send their
// element and read the driver's answer back.
#include <cstring>

#include "binding/element_io.h"
#include "platform/export.h"

using namespace metaink::binding;
namespace el = metaink::element;

namespace {

// One row pairs a caller's code with the index of the capability entry that answers it.
struct CodeEntry {
  std::int16_t code;
  std::uint16_t entry;
};
// The table is searched from the front and the first match wins, so the rows need no order. Two
// codes may share an entry, as 254 and 1272 share entry 5.
constexpr CodeEntry kFunctionSupport[] = {
    {17, 44},   {254, 5},   {514, 38},  {1025, 1},  {1026, 2},  {1027, 3},  {1028, 4},
    {1034, 37}, {1035, 9},  {1036, 10}, {1037, 11}, {1038, 12}, {1039, 13}, {1040, 14},
    {1041, 15}, {1042, 16}, {1043, 17}, {1044, 18}, {1051, 24}, {1272, 5},  {1273, 34},
    {1274, 33}, {1275, 32}, {1276, 29}, {1277, 28}, {1278, 27}, {1279, 23}, {1634, 40},
};
constexpr CodeEntry kForeignData[] = {{223, 60}, {224, 61}, {226, 62}};

// Sends the inquiry and reads n points back, so `out` must have room for n. The three reply slots
// belong together and run in this order: begin_reply names the element just sent, get_points takes
// the values, end_reply finishes. The status returned is the one from end_reply.
template <typename... Fields>
uint16_t inquire(BindingContext* ctx, el::Code code, std::int32_t n, CgiPoint* out,
                 const Fields&... fields) {
  if (!usable(ctx)) return kErrorNoDriver;
  Context& c = *ctx;
  send(ctx, code, fields...);
  c.slots.begin_reply(c, code);
  c.slots.get_points(c, n, out);
  return c.slots.end_reply(c);
}

}  // namespace

// A listed code is translated, and any other code is taken as a table index itself: 17 reads entry
// 44, while 40, which is not listed, reads entry 40. Codes below 0 or past the table leave the
// result 0. The result keeps only the low 16 bits, so 0xE000003E is returned as 0x003E.
METAINK_EXPORT void C_InqFunctionSupport(BindingContext* ctx, int16_t code, int32_t unused,
                                         uint16_t* result) {
  (void)unused;
  if (result == nullptr) return;
  *result = 0;
  if (ctx == nullptr) return;
  for (const CodeEntry& e : kFunctionSupport) {
    if (e.code == code) {
      *result = static_cast<std::uint16_t>(capability(*ctx, e.entry));
      return;
    }
  }
  if (code >= 0 && code < DRIVER_CAPABILITY_COUNT)
    *result = static_cast<std::uint16_t>(capability(*ctx, code));
}

// Reads an entry by its plain index and keeps all 32 bits, which the 16-bit results of the
// neighbouring inquiries cut off.
METAINK_EXPORT void C_InqSupport(BindingContext* ctx, uint16_t entry, uint32_t* result) {
  if (result == nullptr) return;
  *result = ctx != nullptr && entry < DRIVER_CAPABILITY_COUNT ? capability(*ctx, entry) : 0;
}

// Unlike the function inquiry, an unlisted selector is not tried as an index and gives 0.
METAINK_EXPORT void C_InqForeignDataMode(BindingContext* ctx, int16_t selector, uint16_t* result) {
  if (result == nullptr) return;
  *result = 0;
  if (ctx == nullptr) return;
  for (const CodeEntry& e : kForeignData)
    if (e.code == selector) *result = static_cast<std::uint16_t>(capability(*ctx, e.entry));
}

METAINK_EXPORT uint16_t C_InqCurPosition(BindingContext* ctx, CgiPoint* result) {
  return inquire(ctx, el::kCurrentPositionInquiry, 1, result);
}

METAINK_EXPORT uint16_t C_InqInsObjExtent(BindingContext* ctx, CgiPoint* result) {
  return inquire(ctx, el::kInsertedObjectExtent, 2, result);
}

// `result` must have room for five points.
METAINK_EXPORT uint16_t CInqTextExtent(BindingContext* ctx, const CgiPoint* corners, CgiValue real1,
                                       CgiValue real2, CgiValue height, const CgiValue* vectors,
                                       uint16_t path, const uint16_t* alignment,
                                       const CgiFont* text_font, uint16_t kind,
                                       const CgiPoint* position, const char* string,
                                       CgiPoint* result) {
  constexpr std::int32_t kExtentPoints = 5;
  return inquire(ctx, el::kTextExtent, kExtentPoints, result, points(2, corners), real(real1),
                 real(real2), vdc(height), vdcs(4, vectors), word(path), words(2, alignment),
                 font(text_font), word(kind), points(1, position), text(string));
}
