// Metafile descriptor elements. Those that name a precision also change the caller-side form
// in which the writers read every later value.
#include <cstring>

#include "binding/element_io.h"
#include "binding/layer.h"
#include "platform/export.h"

namespace metaink::binding {
namespace {

namespace p = metaink::platform;
namespace el = metaink::element;

// Sent counters of the metafile-descriptor class: 7 plus the element's id.
constexpr std::size_t md_slot(el::Code code) { return 7 + (code - 256); }
constexpr std::size_t kFontSelectionSlot = 7 + 16;
constexpr std::uint16_t kDefaultColourPrecision = 8;
constexpr std::uint32_t kNative = 0xFFFFFFFFu;
constexpr std::size_t kFontSelectionCapability = 39;

// The real form that REAL PRECISION's three values select.
std::uint16_t real_form_of(std::int32_t form, std::int32_t a, std::int32_t b) {
  if (form != 0) return a == 16 && b == 16 ? 2 : 3;
  return a == 9 && b == 23 ? 0 : 1;
}

// REAL PRECISION's widths read back as the writer saw them: 8 the low byte signed, 16 and up
// the low 16 bits.
std::int32_t width_at(std::uint16_t bits, std::int32_t v) {
  if (bits == 8) return static_cast<std::int8_t>(v & 0xFF);
  if (bits == 16 || bits == 24 || bits == 32) return static_cast<std::int16_t>(v & 0xFFFF);
  return 0;
}

void save_font_list(Context& c, std::uint32_t n, const char* const* names) {
  for (std::int32_t i = 0; i < c.saved_font_count; ++i) p::heap_free(c.saved_fonts[i]);
  p::heap_free(c.saved_fonts);
  c.saved_fonts = nullptr;
  c.saved_font_count = 0;
  if (n == 0) return;
  c.saved_fonts = static_cast<char**>(p::heap_alloc(n * sizeof(char*)));
  if (c.saved_fonts == nullptr) return;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::size_t size = std::strlen(names[i]) + 1;
    char* copy = static_cast<char*>(p::heap_alloc(size));
    if (copy == nullptr) break;
    std::memcpy(copy, names[i], size);
    c.saved_fonts[c.saved_font_count++] = copy;
  }
}

int model_bit(std::uint32_t model) {
  for (int bit = 0; bit < 8; ++bit)
    if (model == (1u << bit)) return bit;
  return -1;
}

std::size_t model_values(std::uint32_t model) {
  if (model == kModelCmyk) return 4;
  if (model == kModelGrey) return 1;
  return 3;
}

}  // namespace

// COLOUR PRECISION 8 goes ahead of the first colour value extent of a metafile.
void ensure_colour_precision(Context& c) {
  if (c.sent[md_slot(el::kColourPrecision)] != 0) return;
  send_counted(&c, md_slot(el::kColourPrecision), el::kColourPrecision,
               word(kDefaultColourPrecision));
  c.precision.colour = kDefaultColourPrecision;
}

std::uint16_t set_real_precision(Context* ctx, std::int32_t form, std::int32_t a, std::int32_t b,
                                 bool vdc) {
  const el::Code code = vdc ? el::kVdcRealPrecision : el::kRealPrecision;
  const std::size_t slot = vdc ? 35 + 2 : md_slot(el::kRealPrecision);
  const std::uint16_t status = send_counted(ctx, slot, code, integer(form), integer(a), integer(b));
  if (ctx == nullptr) return status;
  Precision& pr = ctx->precision;
  const std::int32_t wa = width_at(pr.integer, a), wb = width_at(pr.integer, b);
  const std::uint16_t chosen = real_form_of(width_at(pr.integer, form), wa, wb);
  if (vdc) {
    pr.vdc_real_exponent = static_cast<std::uint16_t>(wa);
    pr.vdc_real_fraction = static_cast<std::uint16_t>(wb);
    pr.vdc_real_form = chosen;
  } else {
    pr.real_exponent = static_cast<std::uint16_t>(wa);
    pr.real_fraction = static_cast<std::uint16_t>(wb);
    pr.real_form = chosen;
  }
  return status;
}

std::uint32_t effective_mode(const Context& c, std::size_t entry, std::uint32_t mode) {
  const std::uint32_t answer = capability(c, entry);
  return answer == kNative ? mode : answer;
}

std::uint16_t set_font_selection_mode(Context* ctx, std::uint16_t mode) {
  if (!usable(ctx)) return kErrorNoDriver;
  ctx->caller_font_mode = mode;
  ctx->effective_font_mode = effective_mode(*ctx, kFontSelectionCapability, mode);
  return send_counted(ctx, kFontSelectionSlot, el::kFontSelectionMode,
                      word(static_cast<std::uint16_t>(ctx->effective_font_mode)));
}

}  // namespace metaink::binding

using namespace metaink::binding;
namespace el = metaink::element;

METAINK_EXPORT uint16_t C_MFVersion(BindingContext* ctx, int32_t version) {
  return send_counted(ctx, md_slot(el::kMetafileVersion), el::kMetafileVersion, integer(version));
}

METAINK_EXPORT uint16_t C_MFDesc(BindingContext* ctx, const char* description) {
  return send_counted(ctx, md_slot(el::kMetafileDescription), el::kMetafileDescription,
                      text(description));
}

METAINK_EXPORT uint16_t CSetVDCType(BindingContext* ctx, uint16_t type) {
  if (!usable(ctx)) return kErrorNoDriver;
  ctx->precision.vdc_type = type;
  // The element describes the records: reals under the 32-bit protocol, integers under 16.
  const std::uint16_t sent = ctx->protocol == Protocol::k32 ? 1 : 0;
  return send_counted(ctx, md_slot(el::kVdcType), el::kVdcType, word(sent));
}

METAINK_EXPORT uint16_t CSetIntPrec(BindingContext* ctx, uint16_t bits) {
  if (!usable(ctx)) return kErrorNoDriver;
  ctx->precision.integer = bits;
  return send_counted(ctx, md_slot(el::kIntegerPrecision), el::kIntegerPrecision, word(bits));
}

METAINK_EXPORT uint16_t CSetRealPrec(BindingContext* ctx, int32_t form, int32_t width1,
                                     int32_t width2) {
  if (!usable(ctx)) return kErrorNoDriver;
  return set_real_precision(ctx, form, width1, width2, false);
}

METAINK_EXPORT uint16_t CSetIndPrec(BindingContext* ctx, uint16_t bits) {
  const std::uint16_t status =
      send_counted(ctx, md_slot(el::kIndexPrecision), el::kIndexPrecision, word(bits));
  if (usable(ctx)) ctx->precision.index = bits;
  return status;
}

METAINK_EXPORT uint16_t CSetColrPrec(BindingContext* ctx, uint16_t bits) {
  const std::uint16_t status =
      send_counted(ctx, md_slot(el::kColourPrecision), el::kColourPrecision, word(bits));
  if (usable(ctx)) ctx->precision.colour = bits;
  return status;
}

METAINK_EXPORT uint16_t CSetColrIndPrec(BindingContext* ctx, uint16_t bits) {
  const std::uint16_t status =
      send_counted(ctx, md_slot(el::kColourIndexPrecision), el::kColourIndexPrecision, word(bits));
  if (usable(ctx)) ctx->precision.colour_index = bits;
  return status;
}

METAINK_EXPORT uint16_t C_SetMaxColrInd(BindingContext* ctx, int32_t maximum) {
  return send_counted(ctx, md_slot(el::kMaximumColourIndex), el::kMaximumColourIndex,
                      colour_index(static_cast<std::uint32_t>(maximum)));
}

METAINK_EXPORT uint16_t CSetColrValueExtent(BindingContext* ctx, const CgiDirectColour* minimum,
                                            const CgiDirectColour* maximum) {
  if (!usable(ctx) || minimum == nullptr || maximum == nullptr) return kErrorNoDriver;
  ensure_colour_precision(*ctx);
  ctx->extent_minimum = *minimum;
  ctx->extent_maximum = *maximum;
  const CgiDirectColour pair[2] = {*minimum, *maximum};
  return send_counted(ctx, md_slot(el::kColourValueExtent), el::kColourValueExtent,
                      direct_colours(2, pair));
}

METAINK_EXPORT uint16_t C_MFElemList(BindingContext* ctx, int32_t n, const int32_t* pairs) {
  if (!usable(ctx)) return kErrorNoDriver;
  const std::int32_t count_n = list_count(*ctx, n);
  return send_counted(ctx, md_slot(el::kMetafileElementList), el::kMetafileElementList,
                      whole(count_n),
                      [count_n, pairs](Context& c) { c.slots.indexes(c, 2 * count_n, pairs); });
}

METAINK_EXPORT uint16_t C_BeginMFDefaultReplace(BindingContext* ctx) {
  return send_counted(ctx, md_slot(el::kMetafileDefaultsReplacement),
                      el::kMetafileDefaultsReplacement);
}

METAINK_EXPORT uint16_t C_EndMFDefaultReplace(BindingContext* ctx) {
  return send(ctx, el::kEndDefaultsReplacement);
}

METAINK_EXPORT uint16_t CSetFontList(BindingContext* ctx, int32_t n, const char* const* names) {
  if (!usable(ctx)) return kErrorNoDriver;
  const std::uint32_t count_n = caller_count(*ctx, n);
  const std::uint16_t status =
      send_counted(ctx, md_slot(el::kFontList), el::kFontList, [count_n, names](Context& c) {
        c.slots.strings(c, static_cast<std::int32_t>(count_n), names);
      });
  if (ctx->font_remap) save_font_list(*ctx, count_n, names);
  return status;
}

METAINK_EXPORT uint16_t CSetCharSetList(BindingContext* ctx, int32_t n,
                                        const CgiCharSetEntry* entries) {
  if (!usable(ctx)) return kErrorNoDriver;
  const std::uint32_t count_n = caller_count(*ctx, n);
  const std::uint16_t status = send_counted(ctx, md_slot(el::kCharacterSetList),
                                            el::kCharacterSetList, [count_n, entries](Context& c) {
                                              for (std::uint32_t i = 0; i < count_n; ++i) {
                                                c.slots.words(c, 1, &entries[i].type);
                                                c.slots.strings(c, 1, &entries[i].name);
                                              }
                                            });
  for (std::uint32_t i = 0; i < count_n && i < kCharSetTypes; ++i)
    ctx->charset_types[i] = entries[i].type;
  if (count_n >= 1) ctx->character_coding = entries[0].type;
  return status;
}

METAINK_EXPORT uint16_t CSetCharCodingAnn(BindingContext* ctx, uint16_t announcer) {
  return send_counted(ctx, md_slot(el::kCharacterCodingAnnouncer), el::kCharacterCodingAnnouncer,
                      word(announcer));
}

METAINK_EXPORT uint16_t CSetNamePrec(BindingContext* ctx, uint16_t bits) {
  if (!usable(ctx)) return kErrorNoDriver;
  ctx->precision.name = bits;
  return send(ctx, el::kNamePrecision, word(bits));
}

METAINK_EXPORT uint16_t CSetMaxVDCExtent(BindingContext* ctx, const CgiPoint* corners) {
  return send(ctx, el::kMaximumVdcExtent, points(2, corners));
}

METAINK_EXPORT uint16_t CSetSegPriExtent(BindingContext* ctx, int32_t minimum, int32_t maximum) {
  return send(ctx, el::kSegmentPriorityExtent, integer(minimum), integer(maximum));
}

METAINK_EXPORT uint16_t CSetColrModel(BindingContext* ctx, int32_t model) {
  return send(ctx, el::kColourModel, index(model));
}

METAINK_EXPORT uint16_t CSetColrCalibration(BindingContext* ctx, int32_t selection, CgiValue r1,
                                            CgiValue r2, CgiValue r3, const CgiValue* matrix1,
                                            const CgiValue* matrix2, int32_t n,
                                            const CgiValue* table1, const CgiValue* table2,
                                            const CgiValue* table3, int32_t m,
                                            const CgiDirectColour* colours,
                                            const CgiValue* values) {
  constexpr std::int32_t kMatrix = 9;
  const CgiValue r[3] = {r1, r2, r3};
  return send(
      ctx, el::kColourCalibration, index(selection), reals(3, r), reals(kMatrix, matrix1),
      reals(kMatrix, matrix2),
      [n, table1, table2, table3](Context& c) {
        const auto count_n =
            static_cast<std::int32_t>(std::min<std::uint32_t>(caller_count(c, n), 0xFFFF));
        put_whole(c, count_n);
        // The lookup tables have no settled encoding: their writer writes nothing.
        const std::int32_t size = 2 * count_n;
        c.slots.calibration_tables(c, size, table1);
        c.slots.calibration_tables(c, size, table3);
        c.slots.calibration_tables(c, size, table2);
      },
      [m, colours, values](Context& c) {
        const auto count_m =
            static_cast<std::int32_t>(std::min<std::uint32_t>(caller_count(c, m), 0x2AAAAAAA));
        put_whole(c, count_m);
        c.slots.direct_colours(c, count_m, colours);
        c.slots.reals(c, 3 * count_m, values);
      });
}

METAINK_EXPORT uint16_t CSetSymbolLibList(BindingContext* ctx, int32_t n,
                                          const char* const* names) {
  return send(ctx, el::kSymbolLibraryList, [n, names](Context& c) {
    c.slots.strings(c, static_cast<std::int32_t>(caller_count(c, n)), names);
  });
}

METAINK_EXPORT uint16_t CSetFontSelMode(BindingContext* ctx, uint16_t mode) {
  return set_font_selection_mode(ctx, mode);
}

METAINK_EXPORT uint16_t C_SetColrValueDescExtent(BindingContext* ctx, const CgiColour* minimum,
                                                 const CgiColour* maximum) {
  if (!usable(ctx) || minimum == nullptr || maximum == nullptr) return kErrorNoDriver;
  ensure_colour_precision(*ctx);
  const int bit = model_bit(minimum->first);
  if (bit >= 0) {
    const std::size_t values = model_values(minimum->first);
    for (std::size_t i = 0; i < values; ++i) {
      ctx->description_extents.minimum[bit][i] = minimum->channel[i];
      ctx->description_extents.maximum[bit][i] = maximum->channel[i];
    }
  }
  const CgiColour pair[2] = {*minimum, *maximum};
  return send(ctx, el::kColourValueDescriptionExtent,
              [pair](Context& c) { c.slots.colour_descriptions(c, 2, pair); });
}

METAINK_EXPORT uint16_t CInqFontMetrics(BindingContext* ctx, CgiValue* metrics) {
  constexpr std::int32_t kMetrics = 11;
  if (!usable(ctx)) return kErrorNoDriver;
  Context& c = *ctx;
  send(ctx, el::kFontMetrics);
  c.slots.begin_reply(c, el::kFontMetrics);
  c.slots.get_vdcs(c, kMetrics, metrics);
  return c.slots.end_reply(c);
}
