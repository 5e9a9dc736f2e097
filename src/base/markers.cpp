/*
 * Maps a marker type to a drawing primitive and up to two point lists that make its figure. The
 * lists are constants on a grid centred at (128, 128), with 100 units as the usual reach to each
 * side. The lookup folds high type numbers onto the private ones, checks the range and returns a
 * table row, so the row order must follow the type numbers. Whether points are flagged is answered
 * from the type number alone, without folding.
 */
#include "base/markers.h"

#include <iterator>

namespace metaink {
namespace {

// The point lists, one per figure; shapes that draw the same figure share it. The circles run
// every 10 degrees from 0 degrees, counter-clockwise for y up, and close: radius 100 (the circle
// marker) and radius 76, the latter also the other way round for the ring, whose hole then stays
// open under either fill rule.
constexpr MarkerPair kTypeMinus41[] = {
    {28, 28},
    {228, 228},
};
// 36 steps and the repeated first point make 37 entries. At 60 degrees, 128 + 76 * 0.5 = 166 and
// 128 + 76 * 0.866 = 193.8, rounded to 194.
constexpr MarkerPair kCircle76[] = {
    {204, 128}, {203, 141}, {199, 154}, {194, 166}, {186, 177}, {177, 186}, {166, 194}, {154, 199},
    {141, 203}, {128, 204}, {115, 203}, {102, 199}, {90, 194},  {79, 186},  {70, 177},  {62, 166},
    {57, 154},  {53, 141},  {52, 128},  {53, 115},  {57, 102},  {62, 90},   {70, 79},   {79, 70},
    {90, 62},   {102, 57},  {115, 53},  {128, 52},  {141, 53},  {154, 57},  {166, 62},  {177, 70},
    {186, 79},  {194, 90},  {199, 102}, {203, 115}, {204, 128},
};
// One stroke: up the stem at x 98, then round a half circle of radius 25 about (128, 153), and
// back to the stem at y 128.
constexpr MarkerPair kTypeMinus40[] = {
    {98, 78},   {98, 178},  {128, 178}, {132, 178}, {136, 177}, {139, 175}, {143, 173}, {146, 171},
    {148, 168}, {150, 164}, {152, 161}, {153, 157}, {153, 153}, {153, 149}, {152, 145}, {150, 142},
    {148, 138}, {146, 135}, {143, 133}, {139, 131}, {136, 129}, {132, 128}, {128, 128}, {98, 128},
};
// Serves as an outline, as a filled polygon and as the outer edge of the ring, so a change here
// shows in all those types. The repeated first point closes the outline when it is drawn as a
// polyline.
constexpr MarkerPair kCircle100[] = {
    {228, 128}, {227, 145}, {222, 162}, {215, 178}, {205, 192}, {192, 205}, {178, 215}, {162, 222},
    {145, 227}, {128, 228}, {111, 227}, {94, 222},  {78, 215},  {64, 205},  {51, 192},  {41, 178},
    {34, 162},  {29, 145},  {28, 128},  {29, 111},  {34, 94},   {41, 78},   {51, 64},   {64, 51},
    {78, 41},   {94, 34},   {111, 29},  {128, 28},  {145, 29},  {162, 34},  {178, 41},  {192, 51},
    {205, 64},  {215, 78},  {222, 94},  {227, 111}, {228, 128},
};
// A circle of radius 62 in steps of 9 degrees, with spokes out to radius 100 on the axes. Each
// spoke is run out and back, as from (128, 190) to (128, 228) and back, so that one unbroken
// polyline can draw it all.
constexpr MarkerPair kTypeMinus39[] = {
    {190, 128}, {228, 128}, {190, 128}, {189, 138}, {187, 147}, {183, 156}, {178, 164}, {172, 172},
    {164, 178}, {156, 183}, {147, 187}, {138, 189}, {128, 190}, {128, 228}, {128, 190}, {118, 189},
    {109, 187}, {100, 183}, {92, 178},  {84, 172},  {78, 164},  {73, 156},  {69, 147},  {67, 138},
    {66, 128},  {28, 128},  {66, 128},  {67, 118},  {69, 109},  {73, 100},  {78, 92},   {84, 84},
    {92, 78},   {100, 73},  {109, 69},  {118, 67},  {128, 66},  {128, 28},  {128, 66},  {138, 67},
    {147, 69},  {156, 73},  {164, 78},  {172, 84},  {178, 92},  {183, 100}, {187, 109}, {189, 118},
    {190, 128}, {228, 128},
};
// Points are taken in pairs, each pair a separate segment: three level lines at y 208, 128 and 48.
// The count must stay even, as in the other disjoint lists.
constexpr MarkerPair kTypeMinus37[] = {
    {78, 208}, {178, 208}, {28, 128}, {228, 128}, {78, 48}, {178, 48},
};
// Two parallel slanted segments; the second is the first moved 50 to the right.
constexpr MarkerPair kTypeMinus36[] = {
    {38, 28},
    {168, 228},
    {88, 28},
    {218, 228},
};
// A base line, then an upright from its middle. As pairs, no edge joins (228, 28) to (128, 28).
constexpr MarkerPair kTypeMinus35[] = {
    {28, 28},
    {228, 28},
    {128, 28},
    {128, 228},
};
constexpr MarkerPair kTypeMinus34[] = {
    {228, 28},
    {28, 28},
    {228, 228},
};
// A single stroke: in from the corner (28, 28), up the left half of a circle of radius 50, out to
// (119, 228), across to (137, 28) and back to the top (128, 178), then down the right half and out
// to (228, 228). The order matters, since each point is joined to the next.
constexpr MarkerPair kTypeMinus33[] = {
    {28, 28},   {128, 78},  {124, 78},  {120, 79},  {116, 79},  {112, 81},  {108, 82},  {105, 84},
    {101, 86},  {98, 88},   {95, 91},   {92, 93},   {89, 96},   {87, 100},  {85, 103},  {83, 107},
    {81, 110},  {80, 114},  {79, 118},  {78, 122},  {78, 126},  {78, 130},  {78, 134},  {79, 138},
    {80, 142},  {81, 146},  {83, 149},  {85, 153},  {87, 156},  {89, 160},  {92, 163},  {95, 165},
    {98, 168},  {101, 170}, {105, 172}, {108, 174}, {112, 175}, {116, 177}, {120, 177}, {124, 178},
    {128, 178}, {119, 228}, {137, 28},  {128, 178}, {132, 178}, {136, 177}, {140, 176}, {144, 175},
    {148, 174}, {152, 172}, {155, 170}, {159, 167}, {162, 165}, {165, 162}, {167, 159}, {170, 155},
    {172, 152}, {174, 148}, {175, 144}, {176, 140}, {177, 136}, {178, 132}, {178, 128}, {178, 124},
    {177, 120}, {176, 116}, {175, 112}, {174, 108}, {172, 104}, {170, 101}, {167, 97},  {165, 94},
    {162, 91},  {159, 89},  {155, 86},  {152, 84},  {148, 82},  {144, 81},  {140, 80},  {136, 79},
    {132, 78},  {128, 78},  {228, 228},
};
// A parallelogram: the upper edge is the lower one moved 40 to the right, and the first point is
// repeated to close it.
constexpr MarkerPair kTypeMinus32[] = {
    {28, 78}, {188, 78}, {228, 178}, {68, 178}, {28, 78},
};
constexpr MarkerPair kTypeMinus31[] = {
    {28, 128},
    {228, 128},
};
// A half circle of radius 100 about (128, 64), whose last point returns to the start and so draws
// the flat base.
constexpr MarkerPair kTypeMinus30[] = {
    {228, 64},  {226, 81},  {222, 98},  {215, 114}, {205, 128}, {192, 141}, {178, 151},
    {162, 158}, {145, 162}, {128, 164}, {111, 162}, {94, 158},  {78, 151},  {64, 141},
    {51, 128},  {41, 114},  {34, 98},   {30, 81},   {28, 64},   {228, 64},
};
// The same arc without the returning point, which leaves the base open.
constexpr MarkerPair kTypeMinus29[] = {
    {228, 64},  {226, 81},  {222, 98},  {215, 114}, {205, 128}, {192, 141}, {178, 151},
    {162, 158}, {145, 162}, {128, 164}, {111, 162}, {94, 158},  {78, 151},  {64, 141},
    {51, 128},  {41, 114},  {34, 98},   {30, 81},   {28, 64},
};
// The shaft ends at (207, 207), the back of the head, and the path then goes round the head and
// returns there, so the head is closed.
constexpr MarkerPair kTypeMinus28[] = {
    {28, 28}, {207, 207}, {181, 212}, {228, 228}, {212, 181}, {207, 207},
};
// Two arrows from (28, 28). The path retraces the first shaft to the corner before it starts the
// second, which avoids a stray edge between the heads.
constexpr MarkerPair kTypeMinus27[] = {
    {28, 28},   {133, 202}, {106, 201}, {148, 228}, {144, 178}, {133, 202}, {28, 28},
    {207, 207}, {181, 212}, {228, 228}, {212, 181}, {207, 207}, {28, 28},
};
// Fits within 50 units above and below the centre, so it stays clear of the circle paired with it
// in the table.
constexpr MarkerPair kTypeMinus26[] = {
    {88, 78}, {88, 178}, {128, 78}, {168, 178}, {168, 78},
};
constexpr MarkerPair kTypeMinus25[] = {
    {105, 178},
    {105, 78},
    {165, 78},
};
// The curve is symmetric about the centre: points equally far from the two ends add up to (256,
// 256), as (177, 187) and (79, 69) do. An edit to one half needs its counterpart in the other.
constexpr MarkerPair kTypeMinus24[] = {
    {178, 178}, {177, 187}, {174, 196}, {170, 205}, {164, 212}, {157, 218}, {149, 223}, {140, 226},
    {131, 228}, {122, 228}, {113, 226}, {104, 222}, {96, 217},  {89, 210},  {84, 202},  {80, 193},
    {78, 184},  {78, 175},  {80, 166},  {83, 157},  {88, 149},  {94, 142},  {101, 136}, {110, 132},
    {119, 129}, {128, 128}, {137, 127}, {146, 124}, {155, 120}, {162, 114}, {168, 107}, {173, 99},
    {176, 90},  {178, 81},  {178, 72},  {176, 63},  {172, 54},  {167, 46},  {160, 39},  {152, 34},
    {143, 30},  {134, 28},  {125, 28},  {116, 30},  {107, 33},  {99, 38},   {92, 44},   {86, 51},
    {82, 60},   {79, 69},   {78, 78},
};
// Closed by its fifth point, so the same list works for the outline types and for the filled one.
constexpr MarkerPair kSquare[] = {
    {228, 28}, {28, 28}, {28, 228}, {228, 228}, {228, 28},
};
constexpr MarkerPair kTypeMinus22[] = {
    {128, 128},
    {128, 228},
};
// A bar 200 wide and 50 high, centred because 103 and 153 lie 25 either side of 128.
constexpr MarkerPair kTypeMinus20[] = {
    {28, 103}, {228, 103}, {228, 153}, {28, 153}, {28, 103},
};
// Bars 24 wide, from 116 to 140, traced as one closed outline of twelve corners, so it can be
// filled without overlap.
constexpr MarkerPair kPlus[] = {
    {228, 140}, {228, 116}, {140, 116}, {140, 28},  {116, 28},  {116, 116}, {28, 116},
    {28, 140},  {116, 140}, {116, 228}, {140, 228}, {140, 140}, {228, 140},
};
constexpr MarkerPair kTypeMinus18[] = {
    {178, 78}, {78, 78}, {78, 178}, {178, 178}, {178, 78},
};
// The two slanted edges cross at (128, 128), giving two triangles that meet at the centre.
constexpr MarkerPair kTypeMinus17[] = {
    {228, 28}, {28, 28}, {228, 228}, {28, 228}, {228, 28},
};
// The upright triangle mirrored about y 128: 256 - 70 = 186 and 256 - 242 = 14. Its apex lies
// below the usual lower limit of 28.
constexpr MarkerPair kTypeMinus16[] = {
    {228, 186},
    {28, 186},
    {128, 14},
    {228, 186},
};
// Two diagonals. Type 5 takes them as separate pairs; if they are joined as a polyline, as the
// primitive of type -15 implies, the extra edge from (228, 28) to (28, 28) falls on the bottom of
// the square.
constexpr MarkerPair kTypeMinus15Second[] = {
    {28, 228},
    {228, 28},
    {28, 28},
    {228, 228},
};
// Four segments through the centre. The slanted ends are 71 away on each axis, 100 * 0.707, so all
// eight ends lie about 100 from the centre.
constexpr MarkerPair kTypeMinus14[] = {
    {128, 228}, {128, 28}, {28, 128}, {228, 128}, {199, 199}, {57, 57}, {57, 199}, {199, 57},
};
// Tips and inner corners alternate. The side tips reach x 24 and 232, so a figure's extent cannot
// be taken as 28 to 228.
constexpr MarkerPair kStar[] = {
    {128, 228}, {152, 153}, {232, 153}, {168, 105}, {193, 28},  {128, 75},
    {64, 28},   {89, 105},  {24, 153},  {104, 153}, {128, 228},
};
constexpr MarkerPair kTriangle[] = {
    {228, 70},
    {28, 70},
    {128, 242},
    {228, 70},
};
constexpr MarkerPair kDiamond[] = {
    {128, 228}, {200, 128}, {127, 28}, {56, 128}, {128, 228},
};
// The plus outline turned by 45 degrees: its corner at (100, 12) from the centre lands at about
// (62, 79), hence (190, 207).
constexpr MarkerPair kTypeMinus5[] = {
    {190, 207}, {207, 190}, {145, 128}, {207, 66}, {190, 49},  {128, 111}, {66, 49},
    {49, 66},   {111, 128}, {49, 190},  {66, 207}, {128, 145}, {190, 207},
};
// The same points as the other radius 76 circle in opposite order; a change to one has to be made
// in both.
constexpr MarkerPair kCircle76Reversed[] = {
    {204, 128}, {203, 115}, {199, 102}, {194, 90},  {186, 79},  {177, 70},  {166, 62},  {154, 57},
    {141, 53},  {128, 52},  {115, 53},  {102, 57},  {90, 62},   {79, 70},   {70, 79},   {62, 90},
    {57, 102},  {53, 115},  {52, 128},  {53, 141},  {57, 154},  {62, 166},  {70, 177},  {79, 186},
    {90, 194},  {102, 199}, {115, 203}, {128, 204}, {141, 203}, {154, 199}, {166, 194}, {177, 186},
    {186, 177}, {194, 166}, {199, 154}, {203, 141}, {204, 128},
};
// Five narrow spikes with tips about 100 from the centre. Two inner corners separate neighbouring
// tips, which makes fifteen corners and the closing point.
constexpr MarkerPair kTypeMinus3[] = {
    {138, 151}, {128, 228}, {118, 151}, {109, 145}, {33, 159},  {103, 125}, {106, 116}, {69, 47},
    {123, 104}, {133, 104}, {187, 47},  {150, 115}, {153, 125}, {223, 159}, {147, 145}, {138, 151},
};
constexpr MarkerPair kTypeMinus1[] = {
    {118, 118}, {138, 118}, {138, 138}, {118, 138}, {118, 118},
};
// Both points are the centre, a line of no length; the second entry is still needed for a polyline
// to have two ends.
constexpr MarkerPair kType1[] = {
    {128, 128},
    {128, 128},
};
constexpr MarkerPair kType2[] = {
    {128, 228},
    {128, 28},
    {28, 128},
    {228, 128},
};
constexpr MarkerPair kType3[] = {
    {128, 228}, {128, 28}, {215, 78}, {41, 178}, {41, 78}, {215, 178},
};

// 5 + 41 + 1 = 47 rows, counting the empty row for type 0. The repeat offset has the same value,
// so the first type past the table folds onto its first row.
constexpr std::int32_t kRows = kMarkerTypeStandardHighest - kMarkerTypeLowest + 1;

// Types -41 to 5, at type + 41.
constexpr MarkerShape kShapes[kRows] = {
    {MarkerPrimitive::kPolyline, kTypeMinus41, kCircle76},          // -41
    {MarkerPrimitive::kPolyline, kTypeMinus40, kCircle100},         // -40
    {MarkerPrimitive::kPolyline, kTypeMinus39, {}},                 // -39
    {MarkerPrimitive::kPolyline, kCircle100, kCircle76},            // -38
    {MarkerPrimitive::kDisjointPolyline, kTypeMinus37, {}},         // -37
    {MarkerPrimitive::kDisjointPolyline, kTypeMinus36, {}},         // -36
    {MarkerPrimitive::kDisjointPolyline, kTypeMinus35, {}},         // -35
    {MarkerPrimitive::kPolyline, kTypeMinus34, {}},                 // -34
    {MarkerPrimitive::kPolyline, kTypeMinus33, {}},                 // -33
    {MarkerPrimitive::kPolyline, kTypeMinus32, {}},                 // -32
    {MarkerPrimitive::kPolyline, kTypeMinus31, {}},                 // -31
    {MarkerPrimitive::kPolyline, kTypeMinus30, {}},                 // -30
    {MarkerPrimitive::kPolyline, kTypeMinus29, {}},                 // -29
    {MarkerPrimitive::kPolyline, kTypeMinus28, {}},                 // -28
    {MarkerPrimitive::kPolyline, kTypeMinus27, {}},                 // -27
    {MarkerPrimitive::kPolyline, kTypeMinus26, kCircle100},         // -26
    {MarkerPrimitive::kPolyline, kTypeMinus25, kCircle100},         // -25
    {MarkerPrimitive::kPolyline, kTypeMinus24, kCircle100},         // -24
    {MarkerPrimitive::kPolyline, kSquare, kCircle100},              // -23
    {MarkerPrimitive::kPolyline, kTypeMinus22, {}},                 // -22
    {MarkerPrimitive::kPolygon, kCircle100, {}},                    // -21
    {MarkerPrimitive::kPolygon, kTypeMinus20, {}},                  // -20
    {MarkerPrimitive::kPolyline, kPlus, {}},                        // -19
    {MarkerPrimitive::kPolyline, kTypeMinus18, {}},                 // -18
    {MarkerPrimitive::kPolyline, kTypeMinus17, {}},                 // -17
    {MarkerPrimitive::kPolyline, kTypeMinus16, {}},                 // -16
    {MarkerPrimitive::kPolyline, kSquare, kTypeMinus15Second},      // -15
    {MarkerPrimitive::kDisjointPolyline, kTypeMinus14, {}},         // -14
    {MarkerPrimitive::kPolyline, kStar, {}},                        // -13
    {MarkerPrimitive::kPolyline, kTriangle, {}},                    // -12
    {MarkerPrimitive::kPolyline, kDiamond, {}},                     // -11
    {MarkerPrimitive::kPolyline, kSquare, {}},                      // -10
    {MarkerPrimitive::kPolygon, kStar, {}},                         // -9
    {MarkerPrimitive::kPolygon, kTriangle, {}},                     // -8
    {MarkerPrimitive::kPolygon, kDiamond, {}},                      // -7
    {MarkerPrimitive::kPolygon, kSquare, {}},                       // -6
    {MarkerPrimitive::kPolygon, kTypeMinus5, {}},                   // -5
    {MarkerPrimitive::kPolygonSet, kCircle100, kCircle76Reversed},  // -4
    {MarkerPrimitive::kPolygon, kTypeMinus3, {}},                   // -3
    {MarkerPrimitive::kPolygon, kPlus, {}},                         // -2
    {MarkerPrimitive::kPolygon, kTypeMinus1, {}},                   // -1
    {MarkerPrimitive::kNone, {}, {}},                               // 0
    {MarkerPrimitive::kPolyline, kType1, {}},                       // 1
    {MarkerPrimitive::kDisjointPolyline, kType2, {}},               // 2
    {MarkerPrimitive::kDisjointPolyline, kType3, {}},               // 3
    {MarkerPrimitive::kPolyline, kCircle100, {}},                   // 4
    {MarkerPrimitive::kDisjointPolyline, kTypeMinus15Second, {}},   // 5
};
static_assert(std::size(kShapes) == kRows);

// Types above the standard ones repeat the private shapes.
constexpr std::int32_t kRepeatOffset = 47;

}  // namespace

const MarkerShape* marker_shape(std::int32_t type) {
  // Folding comes before the range check, which would otherwise refuse these types: 6 - 47 = -41,
  // the first row.
  if (type > kMarkerTypeStandardHighest && type <= kMarkerTypeHighest) type -= kRepeatOffset;
  // Null means an unknown type. Type 0 is known and yields a row with no primitive and empty
  // lists, so callers have to handle both cases.
  if (type < kMarkerTypeLowest || type > kMarkerTypeStandardHighest) return nullptr;
  return &kShapes[type - kMarkerTypeLowest];
}

// Pass the type as the picture gave it: 6 shares its shape with -41, yet the answer is false for 6
// and true for -41.
bool marker_points_flagged(std::int32_t type) { return type >= kMarkerTypeLowest && type < 0; }

}  // namespace metaink
