/* The gallery's scenes of text: faces, sizes and alignment, block text laid out
 * in a region, and text along a path. */
#include "scenes_filter.h"

#include <string.h>

#include "scenes_kit.h"

/* Text in three faces, a text of parts that change colour and size, a centred
 * line, and a line turned a quarter turn up the left edge. A thin cross marks
 * each text's position. */
void scene_text(BindingContext* ctx) {
  enum { kMark = 12 };
  const CgiColour ink = colour(20, 20, 60), red = colour(200, 30, 30), grey = colour(150, 150, 150);
  const CgiColour green = colour(0, 130, 60);
  const CgiValue turned[4] = {cgi_i16(-1), cgi_i16(0), cgi_i16(0), cgi_i16(1)};
  static const int marks[6][2] = {{200, 820}, {200, 650},  {200, 480},
                                  {200, 300}, {1100, 120}, {120, 150}};
  CgiPoint positions[6];
  int i;
  for (i = 0; i < 6; ++i) positions[i] = at(marks[i][0], marks[i][1]);
  begin(ctx, "text");
  CSetLineColr(ctx, &grey);
  for (i = 0; i < 6; ++i) {
    const int x = marks[i][0], y = marks[i][1];
    const CgiPoint across[2] = {at(x - kMark, y), at(x + kMark, y)};
    const CgiPoint down[2] = {at(x, y - kMark), at(x, y + kMark)};
    CLine(ctx, 2, across);
    CLine(ctx, 2, down);
  }
  CSetTextColr(ctx, &ink);
  CSetCharHt(ctx, cgi_i16(90));
  font(ctx, "Arial");
  CText(ctx, &positions[0], 1, "Arial: the quick brown fox");
  font(ctx, "Times New Roman");
  CText(ctx, &positions[1], 1, "Times New Roman: jumps over");
  font(ctx, "Courier New");
  CText(ctx, &positions[2], 1, "Courier New: lazy dog");
  font(ctx, "Arial Bold");
  CText(ctx, &positions[3], 0, "Parts ");
  CSetTextColr(ctx, &red);
  CAppendText(ctx, 0, "change ");
  CSetTextColr(ctx, &green);
  CSetCharHt(ctx, cgi_i16(60));
  CAppendText(ctx, 1, "colour and size");
  font(ctx, "Arial Italic");
  CSetTextColr(ctx, &ink);
  CSetCharHt(ctx, cgi_i16(70));
  CSetTextAlign(ctx, CGI_ALIGN_CENTRE, CGI_ALIGN_BASE, cgi_f64(0), cgi_f64(0));
  CText(ctx, &positions[4], 1, "centred on its mark");
  CSetTextAlign(ctx, CGI_ALIGN_NORMAL_HORIZONTAL, CGI_ALIGN_NORMAL_VERTICAL, cgi_f64(0),
                cgi_f64(0));
  CSetCharOri(ctx, turned);
  font(ctx, "Arial");
  CText(ctx, &positions[5], 1, "upwards");
  end(ctx);
}

/* Block text in a framed region: a heading, a numbered list on two levels, a
 * line with a right tab, and a paragraph that the region wraps; beside it a
 * region turned a quarter turn about its anchor. The layer lays both out for
 * the driver. */
static void paragraph_text(BindingContext* ctx, uint16_t final_flag, const char* text) {
  C__BlockText(ctx, final_flag, text, (uint16_t)strlen(text));
}

static void numbering(CgiBullet* b, uint16_t single_level) {
  memset(b, 0, sizeof *b);
  b->kind = 4;
  b->size = cgi_i16(40);
  b->u.font.font.index = 5;
  strcpy(b->u.font.font.name, "Arial");
  b->u.font.height = cgi_i16(36);
  b->u.font.colour = colour(200, 30, 30);
  b->u.font.tail.numbering.integers[0] = 1;
  b->u.font.tail.numbering.integers[1] = 1;
  b->u.font.tail.numbering.words[2] = single_level;
  b->u.font.tail.numbering.second = '.';
}

static void turned_text(BindingContext* ctx) {
  /* The region as it stands before the turn, from its anchor; turned, it fills
   * the frame. */
  enum { kAnchorX = 1850, kAnchorY = 100, kLength = 800, kDepth = 450 };
  const CgiColour grey = colour(150, 150, 150), green = colour(0, 130, 60);
  const CgiPoint frame[5] = {
      at(kAnchorX - kDepth, kAnchorY), at(kAnchorX, kAnchorY), at(kAnchorX, kAnchorY + kLength),
      at(kAnchorX - kDepth, kAnchorY + kLength), at(kAnchorX - kDepth, kAnchorY)};
  const CgiPoint corners[2] = {at(kAnchorX, kAnchorY + kDepth), at(kAnchorX + kLength, kAnchorY)};
  const CgiPoint anchor = at(kAnchorX, kAnchorY);
  const CgiValue margins[4] = {cgi_i16(20), cgi_i16(20), cgi_i16(20), cgi_i16(20)};
  const CgiValue up[4] = {cgi_i16(-1), cgi_i16(0), cgi_i16(0), cgi_i16(1)};
  const CgiValue upright[4] = {cgi_i16(0), cgi_i16(1), cgi_i16(1), cgi_i16(0)};
  CSetLineColr(ctx, &grey);
  CLine(ctx, 5, frame);
  CSetTextColr(ctx, &green);
  CSetCharHt(ctx, cgi_i16(40));
  CSetCharOri(ctx, up);
  C_BeginBlockTextRegion(ctx, 0);
  QUEN_CRect(ctx, corners);
  C_SetBlockTextRegionMargins(ctx, margins);
  C_SetBlockTextRegionAnchor(ctx, &anchor);
  C_EndBlockTextRegion(ctx);
  paragraph_text(ctx, 1,
                 "A region turned by its character orientation: its lines run "
                 "up the page, "
                 "the first on the left.");
  CSetCharOri(ctx, upright);
}

void scene_block_text(BindingContext* ctx) {
  enum { kLeft = 150, kTop = 900, kRight = 1250, kBottom = 100, kRightTab = 3 };
  const CgiColour ink = colour(20, 20, 60), grey = colour(150, 150, 150);
  const CgiPoint frame[5] = {at(kLeft, kTop), at(kRight, kTop), at(kRight, kBottom),
                             at(kLeft, kBottom), at(kLeft, kTop)};
  const CgiPoint corners[2] = {at(kLeft, kTop), at(kRight, kBottom)};
  const CgiValue margins[4] = {cgi_i16(20), cgi_i16(20), cgi_i16(20), cgi_i16(20)};
  const CgiValue plain[3] = {cgi_i16(0), cgi_i16(0), cgi_i16(0)};
  const CgiValue listed[3] = {cgi_i16(120), cgi_i16(120), cgi_i16(0)};
  const CgiValue inner[3] = {cgi_i16(260), cgi_i16(260), cgi_i16(0)};
  CgiBullet top, second;
  CgiTab tab;
  begin(ctx, "block_text");
  CSetLineColr(ctx, &grey);
  CLine(ctx, 5, frame);
  CSetTextColr(ctx, &ink);
  CSetCharHt(ctx, cgi_i16(36));
  font(ctx, "Arial");
  C_BeginBlockTextRegion(ctx, 0);
  QUEN_CRect(ctx, corners);
  C_SetBlockTextRegionMargins(ctx, margins);
  C_EndBlockTextRegion(ctx);
  font(ctx, "Arial Bold");
  CSetCharHt(ctx, cgi_i16(50));
  paragraph_text(ctx, 0, "Block text, laid out by the layer\n");
  font(ctx, "Arial");
  CSetCharHt(ctx, cgi_i16(36));
  numbering(&top, 0);
  numbering(&second, 0);
  second.size = cgi_i16(120);
  C_SetBlockTextParaBullet(ctx, 0, &top);
  C_SetBlockTextParaBullet(ctx, 1, &second);
  C_SetBlockTextParaIndent(ctx, listed);
  C_SetBlockTextParaBulletLevel(ctx, 0);
  paragraph_text(ctx, 0, "Regions, paragraphs and runs\n");
  C_SetBlockTextParaIndent(ctx, inner);
  C_SetBlockTextParaBulletLevel(ctx, 1);
  paragraph_text(ctx, 0, "words broken into lines\n");
  paragraph_text(ctx, 0, "numbers on two levels\n");
  C_SetBlockTextParaIndent(ctx, listed);
  C_SetBlockTextParaBulletLevel(ctx, 0);
  paragraph_text(ctx, 0, "Tabs\n");
  C_SetBlockTextParaBulletLevel(ctx, (uint32_t)-1);
  C_SetBlockTextParaIndent(ctx, plain);
  memset(&tab, 0, sizeof tab);
  tab.kind = kRightTab;
  tab.position = cgi_i16(1060);
  C_SetBlockTextParaTabs(ctx, 1, &tab);
  paragraph_text(ctx, 0, "A line with a right tab:\tat the right\n");
  CSetTextColr(ctx, &grey);
  paragraph_text(ctx, 1,
                 "The last paragraph is long enough to wrap: every word "
                 "appears once, in order, "
                 "and no line runs past the frame on the right.");
  turned_text(ctx);
  end(ctx);
}

/* Text on a path: along an arch, each letter turned to follow it, and along a
 * wave, upright; the paths themselves are drawn thin and grey beside the text.
 */
static void text_along(BindingContext* ctx, uint16_t mode, const CgiPoint* path, int32_t n,
                       const char* text) {
  const CgiPoint anywhere = at(0, 0);
  CSetGenTextPathMode(ctx, mode);
  CBeginCompoundTextPath(ctx);
  CLine(ctx, n, path);
  CText(ctx, &anywhere, 1, text);
  CEndCompoundTextPath(ctx);
}

void scene_path_text(BindingContext* ctx) {
  enum { kArchPoints = 61, kWavePoints = 81, kFollowing = 4, kUpright = 1 };
  const CgiColour ink = colour(20, 20, 60), grey = colour(190, 190, 190);
  const CgiColour red = colour(200, 30, 30);
  const CgiValue upright[4] = {cgi_i16(0), cgi_i16(1), cgi_i16(1), cgi_i16(0)};
  /* Cosine and sine of the arch's step (3 degrees) and of the wave's (1/8
   * radian): the points come from turning a unit vector step by step. */
  const double arch_c = 0.99862953475457, arch_s = 0.05233595624294;
  const double wave_c = 0.99219766722932, wave_s = 0.12467473338523;
  CgiPoint arch[kArchPoints], wave[kWavePoints];
  CgiPoint below[kArchPoints];
  double x = -1, y = 0, t;
  int i;
  for (i = 0; i < kArchPoints; ++i) {
    arch[i] = at(600 + (int)(380 * x), 380 + (int)(380 * y));
    below[i] = at(600 + (int)(340 * x), 380 + (int)(340 * y));
    t = x * arch_c + y * arch_s; /* clockwise, from the left end over the top */
    y = y * arch_c - x * arch_s;
    x = t;
  }
  x = 1;
  y = 0;
  for (i = 0; i < kWavePoints; ++i) {
    wave[i] = at(1150 + i * 10, 500 + (int)(120 * y));
    t = x * wave_c - y * wave_s;
    y = y * wave_c + x * wave_s;
    x = t;
  }
  begin(ctx, "path_text");
  CSetLineColr(ctx, &grey);
  CLine(ctx, kArchPoints, below);
  CSetTextColr(ctx, &ink);
  CSetCharHt(ctx, cgi_i16(60));
  font(ctx, "Arial");
  text_along(ctx, kFollowing, arch, kArchPoints, "Letters that follow an arch");
  /* The last letter's turn stays with the text attributes: upright again. */
  CSetCharOri(ctx, upright);
  CSetTextColr(ctx, &red);
  CSetCharHt(ctx, cgi_i16(45));
  font(ctx, "Times New Roman");
  text_along(ctx, kUpright, wave, kWavePoints, "upright on a wave");
  end(ctx);
}
