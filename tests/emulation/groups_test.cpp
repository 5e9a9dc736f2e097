// Compound text paths, groups, NO-OP, effect definitions and data blocks through the layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "emulation/layer_fixture.h"
#include "text/block_text.h"

namespace metaink::test {
namespace {

constexpr element::Code kBeginCompoundTextPath = 0x011, kEndCompoundTextPath = 0x012;
constexpr element::Code kBeginGroup = 0x0FC, kEndGroup = 0x0FB;
constexpr element::Code kBeginEffect = 0x649, kEndEffect = 0x650;
constexpr element::Code kBeginData = 0x652, kData = 0x653;
constexpr std::size_t kHeader = 24;

void open_body(BindingContext* ctx) {
  C_OpenDevice(ctx, "groups");
  C_BeginPic(ctx, "groups");
  CSetColrSelMode(ctx, 1);
  const CgiPoint extent[2] = {point(0, 0), point(1000, 1000)};
  CSetVDCExtent(ctx, extent);
  C_BeginPicBody(ctx);
}

void close_body(BindingContext* ctx) {
  C_EndPic(ctx);
  C_CloseDevice(ctx);
}

// The recorded element of `code`, last of its kind.
const RecordedElement* recorded(const RecordingDriver& d, element::Code code) {
  const RecordedElement* found = nullptr;
  for (const RecordedElement& e : d.elements) {
    if (e.code() == code) found = &e;
  }
  return found;
}

double f64_at(const RecordedElement& e, std::size_t parameter_offset) {
  double v = 0;
  std::memcpy(&v, e.bytes.data() + kHeader + parameter_offset, sizeof v);
  return v;
}

std::uint32_t u32_at(const RecordedElement& e, std::size_t parameter_offset) {
  std::uint32_t v = 0;
  std::memcpy(&v, e.bytes.data() + kHeader + parameter_offset, sizeof v);
  return v;
}

// A driver that has everything but keeps no transformation, so that the layer applies it.
void untransforming(RecordingDriver& d) {
  d.capabilities[63] = 0;
  d.capabilities[66] = 0;
}

std::uint16_t u16_at(const RecordedElement& e, std::size_t parameter_offset) {
  std::uint16_t v = 0;
  if (kHeader + parameter_offset + sizeof v <= e.bytes.size())
    std::memcpy(&v, e.bytes.data() + kHeader + parameter_offset, sizeof v);
  return v;
}

// The boxes of groups and data blocks mark where they lie and are not moved by the
// transformation; a data block keeps its mode.
TEST(Groups, GroupsAndDataReachTheDriverAsTheyCameAndANoOpNever) {
  LayerOnRecorder l(untransforming);
  ASSERT_EQ(l.init_status, 0);
  open_body(l.ctx);
  const CgiValue shift[2] = {cgi_f64(100), cgi_f64(50)};
  C_SetTranTranslation2D(l.ctx, shift, 0);
  l.forget();
  const CgiPoint box[2] = {point(10, 20), point(30, 40)};
  CBeginGroup(l.ctx, 7, box);
  const char bytes[] = "abc";
  C_NoOp(l.ctx, 3, bytes);
  C_BeginData(l.ctx, box, 5, 2);
  C_Data(l.ctx, 3, bytes);
  C_EndData(l.ctx);
  CEndGroup(l.ctx);
  EXPECT_EQ(l.sent(),
            (std::vector<element::Code>{kBeginGroup, kBeginData, kData, 0x654, kEndGroup}));
  const RecordedElement* group = recorded(*l.driver, kBeginGroup);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(u32_at(*group, 0), 7u);
  EXPECT_EQ(f64_at(*group, 8), 10);
  EXPECT_EQ(f64_at(*group, 16), 20);
  EXPECT_EQ(f64_at(*group, 32), 30);
  EXPECT_EQ(f64_at(*group, 40), 40);
  const RecordedElement* data_box = recorded(*l.driver, kBeginData);
  ASSERT_NE(data_box, nullptr);
  EXPECT_EQ(f64_at(*data_box, 0), 10);
  EXPECT_EQ(f64_at(*data_box, 24), 30);
  EXPECT_EQ(u32_at(*data_box, 48), 5u);
  EXPECT_EQ(u16_at(*data_box, 52), 2u);
  const RecordedElement* data = recorded(*l.driver, kData);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(u32_at(*data, 0), 3u);
  EXPECT_EQ(std::memcmp(data->bytes.data() + kHeader + 4, bytes, 3), 0);
  C_PopTransform(l.ctx);
  close_body(l.ctx);
}

TEST(Groups, ACompoundTextPathTheDriverLacksIsCapturedAndNotSent) {
  {
    LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[44] = 0; });
    open_body(l.ctx);
    l.forget();
    CBeginCompoundTextPath(l.ctx);
    EXPECT_EQ(l.emu().text.block.mode, emulation::TextLayoutMode::kPath);
    EXPECT_TRUE(l.emu().core.path_capture);
    CEndCompoundTextPath(l.ctx);
    EXPECT_FALSE(l.emu().core.path_capture);
    EXPECT_FALSE(l.sent(kBeginCompoundTextPath));
    EXPECT_FALSE(l.sent(kEndCompoundTextPath));
    // Inside a figure nothing is captured.
    l.emu().text.block.mode = emulation::TextLayoutMode::kNone;
    CBeginFigure(l.ctx);
    CBeginCompoundTextPath(l.ctx);
    EXPECT_EQ(l.emu().text.block.mode, emulation::TextLayoutMode::kNone);
    CEndFigure(l.ctx);
    close_body(l.ctx);
  }
  LayerOnRecorder native;
  open_body(native.ctx);
  native.forget();
  CBeginCompoundTextPath(native.ctx);
  CEndCompoundTextPath(native.ctx);
  EXPECT_EQ(native.sent(),
            (std::vector<element::Code>{kBeginCompoundTextPath, kEndCompoundTextPath}));
  close_body(native.ctx);
}

// A shadow a quarter turn away from a bar, in grey, as the effect tests of the driver draw it.
void shadowed_bar(BindingContext* ctx) {
  const CgiMatrixBlock turn = {
      {cgi_f64(0), cgi_f64(-1)}, cgi_i16(20), {cgi_f64(1), cgi_f64(0)}, cgi_i16(0)};
  CgiEffect first{};
  first.colour = rgb(255, 255, 255);
  CgiEffect fill{};
  fill.kind = 1;
  fill.colour = rgb(128, 128, 128);
  CgiEffectFill no_fill{};
  CgiEffectFill line{};
  line.index = 1;
  line.width = cgi_i16(1);
  line.colour = rgb(128, 128, 128);
  const CgiPoint reference = point(0, 0);
  const CgiColour red = rgb(255, 0, 0);
  CSetFillColr(ctx, &red);
  CSetFillIntStyle(ctx, 1);
  C_BeginEffectDef(ctx, 2, 0, &turn, 0, 0, &first, &no_fill, &fill, &line, &reference);
  const CgiPoint bar[4] = {point(400, 450), point(700, 450), point(700, 550), point(400, 550)};
  CPolygon(ctx, 4, bar);
  C_EndEffectDef(ctx);
}

TEST(Groups, AnEffectThroughTheLayerWritesTheFileTheDriverWritesAlone) {
  for (const int kind : {kStandardWmf, kEmf}) {
    std::vector<Bytes> files;
    for (const std::uint16_t mode : {1, 0}) {
      Import im(kind, Target::kMemory, "", mode);
      ASSERT_EQ(im.init_status, 0);
      open_body(im.ctx);
      shadowed_bar(im.ctx);
      close_body(im.ctx);
      files.push_back(im.result());
    }
    testing::must_read(files[1]);
    EXPECT_EQ(files[0], files[1]) << (kind == kEmf ? "emf" : "wmf");
  }
}

TEST(Groups, TheEffectFlagFollowsItsElementsAndTheFieldsPassOn) {
  LayerOnRecorder l(untransforming);
  open_body(l.ctx);
  // The effect's point is not moved by the transformation either.
  const CgiValue shift[2] = {cgi_f64(100), cgi_f64(50)};
  C_SetTranTranslation2D(l.ctx, shift, 0);
  C_EndEffectDef(l.ctx);  // an end without a begin: the flag stays clear, the element passes
  EXPECT_FALSE(l.emu().core.effect_open);
  shadowed_bar(l.ctx);
  EXPECT_FALSE(l.emu().core.effect_open);
  const RecordedElement* begin = recorded(*l.driver, kBeginEffect);
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(u32_at(*begin, 0), 2u);
  EXPECT_EQ(f64_at(*begin, 16), -1);  // the matrix's b
  EXPECT_EQ(f64_at(*begin, 24), 20);  // its x offset
  EXPECT_EQ(f64_at(*begin, 32), 1);   // its c
  EXPECT_EQ(f64_at(*begin, 368), 0);  // the point's x
  EXPECT_EQ(f64_at(*begin, 376), 0);  // and y
  EXPECT_TRUE(l.sent(kEndEffect));
  C_PopTransform(l.ctx);
  close_body(l.ctx);
}

}  // namespace
}  // namespace metaink::test
