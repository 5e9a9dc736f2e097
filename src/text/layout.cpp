// Block-text layout.
#include "text/layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>

#include "base/numeric.h"
#include "binding/convert.h"
#include "emulation/extent.h"
#include "emulation/geometry/transform.h"
#include "emulation/state.h"
#include "metaink/binding.h"
#include "text/attributes.h"
#include "text/fonts.h"
#include "text/state.h"
#include "text/text.h"

namespace metaink::emulation {
namespace {

constexpr char kTab = '\t', kLineFeed = '\n', kVerticalTab = '\v', kFormFeed = '\f',
               kCarriageReturn = '\r', kSpace = ' ';
constexpr std::size_t kNumberBytes = 79;
constexpr std::int32_t kJustify = 3, kJustifyAll = 4;  // line horizontal alignments
constexpr double kFitTolerance = 1e-9;         // VDC: a word that ends at the line's end still fits
constexpr std::uint16_t kWrapNever = 2;        // the current word wrap: lines end only at breaks
constexpr std::uint16_t kRegionWrapNever = 1;  // the same, given for the first region
// Repeats of one tab's leader: more than the widest page holds at any readable size. A region
// that a filter makes far wider than its picture would otherwise fill one text with millions of
// characters; beyond this the leader stops short of the tab.
constexpr std::size_t kMaxLeaderRepeats = 2048;
constexpr std::uint16_t kWrapOverflow = 3;  // words are never broken between characters
constexpr std::uint16_t kAlignNormal = 0, kAlignLeft = 1, kAlignCentre = 2, kAlignRight = 3,
                        kAlignTop = 1, kAlignCap = 2, kAlignBase = 4, kAlignBottom = 5,
                        kAlignContinuous = 6;

bool is_break(std::uint32_t c) {
  return c == kTab || c == kLineFeed || c == kVerticalTab || c == kFormFeed ||
         c == kCarriageReturn || c == kSpace;
}
bool is_control(std::uint32_t c) { return is_break(c) && c != kSpace; }

// Characters of a run's text, whole: a 16-bit unit, or a lead byte with its trail. A break code
// is never the trail of a double byte, so in 8-bit text it is one byte wherever it stands.
constexpr std::uint32_t kNoBreak = 0x10000;  // a code that is no break

std::uint32_t code_at(std::string_view t, std::size_t at, std::size_t n, std::uint32_t charset) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(t[i]));
  };
  if (charset == text::kCharsetPdfCid) return kNoBreak;  // identifiers, not characters
  if ((charset & text::kCharsetWide) != 0) return n == 2 ? byte(at) | byte(at + 1) << 8 : kNoBreak;
  return n == 1 ? byte(at) : kNoBreak;
}

// The byte length of the character that ends `t`.
std::size_t last_length(std::string_view t, std::uint32_t charset) {
  if (t.empty()) return 0;
  return (charset & text::kCharsetWide) != 0 && t.size() >= 2 ? 2 : 1;
}

std::uint32_t last_code(std::string_view t, std::uint32_t charset) {
  const std::size_t n = last_length(t, charset);
  return n == 0 ? kNoBreak : code_at(t, t.size() - n, n, charset);
}

// `t` without its last character.
std::string_view but_last(std::string_view t, std::uint32_t charset) {
  return t.substr(0, t.size() - last_length(t, charset));
}

// Where the first character `code` stands in `t`, or npos.
std::size_t find_code(std::string_view t, std::uint32_t code, std::uint32_t charset) {
  for (std::size_t at = 0; at < t.size();) {
    const std::size_t n = std::max<std::size_t>(1, txt_char_length(t.substr(at), charset));
    if (code_at(t, at, n, charset) == code) return at;
    at += n;
  }
  return std::string_view::npos;
}

}  // namespace

std::string txt_font_name_for_parsing(const FontRecord& f) {
  const std::size_t n =
      f.length >= 1 && f.length <= sizeof f.name ? f.length : strnlen(f.name, sizeof f.name);
  std::string name(f.name, n);
  if (name.find('\0') == std::string::npos) return name;
  std::string narrow;
  for (std::size_t i = 0; i + 1 < name.size(); i += 2) {
    if (name[i] == 0 && name[i + 1] == 0) break;
    narrow.push_back(name[i + 1] == 0 ? name[i] : '?');
  }
  return narrow;
}

namespace {

TextLook look_of(const RunAttributes& a) {
  return {a.height, a.expansion, a.spacing, a.extended.script_mode, a.charset};
}

// A word: a run's text up to and including its first space or control byte, or a tab's leader.
// It views the run's text (or the leader's), so that breaking a long word copies nothing.
struct Piece {
  std::size_t run = 0;  // the run whose attributes it has
  std::string_view text;
  double u = 0;  // along the line, from the line start
  double width = 0;
  bool starts = false;  // drawn at a position of its own (line start, after a tab)
};

struct Line {
  std::size_t first = 0, end = 0;  // pieces
  std::size_t paragraph = 0, region = 0;
  double width = 0, height = 0;
  double v = 0;  // below the top of the region's text area
  bool first_of_paragraph = false;
  bool last_of_paragraph = false;
  // The bullet in front of the line, if any.
  std::string bullet;
  const BulletDef* bullet_def = nullptr;
  double bullet_u = 0;
  double bullet_width = 0;  // of a bullet's characters or number
};

// Text paths: along x (right, left) or along y (up, down).
constexpr std::uint16_t kPathRight = 0, kPathLeft = 1, kPathUp = 2, kPathDown = 3;

std::uint16_t path_of(const RegionParameters& r) {
  return r.path <= kPathDown ? r.path : kPathRight;
}
bool vertical(const RegionParameters& r) { return path_of(r) >= kPathUp; }

// The length along text that goes up or down its path: the driver stacks the characters a cap
// advance of the face apart.
double stacked_length(std::string_view text, const RunAttributes& a) {
  double length = 0;
  for (std::size_t at = 0; at < text.size();) {
    at += std::max<std::size_t>(1, txt_char_length(text.substr(at), a.charset));
    length += a.height * kCapOfEm;
  }
  return length;
}

struct Measurer {
  EmulationState& emu;
  std::vector<text::FontAttributes> fonts;  // by run
  const std::vector<BlockTextRun>& runs;
  bool vertical = false;  // the text goes up or down: widths are stacked character heights

  Measurer(EmulationState& e, const std::vector<BlockTextRun>& r) : emu(e), runs(r) {
    for (const BlockTextRun& run : r)
      fonts.push_back(text::font_parse_name(txt_font_name_for_parsing(run.look.font)));
  }
  TextSize size(std::size_t run, std::string_view text) {
    TextSize s = txt_measure_run(emu, fonts[run], look_of(runs[run].look), text);
    if (vertical) s.width = stacked_length(text, runs[run].look);
    return s;
  }
  // The longest head of `text` that ends by `limit` from `start`, measured no further.
  TextFit fit(std::size_t run, std::string_view text, double start, double limit) {
    if (!vertical)
      return txt_measure_fit(emu, fonts[run], look_of(runs[run].look), text, start, limit);
    const RunAttributes& a = runs[run].look;
    TextFit f{0, txt_measure_run(emu, fonts[run], look_of(a), {}), false};
    for (std::size_t n = 0; f.bytes < text.size(); f.bytes += n) {
      n = std::max<std::size_t>(1, txt_char_length(text.substr(f.bytes), a.charset));
      const double next = f.size.width + a.height * kCapOfEm;
      if (start + next > limit) break;
      f.size.width = next;
    }
    f.whole = f.bytes >= text.size();
    return f;
  }
};

// The first tab stop beyond `u`, or null.
const TabStop* next_tab(const ParagraphAttributes& p, double u) {
  const TabStop* best = nullptr;
  for (const TabStop& t : txt_marks(p).tabs)
    if (t.position > u && (best == nullptr || t.position < best->position)) best = &t;
  return best;
}

bool same_font(const FontRecord& a, const FontRecord& b) {
  return a.length == b.length && std::memcmp(a.name, b.name, sizeof a.name) == 0;
}

}  // namespace

void txt_block_put_run_attrs(EmulationState& emu, const RunAttributes& a) {
  TextArea& t = emu.attributes.text;
  // The run's bytes are in the set that the text slot converted them into when it was
  // collected; the driver is told so, and nothing converts them again.
  if (a.charset != 0 && emu.text.conversions[text::kTextSlot].source != a.charset)
    emu_apply_character_set(emu, a.charset, text::kTextSlot);
  if (!same_font(bundle_entry(t.entries, t.font_selector).font, a.font))
    emu_apply_text_font_name(emu, a.font, 0);
  if (bundle_entry(t.entries, t.expansion_selector).expansion != a.expansion)
    emu_apply_char_expan_factor(emu, a.expansion);
  if (bundle_entry(t.entries, t.spacing_selector).spacing != a.spacing)
    emu_apply_char_space(emu, a.spacing);
  if (bundle_entry(t.entries, t.colour_selector).colour.bytes != a.colour.bytes)
    emu_apply_text_colr(emu, a.colour);
  if (t.current.height != a.height_transformed)
    emu_apply_char_ht_transformed(emu, a.height_transformed);
  const TextExtended& x = t.extended;
  const TextExtended& want = a.extended;
  if (x.underline_mode != want.underline_mode ||
      x.underline_colour.bytes != want.underline_colour.bytes)
    emu_apply_underline_mode(emu, want.underline_mode, want.underline_colour);
  if (x.script_mode != want.script_mode) emu_apply_script_mode(emu, want.script_mode);
  if (x.shadow_on != want.shadow_on || x.shadow_colour.bytes != want.shadow_colour.bytes ||
      x.shadow_offset.x != want.shadow_offset.x || x.shadow_offset.y != want.shadow_offset.y) {
    const double offsets[2] = {want.shadow_offset.x, want.shadow_offset.y};
    emu_apply_shadow_mode(emu, want.shadow_on, want.shadow_colour, offsets);
  }
  if (x.char_mode != want.char_mode || x.char_mode_flag != want.char_mode_flag ||
      x.char_mode_colour.bytes != want.char_mode_colour.bytes)
    emu_apply_char_mode(emu, want.char_mode, want.char_mode_flag, want.char_mode_colour);
}

void txt_block_number_lists(std::vector<ParagraphAttributes>& paragraphs) {
  std::array<std::int32_t, kBulletLevels> counters;
  counters.fill(-1);
  std::int32_t current = 0;
  for (ParagraphAttributes& p : paragraphs) {
    const std::int32_t level = p.bullet_level;
    if (level < 0) {
      counters.fill(-1);
      current = 0;
    } else if (level == current) {
      ++counters[static_cast<std::size_t>(level)];
    } else if (level < current) {
      for (std::size_t l = static_cast<std::size_t>(level) + 1; l < kBulletLevels; ++l)
        counters[l] = -1;
      ++counters[static_cast<std::size_t>(level)];
      current = level;
    } else {
      for (std::int32_t l = current + 1; l <= level; ++l) ++counters[static_cast<std::size_t>(l)];
      current = level;
    }
    p.counters = counters;
  }
}

std::string txt_block_format_number(const BulletDef& bullet, std::int32_t n) {
  static constexpr const char* kRoman[] = {"I",    "II",  "III",  "IV",    "V",   "VI",   "VII",
                                           "VIII", "IX",  "X",    "XI",    "XII", "XIII", "XIV",
                                           "XV",   "XVI", "XVII", "XVIII", "XIX", "XX"};
  std::string body;
  switch (bullet.style) {
    case 0:
    case 1:
      body = std::to_string(n);
      break;
    case 2:
      body.push_back(static_cast<char>('a' + static_cast<std::uint8_t>(n)));
      break;
    case 3:
      body.push_back(static_cast<char>('A' + static_cast<std::uint8_t>(n)));
      break;
    case 4:
    case 5:
      if (n >= 1 && n <= 20) {
        body = kRoman[n - 1];
        if (bullet.style == 5)
          for (char& c : body) c = static_cast<char>(c - 'A' + 'a');
      } else {
        body = " ";
      }
      break;
    default:
      return {};
  }
  std::string out;
  if (bullet.prefix != 0) out.push_back(static_cast<char>(bullet.prefix));
  out += body;
  if (bullet.suffix != 0) out.push_back(static_cast<char>(bullet.suffix));
  return out;
}

std::string txt_block_number_string(const ParagraphAttributes& p, std::int32_t level) {
  if (level < 0 || level >= static_cast<std::int32_t>(kBulletLevels)) return {};
  const BulletDef& b = txt_marks(p).bullets[static_cast<std::size_t>(level)];
  if (b.kind != kBulletNumber) return {};
  const std::int64_t counter = p.counters[static_cast<std::size_t>(level)];
  const std::int64_t step = b.count_down ? -std::int64_t{b.increment} : b.increment;
  const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(b.start + counter * step));
  std::string out = txt_block_format_number(b, n);
  if (b.single_level == 0 && level >= 1) out = txt_block_number_string(p, level - 1) + out;
  if (out.size() > kNumberBytes) out.resize(kNumberBytes);
  return out;
}

void txt_block_layout(EmulationState& emu) {
  BlockTextState& b = emu.text.block;
  if (b.runs.empty()) return;
  if (b.regions.empty()) b.regions.push_back(b.region);  // without a region, the current one
  if (b.paragraphs.empty()) b.paragraphs.push_back(b.paragraph);
  txt_block_number_lists(b.paragraphs);
  Measurer m(emu, b.runs);

  // Words, in one pass over each run.
  std::deque<std::string> leaders;  // the text of the tabs' leaders, which pieces view
  std::vector<Piece> pieces;        // the words, last first: the next is taken from the back
  for (std::size_t r = 0; r < b.runs.size(); ++r) {
    const std::string& t = b.runs[r].text;
    const std::uint32_t charset = b.runs[r].look.charset;
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size();) {
      const std::size_t n =
          std::max<std::size_t>(1, txt_char_length(std::string_view(t).substr(i), charset));
      i += n;
      if (!is_break(code_at(t, i - n, n, charset))) continue;
      pieces.push_back({r, std::string_view(t).substr(start, i - start)});
      start = i;
    }
    if (start < t.size()) pieces.push_back({r, std::string_view(t).substr(start)});
  }
  std::reverse(pieces.begin(), pieces.end());

  const RegionParameters& first_region = b.regions.front();
  const bool wraps = b.region.word_wrap != kWrapNever && first_region.word_wrap != kRegionWrapNever;
  std::vector<Line> lines;
  std::vector<Piece> placed;
  std::size_t para = 0, region = 0;
  bool paragraph_start = true, after_tab = false;
  double pen = 0, limit = 0;
  Line line;

  // The room of a region along the text, and across it for the lines, within its margins.
  const auto region_width = [&](const RegionParameters& r) {
    return vertical(r) ? std::fabs(r.corners[0][1] - r.corners[1][1]) - r.margins[kMarginTop] -
                             r.margins[kMarginBottom]
                       : std::fabs(r.corners[0][0] - r.corners[1][0]) - r.margins[kMarginLeft] -
                             r.margins[kMarginRight];
  };
  const auto region_height = [&](const RegionParameters& r) {
    return vertical(r) ? std::fabs(r.corners[0][0] - r.corners[1][0]) - r.margins[kMarginLeft] -
                             r.margins[kMarginRight]
                       : std::fabs(r.corners[0][1] - r.corners[1][1]) - r.margins[kMarginTop] -
                             r.margins[kMarginBottom];
  };
  const auto open_line = [&] {
    line = Line{};
    line.first = placed.size();
    line.paragraph = para;
    line.region = region;
    line.first_of_paragraph = paragraph_start;
    ParagraphAttributes& p = b.paragraphs[para];
    m.vertical = vertical(b.regions[region]);
    limit = region_width(b.regions[region]) - p.right_indent;
    pen = paragraph_start ? p.first_indent : p.left_indent;
    if (paragraph_start && p.bullet_level >= 0) {
      const BulletDef& d = txt_marks(p).bullets[static_cast<std::size_t>(p.bullet_level)];
      const std::string text =
          d.kind == kBulletNumber ? txt_block_number_string(p, p.bullet_level) : d.characters;
      double width = 0;
      if (d.kind == kBulletCharacters || d.kind == kBulletNumber) {
        const text::FontAttributes font = text::font_parse_name(txt_font_name_for_parsing(d.font));
        RunAttributes look = b.runs.front().look;
        look.height = d.height;
        look.charset = txt_marks(p).bullet_charsets[static_cast<std::size_t>(p.bullet_level)];
        const TextSize s = txt_measure_run(emu, font, look_of(look), text);
        width = m.vertical ? stacked_length(text, look) : s.width;
        line.height = s.height;
        line.bullet = text;
        line.bullet_def = &d;
        line.bullet_u = d.indent;
        line.bullet_width = width;
      } else if (d.kind == kBulletMarker) {
        width = std::min(d.indent, d.size);
        line.height = d.size;
        line.bullet_def = &d;
        line.bullet_u = d.indent;
      }
      if (width > std::fabs(p.first_indent - d.indent)) p.first_indent = d.indent + width;
      pen = p.first_indent;
    }
    paragraph_start = false;
  };
  const auto close_line = [&](bool last_of_paragraph) {
    line.end = placed.size();
    line.last_of_paragraph = last_of_paragraph;
    // A paragraph with no text (the one after a final line feed) draws no bullet.
    if (line.end == line.first) {
      line.bullet.clear();
      line.bullet_def = nullptr;
    }
    lines.push_back(line);
  };

  open_line();
  while (!pieces.empty()) {
    Piece piece = pieces.back();
    pieces.pop_back();
    const std::uint32_t charset = b.runs[piece.run].look.charset;
    const std::uint32_t last = last_code(piece.text, charset);
    const std::string_view core =
        is_break(last) ? but_last(piece.text, charset) : std::string_view(piece.text);
    double width = 0;
    bool fresh = line.first == placed.size();
    bool tabbed = false;
    if (after_tab) {
      after_tab = false;
      const TabStop* tab = next_tab(b.paragraphs[para], pen);
      if (tab != nullptr && tab->kind != kTabLeft) {
        // Right, centre and decimal tabs place the whole text up to the next control byte.
        width = 0;
        for (std::size_t k = pieces.size() + 1; k-- > 0;) {
          const Piece& next = k == pieces.size() ? piece : pieces[k];
          const std::string_view t = next.text;
          const std::uint32_t set = b.runs[next.run].look.charset;
          const bool ends = is_control(last_code(t, set));
          std::string_view part = ends ? but_last(t, set) : std::string_view(t);
          const std::size_t point = tab->kind == kTabDecimal && tab->decimal != 0
                                        ? find_code(part, tab->decimal, set)
                                        : std::string_view::npos;
          const bool decimal = point != std::string_view::npos;
          if (decimal) part = part.substr(0, point);
          width += m.size(next.run, part).width;
          if (ends || decimal) break;
        }
      }
      double at = pen;
      if (tab != nullptr) {
        const double gap = tab->position - pen;
        switch (tab->kind) {
          case kTabRight:
          case kTabDecimal:
            at = width > gap ? pen : tab->position - width;
            break;
          case kTabCentre:
            at = width * 0.5 > gap ? pen : tab->position - width * 0.5;
            break;
          default:
            at = tab->position;
            break;
        }
      }
      // The word after a tab wraps like any other: one that does not fit between the tab and
      // the line's end starts the next line, and the tab (with its leader) is dropped.
      width = m.size(piece.run, core).width;
      if (!wraps || fresh || at + width <= limit + kFitTolerance) {
        const double before = pen;
        pen = at;
        // A leader fills the gap that the tab opened, continuing the text before it; it
        // reaches no further than the region is wide, wherever the tab stands.
        const std::size_t leader_run = placed.size() > line.first ? placed.back().run : piece.run;
        const double leader_width =
            tab == nullptr || tab->leader.empty() ? 0 : m.size(leader_run, tab->leader).width;
        if (leader_width > 0) {
          const double gap = std::min(pen - before, region_width(b.regions[region]));
          const auto count = std::clamp<std::size_t>(saturate<std::size_t>(gap / leader_width), 1,
                                                     kMaxLeaderRepeats);
          std::string& text = leaders.emplace_back();
          for (std::size_t k = 0; k < count; ++k) text += tab->leader;
          placed.push_back({leader_run, text, before, 0, placed.size() == line.first});
        }
        piece.starts = true;
        tabbed = true;
      } else {
        close_line(false);
        open_line();
        fresh = true;
      }
    }
    if (!tabbed && wraps) {
      // A word that does not fit goes to a fresh line; one too wide for a line of its own is
      // broken between characters, at least one on each line. Fitting measures only as far as
      // the line reaches, so a long word costs its length once, however many lines it takes.
      TextFit fit = m.fit(piece.run, core, pen, fresh ? limit : limit + kFitTolerance);
      if (!fit.whole && !fresh) {
        close_line(false);
        open_line();
        fresh = true;
        fit = m.fit(piece.run, core, pen, limit);
      }
      if (!fit.whole && core.size() > 1 && first_region.word_wrap != kWrapOverflow) {
        const std::size_t cut = std::max(fit.bytes, txt_char_length(core, charset));
        if (cut < core.size()) {
          pieces.push_back(Piece{piece.run, piece.text.substr(cut)});  // the rest comes next
          piece.text = core.substr(0, cut);
          width = cut == fit.bytes ? fit.size.width : m.size(piece.run, piece.text).width;
          piece.u = pen;
          piece.width = width;
          piece.starts = true;
          placed.push_back(piece);
          line.height = std::max(line.height, m.size(piece.run, piece.text).height);
          line.width = pen + width;
          close_line(false);
          open_line();
          continue;
        }
      }
      width = fit.whole ? fit.size.width : m.size(piece.run, core).width;
    } else if (!tabbed) {
      width = m.size(piece.run, core).width;
    }
    piece.starts = piece.starts || line.first == placed.size();
    piece.u = pen;
    const double full = last == kSpace ? m.size(piece.run, piece.text).width : width;
    piece.width = width;
    placed.push_back(piece);
    line.height = std::max(line.height, m.size(piece.run, piece.text).height);
    line.width = pen + width;
    pen += full;
    switch (last) {
      case kLineFeed:
        close_line(true);
        if (para + 1 < b.paragraphs.size()) ++para;
        paragraph_start = true;
        open_line();
        break;
      case kCarriageReturn:
        close_line(false);
        open_line();
        break;
      case kFormFeed:
        close_line(true);
        if (region + 1 < b.regions.size()) ++region;  // the last region stays
        open_line();
        break;
      case kTab:
        after_tab = true;
        break;
      default:
        break;
    }
  }
  close_line(true);

  // Lines down the region: line spacing within a paragraph, space before and after between.
  double v = 0, text_width = 0;
  std::size_t current_region = 0;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    Line& ln = lines[l];
    if (ln.region != current_region) {
      current_region = ln.region;
      v = 0;
    }
    const ParagraphAttributes& p = b.paragraphs[ln.paragraph];
    if (ln.first_of_paragraph && v > 0)
      v += p.spacing_mode ? p.space_before * ln.height : p.space_before;
    ln.v = v;
    v += ln.height + (p.line_spacing_mode ? p.line_spacing * ln.height : p.line_spacing);
    if (ln.last_of_paragraph) v += p.spacing_mode ? p.space_after * ln.height : p.space_after;
    text_width = std::max(text_width, ln.width);
  }
  const double text_height = lines.empty() ? 0 : lines.back().v + lines.back().height;

  // The block in its region, then each line in the block; then the pieces go out.
  const double* extent = emu.descriptors.vdc_extent;
  const double dir_x = extent[2] > extent[0] ? 1 : -1;
  const double dir_y = extent[3] > extent[1] ? 1 : -1;
  binding::Context& out = *emu.core.output;
  // A point of a region's layout space, turned about the region's anchor and transformed, in
  // the output's VDC: `u` along the text from the line start, `w` across the lines from the
  // edge where they start. Lines start at the top (text going right or left) or on the left
  // (text going up or down); a line flow other than 0 starts them at the opposite edge, without
  // margins.
  const auto place = [&](const RegionParameters& r, double u, double w) {
    // The corner coordinate nearer to the extent's first corner; the second's on a tie.
    const auto near = [](double a, double b, double first) {
      return std::fabs(a - first) < std::fabs(b - first) ? a : b;
    };
    const double near_x = near(r.corners[0][0], r.corners[1][0], extent[0]);
    const double far_x = near_x == r.corners[1][0] ? r.corners[0][0] : r.corners[1][0];
    const double near_y = near(r.corners[0][1], r.corners[1][1], extent[1]);
    const double far_y = near_y == r.corners[1][1] ? r.corners[0][1] : r.corners[1][1];
    const bool usual = r.line_flow == 0;  // lines in the usual order, inside the margins
    const double* margin = r.margins;
    double point[3] = {0, 0, 0};
    switch (path_of(r)) {
      case kPathLeft:
        point[0] = far_x - dir_x * ((usual ? margin[kMarginRight] : 0) + u);
        break;
      case kPathUp:
        point[1] = near_y + dir_y * ((usual ? margin[kMarginBottom] : 0) + u);
        break;
      case kPathDown:
        point[1] = far_y - dir_y * ((usual ? margin[kMarginTop] : 0) + u);
        break;
      default:
        point[0] = near_x + dir_x * ((usual ? margin[kMarginLeft] : 0) + u);
        break;
    }
    if (vertical(r)) {
      point[0] = usual ? near_x + dir_x * (margin[kMarginLeft] + w) : far_x - dir_x * w;
    } else {
      point[1] = usual ? far_y - dir_y * (margin[kMarginTop] + w) : near_y + dir_y * w;
    }
    const Vector2 base = r.orientation.base;
    if (base.x != 0 || base.y != 0) {
      const auto angle = static_cast<float>(std::atan2(base.y, base.x));
      const auto dx = static_cast<float>(point[0] - r.anchor[0]);
      const auto dy = static_cast<float>(point[1] - r.anchor[1]);
      point[0] = std::cos(angle) * dx - std::sin(angle) * dy + r.anchor[0];
      point[1] = std::sin(angle) * dx + std::cos(angle) * dy + r.anchor[1];
    }
    xf_transform_points(emu, point, 1, XfPointKind::kPoint);
    return std::array<double, 2>{point[0], point[1]};
  };
  const auto output_point = [&](const std::array<double, 2>& p) {
    return CgiPoint{binding::vdc_value(out, p[0]), binding::vdc_value(out, p[1])};
  };
  // The extent pass sends nothing: it measures each text where it would go, and a marker bullet
  // by the square of its size.
  const bool measuring = (emu.core.spool_mode & kSpoolExtentPass) != 0;
  const auto send_at = [&](const RegionParameters& r, double u, double w, const RunAttributes& a,
                           std::string_view text, std::uint16_t final_flag, bool start) {
    txt_block_put_run_attrs(emu, a);
    if (measuring) {
      const std::array<double, 2> at = place(r, u, w);
      txt_measure_piece(emu, start ? at.data() : nullptr, true, final_flag, text);
      return;
    }
    if (!start) {
      C_AppendText(&out, final_flag, text.data(), static_cast<std::int32_t>(text.size()));
      return;
    }
    const CgiPoint at = output_point(place(r, u, w));
    C_Text(&out, &at, final_flag, text.data(), static_cast<std::int32_t>(text.size()));
  };
  // A marker bullet in the middle of its square, in the bullet's type, size and colour; the
  // layer's own marker attributes go out again after it.
  const auto send_marker = [&](const RegionParameters& r, double u, double w, const BulletDef& d) {
    double axis[2] = {1, 0};
    xf_transform_points(emu, axis, 1, XfPointKind::kVector2);
    const double scale = std::hypot(axis[0], axis[1]);
    const std::array<double, 2> centre = place(r, u + d.size * 0.5, w);
    if (measuring) {
      const double h = d.size * scale * 0.5;
      const PathPoint square[4] = {{centre[0] - h, centre[1] - h, 0, 0},
                                   {centre[0] - h, centre[1] + h, 0, 0},
                                   {centre[0] + h, centre[1] - h, 0, 0},
                                   {centre[0] + h, centre[1] + h, 0, 0}};
      ext_add_points(emu, square, false);
      return;
    }
    const CgiPoint at = output_point(centre);
    const CgiColour colour = emu_colr_to_output(emu, d.marker_colour);
    CSetMarkerType(&out, static_cast<std::int32_t>(d.marker_type));
    CSetMarkerSize(&out, binding::vdc_value(out, d.size * scale));
    CSetMarkerColr(&out, &colour);
    CMarker(&out, 1, &at);
    const MarkerArea& m = emu.attributes.marker;
    const CgiColour kept =
        emu_colr_to_output(emu, bundle_entry(m.entries, m.colour_selector).colour);
    CSetMarkerType(&out, static_cast<std::int32_t>(bundle_entry(m.entries, m.type_selector).type));
    CSetMarkerSize(&out, binding::vdc_value(out, bundle_entry(m.entries, m.size_selector).width));
    CSetMarkerColr(&out, &kept);
  };

  if (emu_must_emulate(emu, 4)) return;
  // What the pass measures leaves the layer's text attributes as the replay will find them.
  const std::optional<TextArea> kept =
      measuring ? std::optional<TextArea>(emu.attributes.text) : std::nullopt;
  std::optional<std::uint16_t> path_sent;
  for (const Line& ln : lines) {
    const RegionParameters& r = b.regions[ln.region];
    const ParagraphAttributes& p = b.paragraphs[ln.paragraph];
    const std::uint16_t path = path_of(r);
    if (path_sent != path) emu_apply_text_path(emu, path);
    path_sent = path;
    const double available = region_width(r);
    const double height = region_height(r);
    const double h_slack = std::fabs(available - text_width);
    const double v_slack = text_height > height ? 0 : height - text_height;
    const double shift_u = r.horizontal == 0 ? 0 : r.horizontal == 2 ? h_slack * 0.5 : h_slack;
    const double shift_v = r.vertical == 0 ? 0 : r.vertical == 2 ? v_slack * 0.5 : v_slack;
    const double line_room = available - p.right_indent;
    const double offset = p.line_horizontal == 1   ? line_room - ln.width
                          : p.line_horizontal == 2 ? (line_room - ln.width) * 0.5
                                                   : 0;
    // A line going right or left hangs from its top, which the line vertical alignment moves
    // together with the text's own alignment; text going left is placed by its right end. A line
    // going up or down is a column, placed by its middle.
    const double first_height =
        ln.first < ln.end ? b.runs[placed[ln.first].run].look.height : ln.height;
    TextAlignment align{path == kPathLeft ? kAlignRight : kAlignLeft, kAlignTop, 0, 0};
    double drop = 0;
    switch (vertical(r) ? 0 : p.line_vertical) {
      case 1:
        drop = 0.125 * first_height;
        align.vertical = kAlignCap;
        break;
      case 2:
        drop = 0.0625 * first_height;
        align.vertical = kAlignContinuous;
        align.continuous_vertical = 0.5;
        break;
      case 3:
        drop = 1.125 * first_height;
        align.vertical = kAlignBase;
        break;
      case 4:
        drop = -0.375 * first_height;
        align.vertical = kAlignBottom;
        break;
      default:
        break;
    }
    const double top = ln.v + shift_v;  // the line's near side, from where the lines start
    const double w = vertical(r)        ? top + ln.height * 0.5
                     : r.line_flow == 0 ? top + drop
                                        : top + ln.height - drop;
    const BulletDef* bullet = ln.bullet_def;
    if (bullet != nullptr && bullet->kind == kBulletMarker) {
      const double middle = vertical(r) || r.line_flow == 0 ? top + bullet->size * 0.5
                                                            : top + ln.height - bullet->size * 0.5;
      // The marker's middle: half its size before the text (alignment 1), halfway between the
      // line start and the text (2), else half its size past the bullet indent.
      const double text_start = p.first_indent;
      const double half = bullet->size * 0.5;
      const double centre = bullet->horizontal == 1   ? text_start - half
                            : bullet->horizontal == 2 ? text_start * 0.5
                                                      : ln.bullet_u + half;
      send_marker(r, centre - half + shift_u + offset, vertical(r) ? w : middle, *bullet);
    }
    if (bullet != nullptr && !ln.bullet.empty()) {
      // A number or characters stand by the bullet's own alignment: from the bullet indent,
      // moved by all (1) or half (2) of their width and aligned to match; across the line by a
      // share of its height H, from the top (0) down to the bottom (4).
      double along = 0, across = 0;
      TextAlignment own{kAlignNormal, kAlignNormal, 0, 0};
      const bool left_path = path == kPathLeft;
      switch (bullet->horizontal) {
        case 0:
          own.horizontal = left_path ? kAlignRight : kAlignLeft;
          break;
        case 1:
          along = ln.bullet_width;
          own.horizontal = left_path ? kAlignLeft : kAlignRight;
          break;
        case 2:
          along = ln.bullet_width * 0.5;
          own.horizontal = kAlignCentre;
          break;
        default:
          break;
      }
      const double h = ln.height;
      switch (bullet->vertical) {
        case 0:
          own.vertical = kAlignTop;
          break;
        case 1:
          across = h / 12;
          own.vertical = kAlignCap;
          break;
        case 2:
          across = h * 0.5;
          own.vertical = kAlignContinuous;
          own.continuous_vertical = 0.5;
          break;
        case 3:
          across = h * 2 / 3 + h / 12;
          own.vertical = kAlignBase;
          break;
        case 4:
          across = h;
          own.vertical = kAlignBottom;
          break;
        default:
          break;
      }
      // Up or down a path the bullet keeps the column's placement.
      double bullet_w = w;
      if (!vertical(r)) {
        bullet_w = r.line_flow == 0 ? top + across : top + ln.height - across;
        emu_apply_text_align(emu, own);
      } else {
        along = 0;
        emu_apply_text_align(emu, align);
      }
      RunAttributes a =
          b.runs[placed.empty() ? 0 : placed[ln.first < placed.size() ? ln.first : 0].run].look;
      a.font = txt_block_convert_bullet(emu, bullet->font);
      a.height = bullet->height;
      a.height_transformed =
          a.height * (b.runs.front().look.height != 0
                          ? b.runs.front().look.height_transformed / b.runs.front().look.height
                          : 1);
      a.colour = bullet->colour;
      a.extended.underline_mode = bullet->underline;
      a.extended.underline_colour = bullet->underline_colour;
      a.charset = txt_marks(p).bullet_charsets[static_cast<std::size_t>(p.bullet_level)];
      send_at(r, ln.bullet_u + along + shift_u + offset, bullet_w, a, ln.bullet, 1, true);
    }
    emu_apply_text_align(emu, align);
    // A justified line but the last of its paragraph grows at its spaces to the line's end:
    // each word after a space then stands at a position of its own.
    const bool justified = (p.line_horizontal == kJustify || p.line_horizontal == kJustifyAll) &&
                           !ln.last_of_paragraph;
    std::size_t spaces = 0;
    const auto ends_in_space = [&](const Piece& piece) {
      return last_code(piece.text, b.runs[piece.run].look.charset) == kSpace;
    };
    if (justified)
      for (std::size_t i = ln.first; i + 1 < ln.end; ++i)
        if (ends_in_space(placed[i])) ++spaces;
    const double stretch = spaces > 0 && line_room > ln.width
                               ? (line_room - ln.width) / static_cast<double>(spaces)
                               : 0;
    double grown = 0;
    for (std::size_t i = ln.first; i < ln.end; ++i) {
      Piece& piece = placed[i];
      if (stretch > 0 && i > ln.first && ends_in_space(placed[i - 1])) {
        grown += stretch;
        piece.starts = true;
      }
      // Up or down a path each word stands at its own place: a driver stacks the characters of
      // a text from its position, not from the end of the text before it.
      if (vertical(r)) piece.starts = true;
      const std::uint32_t charset = b.runs[piece.run].look.charset;
      std::string_view text = piece.text;
      if (is_control(last_code(text, charset))) text = but_last(text, charset);
      // Spaces at the end of a line are not drawn.
      if (i + 1 == ln.end)
        while (!text.empty() && last_code(text, charset) == kSpace) text = but_last(text, charset);
      const bool continued = i + 1 < ln.end && !vertical(r) &&
                             !(placed[i + 1].starts || (stretch > 0 && ends_in_space(piece)));
      send_at(r, piece.u + grown + shift_u + offset, w, b.runs[piece.run].look, text,
              continued ? 0 : 1, piece.starts);
    }
  }
  if (kept) emu.attributes.text = *kept;
}

}  // namespace metaink::emulation
