// The named values of the public headers are the numbers that the library itself reads: a
// filter or a driver that uses the names sends what the code acts on.
#include <gtest/gtest.h>

#include "driver/capabilities.h"
#include "driver/d_setup/setup_record.h"
#include "driver/output.h"
#include "driver/picture.h"
#include "driver/state.h"
#include "driver/text.h"
#include "emulation/attributes/areas.h"
#include "emulation/core.h"
#include "emulation/geometry/output.h"
#include "emulation/view3d/view3d.h"
#include "metaink/binding.h"
#include "metaink/host.h"
#include "metaink/setup.h"

namespace metaink::test {
namespace {

namespace d = driver;
namespace e = emulation;

// One row of a comparison. Both numbers are widened to long long, so constants of different
// integer types compare by value, and a negative one stays negative instead of turning into a
// large unsigned number. The name is what a failure prints, since the two numbers alone would not
// tell which constant is meant.
struct Pair {
  const char* name;
  long long public_value;
  long long code_value;
};

// Compares row by row and goes on after a mismatch, so one run shows every constant that has
// drifted. The rows live until the call returns, which is long enough because nothing is kept.
void expect_same(std::initializer_list<Pair> pairs) {
  for (const Pair& p : pairs) EXPECT_EQ(p.public_value, p.code_value) << p.name;
}

// Where both the layer and the driver have a constant for an entry, as for Bezier curves, layers,
// colour mode and character sets, the entry has two rows. The public number then ties the two
// internal ones together, and a change to either of them fails here. An entry without a row is not
// noticed, so a new capability needs a row for each side that reads it.
TEST(PublicNames, CapabilityEntriesAreTheOnesTheLayerAndTheDriverRead) {
  expect_same({
      {"resolution", DRIVER_CAP_RESOLUTION, e::kCapResolution},
      {"disjoint polyline", DRIVER_CAP_DISJOINT_POLYLINE, e::geocap::kDisjointPolyline},
      {"polymarker", DRIVER_CAP_POLYMARKER, e::geocap::kPolymarker},
      {"block text", DRIVER_CAP_BLOCK_TEXT, e::geocap::kBlockTextRegion},
      {"rectangle", DRIVER_CAP_RECTANGLE, e::geocap::kRectangle},
      {"circle", DRIVER_CAP_CIRCLE, e::geocap::kCircle},
      {"arc 3 point", DRIVER_CAP_CIRCULAR_ARC_3_POINT, e::geocap::kCircularArc3Point},
      {"arc 3 point close", DRIVER_CAP_CIRCULAR_ARC_3_POINT_CLOSE,
       e::geocap::kCircularArc3PointClose},
      {"arc centre", DRIVER_CAP_CIRCULAR_ARC_CENTRE, e::geocap::kCircularArcCentre},
      {"arc centre close", DRIVER_CAP_CIRCULAR_ARC_CENTRE_CLOSE,
       e::geocap::kCircularArcCentreClose},
      {"ellipse", DRIVER_CAP_ELLIPSE, e::geocap::kEllipse},
      {"elliptical arc", DRIVER_CAP_ELLIPTICAL_ARC, e::geocap::kEllipticalArc},
      {"elliptical arc close", DRIVER_CAP_ELLIPTICAL_ARC_CLOSE, e::geocap::kEllipticalArcClose},
      {"nub", DRIVER_CAP_NON_UNIFORM_B_SPLINE, e::geocap::kNonUniformBSpline},
      {"nurb", DRIVER_CAP_NON_UNIFORM_RATIONAL_B_SPLINE, e::geocap::kNonUniformRationalBSpline},
      {"bezier", DRIVER_CAP_POLYBEZIER, e::geocap::kPolyBezier},
      {"bezier (driver)", DRIVER_CAP_POLYBEZIER, d::kCapPolyBezier},
      {"polyspline", DRIVER_CAP_POLYSPLINE, e::geocap::kPolySpline},
      {"round rectangle", DRIVER_CAP_ROUND_RECTANGLE, e::geocap::kRoundRectangle},
      {"patches", DRIVER_CAP_PATCHES, e::kCapPatches},
      {"end cell array", DRIVER_CAP_END_CELL_ARRAY, e::geocap::kEndCellArray},
      {"insert object", DRIVER_CAP_INSERT_OBJECT, e::kCapInsertObject},
      {"segments", DRIVER_CAP_SEGMENTS, e::kCapSegments},
      {"figures", DRIVER_CAP_FIGURES, e::geocap::kFigure},
      {"gdp", DRIVER_CAP_GDP, e::geocap::kGdp},
      {"colour selection", DRIVER_CAP_COLOUR_SELECTION, e::kCapColourSelection},
      {"font selection", DRIVER_CAP_FONT_SELECTION, e::kCapFontSelection},
      {"layers", DRIVER_CAP_LAYERS, e::kCapLayers},
      {"layers (driver)", DRIVER_CAP_LAYERS, d::kCapLayers},
      {"primitive context", DRIVER_CAP_PRIMITIVE_CONTEXT, e::kCapPrimitiveContext},
      {"protection regions", DRIVER_CAP_PROTECTION_REGIONS, e::kCapProtectionRegions},
      {"elliptical arc 3 point", DRIVER_CAP_ELLIPTICAL_ARC_3_POINT,
       e::geocap::kEllipticalArc3Point},
      {"colour mode", DRIVER_CAP_COLOUR_MODE, e::kCapColourMode},
      {"colour mode (driver)", DRIVER_CAP_COLOUR_MODE, d::kCapColourMode},
      {"retained segments", DRIVER_CAP_RETAINED_SEGMENTS, e::kCapRetainedSegments},
      {"colour model", DRIVER_CAP_COLOUR_MODEL, e::kCapColourModels},
      {"background style", DRIVER_CAP_BACKGROUND_STYLE, e::kCapBackgroundStyle},
      {"spooling", DRIVER_CAP_SPOOLING, e::kCapSpooling},
      {"character coding", DRIVER_CAP_CHARACTER_CODING, e::kCapCharacterCoding},
      {"hatch definition", DRIVER_CAP_HATCH_DEFINITION, e::kCapHatchDefinition},
      {"geometric pattern", DRIVER_CAP_GEOMETRIC_PATTERN, e::kCapGeometricPattern},
      {"interior style 6", DRIVER_CAP_INTERPOLATED_INTERIOR, e::kCapInteriorStyle6},
      {"interior style 7", DRIVER_CAP_GRADIENT_INTERIOR, e::kCapInteriorStyle7},
      {"transformations", DRIVER_CAP_TRANSFORMATIONS, e::kCapTransformations},
      {"pop", DRIVER_CAP_POP_TRANSFORM, e::kCapPop},
      {"text path alignment", DRIVER_CAP_TEXT_PATH_ALIGNMENT, e::kCapTextPath},
      {"line types", DRIVER_CAP_LINE_TYPES, e::kCapLineTypes},
      {"3-D views", DRIVER_CAP_3D_VIEWS, e::kCap3dViews},
      {"3-D ellipses", DRIVER_CAP_3D_ELLIPSES, e::v3dcap::kEllipses},
      {"3-D face sets", DRIVER_CAP_3D_OBJECT_FACE_SETS, e::kCapFaceSets},
      {"3-D extrusion", DRIVER_CAP_3D_EXTRUSION, e::v3dcap::kExtrusion},
      {"3-D circular arc", DRIVER_CAP_3D_CIRCULAR_ARC, e::v3dcap::kCircularArc},
      {"3-D nurb", DRIVER_CAP_3D_NURB, e::v3dcap::kNurb},
      {"3-D polyspline", DRIVER_CAP_3D_POLYSPLINE, e::v3dcap::kPolySpline},
      {"cad ray", DRIVER_CAP_CAD_RAY, e::v3dcap::kCadRay},
      {"3-D elliptical arc", DRIVER_CAP_3D_ELLIPTICAL_ARC, e::v3dcap::kEllipticalArc3D},
      {"association", DRIVER_CAP_PRIMITIVE_CONTEXT_ASSOCIATION, e::kCapAssociation},
      {"character sets", DRIVER_CAP_CHARACTER_SETS, e::kCapCharacterSets},
      {"character sets (driver)", DRIVER_CAP_CHARACTER_SETS, d::kCapCharacterSets0},
      {"alternate sets (driver)", DRIVER_CAP_ALTERNATE_CHARACTER_SETS, d::kCapCharacterSets1},
      {"named sets (driver)", DRIVER_CAP_NAMED_CHARACTER_SETS, d::kCapCharacterSets2},
  });
}

// The layer's mode word and the driver's state word are separate constants that must agree bit for
// bit with one public set. The first thirteen rows check the layer, and the seven that start with
// "driver:" check the driver, which is compared on those bits alone. DRIVER_STATE_CLOSED and the
// driver's kStateOpen are the same number although the names sound opposite, so go by the value
// and not by the word when testing this bit.
TEST(PublicNames, StateBitsAreTheLayersModeWordAndTheDriversStateWord) {
  expect_same({
      {"closed", DRIVER_STATE_CLOSED, e::kModeClosed},
      {"metafile", DRIVER_STATE_METAFILE, e::kModeMetafile},
      {"picture", DRIVER_STATE_PICTURE, e::kModePicture},
      {"picture body", DRIVER_STATE_PICTURE_BODY, e::kModePictureBody},
      {"figure", DRIVER_STATE_FIGURE, e::kModeFigure},
      {"text", DRIVER_STATE_TEXT, e::kModeText},
      {"protection region", DRIVER_STATE_PROTECTION_REGION, e::kModeRecordingRegion},
      {"segment in metafile", DRIVER_STATE_SEGMENT_IN_METAFILE, e::kModeSegmentInMetafile},
      {"segment in picture", DRIVER_STATE_SEGMENT_IN_PICTURE, e::kModeSegmentInPicture},
      {"segment in body", DRIVER_STATE_SEGMENT_IN_BODY, e::kModeSegmentInBody},
      {"patch definition", DRIVER_STATE_PATCH_DEFINITION, e::kModePatchDefinition},
      {"block text region", DRIVER_STATE_BLOCK_TEXT_REGION, e::kModeBlockTextRegion},
      {"pattern definition", DRIVER_STATE_PATTERN_DEFINITION, e::kModePatternDefinition},
      {"driver: open", DRIVER_STATE_CLOSED, d::kStateOpen},
      {"driver: metafile", DRIVER_STATE_METAFILE, d::kStateMetafile},
      {"driver: picture", DRIVER_STATE_PICTURE, d::kStatePictureDescription},
      {"driver: body", DRIVER_STATE_PICTURE_BODY, d::kStatePictureBody},
      {"driver: figure", DRIVER_STATE_FIGURE, d::kStateFigure},
      {"driver: text", DRIVER_STATE_TEXT, d::kStateText},
      {"driver: segment in body", DRIVER_STATE_SEGMENT_IN_BODY, d::kStateSegmentInBody},
  });
}

// A host passes these to the C binding as plain numbers, where the compiler cannot notice that a
// header and the code disagree. Interior styles are compared with the layer's constants, except
// the empty one, which is compared with the driver's. Colour selection, text path, alignment and
// clipping are all compared with the driver's.
TEST(PublicNames, BindingValuesAreTheOnesTheDriverAndTheLayerTest) {
  expect_same({
      {"indexed", CGI_COLOUR_INDEXED, d::kColourIndexed},
      {"direct", CGI_COLOUR_DIRECT, d::kColourDirect},
      {"colour values", CGI_COLOUR_VALUES, d::kColourValues},
      {"hollow", CGI_INTERIOR_HOLLOW, e::kInteriorHollow},
      {"solid", CGI_INTERIOR_SOLID, e::kInteriorSolid},
      {"pattern", CGI_INTERIOR_PATTERN, e::kInteriorPattern},
      {"hatch", CGI_INTERIOR_HATCH, e::kInteriorHatch},
      {"empty", CGI_INTERIOR_EMPTY, d::kEmpty},
      {"geometric pattern", CGI_INTERIOR_GEOMETRIC_PATTERN, e::kInteriorGeometricPattern},
      {"interpolated", CGI_INTERIOR_INTERPOLATED, e::kInteriorInterpolated},
      {"gradient", CGI_INTERIOR_GRADIENT, e::kInteriorGradient},
      {"path right", CGI_PATH_RIGHT, d::kPathRight},
      {"path left", CGI_PATH_LEFT, d::kPathLeft},
      {"path up", CGI_PATH_UP, d::kPathUp},
      {"path down", CGI_PATH_DOWN, d::kPathDown},
      {"normal horizontal", CGI_ALIGN_NORMAL_HORIZONTAL, d::kHorizontalNormal},
      {"left", CGI_ALIGN_LEFT, d::kHorizontalLeft},
      {"centre", CGI_ALIGN_CENTRE, d::kHorizontalCentre},
      {"right", CGI_ALIGN_RIGHT, d::kHorizontalRight},
      {"continuous horizontal", CGI_ALIGN_CONTINUOUS_HORIZONTAL, d::kHorizontalContinuous},
      {"normal vertical", CGI_ALIGN_NORMAL_VERTICAL, d::kVerticalNormal},
      {"top", CGI_ALIGN_TOP, d::kVerticalTop},
      {"cap", CGI_ALIGN_CAP, d::kVerticalCap},
      {"half", CGI_ALIGN_HALF, d::kVerticalHalf},
      {"base", CGI_ALIGN_BASE, d::kVerticalBase},
      {"bottom", CGI_ALIGN_BOTTOM, d::kVerticalBottom},
      {"continuous vertical", CGI_ALIGN_CONTINUOUS_VERTICAL, d::kVerticalContinuous},
      {"clip off", CGI_CLIP_OFF, d::kClipOff},
      {"clip rectangle", CGI_CLIP_RECTANGLE, d::kClipRectangle},
      {"clip device window", CGI_CLIP_DEVICE_WINDOW, d::kClipDeviceWindow},
  });
}

// The next test relies on these equalities: it reads a field of the setup record and compares it
// with a SETUP_ name, which means something only while that name and the driver's constant are the
// same number.
TEST(PublicNames, ProfileValuesAreTheOnesTheSetupRecordHolds) {
  expect_same({
      {"normal", SETUP_COLOUR_NORMAL, d::kColourNormal},
      {"inverse", SETUP_COLOUR_INVERSE, d::kColourInverse},
      {"inverse greys", SETUP_COLOUR_INVERSE_GREYS, d::kColourInverseGrays},
      {"grey scale", SETUP_COLOUR_GREY_SCALE, d::kColourGrayScale},
      {"inverse grey scale", SETUP_COLOUR_INVERSE_GREY_SCALE, d::kColourInverseGrayScale},
      {"native lines", SETUP_LINE_NATIVE, d::kLineNative},
      {"exact lines", SETUP_LINE_EXACT, d::kLineAsPolygons},
  });
}

// EscapeSetup takes its own numbers for two settings; the record then holds the profile's.
TEST(PublicNames, EscapeValuesSetTheProfilesNumbers) {
  // Describes one call of EscapeSetup and its effect: the setting's code, the value sent, and the
  // record field with the number it must hold afterwards. The field is a pointer to member, so one
  // loop can check different fields, provided they are std::int32_t.
  struct Case {
    std::uint32_t code;
    std::int32_t escape_value;
    std::int32_t d::SetupRecord::*field;
    std::int32_t profile_value;
  };
  // The cases run in order on one setup. Each setting gets two different values in turn, so the
  // second case of a setting cannot pass on what the first one left or on a default, whatever that
  // default is.
  const Case cases[] = {
      {SETUP_ESCAPE_COLOUR_MODE, SETUP_ESCAPE_COLOUR_NORMAL, &d::SetupRecord::colour_mode,
       SETUP_COLOUR_NORMAL},
      {SETUP_ESCAPE_COLOUR_MODE, SETUP_ESCAPE_COLOUR_INVERSE_GREY_SCALE,
       &d::SetupRecord::colour_mode, SETUP_COLOUR_INVERSE_GREY_SCALE},
      {SETUP_ESCAPE_LINE_MODE, SETUP_ESCAPE_LINE_NATIVE, &d::SetupRecord::line_mode,
       SETUP_LINE_NATIVE},
      {SETUP_ESCAPE_LINE_MODE, SETUP_ESCAPE_LINE_EXACT, &d::SetupRecord::line_mode,
       SETUP_LINE_EXACT},
  };
  // No profile is named, so nothing has to be on disk for this test. The handle is also that of a
  // global memory block, which is why mi_global_lock can open it below.
  const std::uint64_t setup = CreateSetup(0, nullptr, nullptr, nullptr);
  // Stops the test here, because without a setup there is no record for the rest to read.
  ASSERT_NE(setup, 0u);
  for (const Case& c : cases) {
    // The value goes to EscapeSetup by address together with its size. A local copy is passed, so
    // the table stays constant.
    std::int32_t value = c.escape_value;
    // An accepted value gives 1; the last check of this test shows the -1 of a refused one.
    EXPECT_EQ(EscapeSetup(setup, c.code, sizeof value, &value, nullptr, 0), 1) << value;
    // Reads the record in the setup's own memory. The pointer is good while the lock is held, so
    // the lock is taken again after each call and given back before the next one.
    const auto* record = static_cast<const d::SetupRecord*>(mi_global_lock(setup));
    EXPECT_EQ(record->*c.field, c.profile_value) << value;
    mi_global_unlock(setup);
  }
  // The profile's number is not the escape's.
  std::int32_t profile_number = SETUP_LINE_NATIVE;
  // Sends the profile's number for native lines where the escape's own is expected. The refusal
  // shows that the two numberings are not interchangeable, so a caller must not pass a value read
  // from a profile or record straight to EscapeSetup.
  EXPECT_EQ(EscapeSetup(setup, SETUP_ESCAPE_LINE_MODE, sizeof profile_number, &profile_number,
                        nullptr, 0),
            -1);
  // Reached even when a check in the loop fails, because those are EXPECT checks; the one ASSERT
  // stands where there is no setup to release yet.
  DestroySetup(setup);
}

}  // namespace
}  // namespace metaink::test
