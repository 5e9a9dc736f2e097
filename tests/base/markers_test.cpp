// The marker table that the driver and the emulation layer draw from.
#include "base/markers.h"

#include <gtest/gtest.h>

namespace metaink {
namespace {

TEST(Markers, EachTypeHasItsPrimitiveAndPointCountsInsideTheDesignBox) {
  using P = MarkerPrimitive;
  const struct {
    std::int32_t type;
    P primitive;
    std::size_t first, second;
  } cases[] = {
      {-41, P::kPolyline, 2, 37},        {-40, P::kPolyline, 24, 37},
      {-39, P::kPolyline, 50, 0},        {-38, P::kPolyline, 37, 37},
      {-37, P::kDisjointPolyline, 6, 0}, {-36, P::kDisjointPolyline, 4, 0},
      {-35, P::kDisjointPolyline, 4, 0}, {-34, P::kPolyline, 3, 0},
      {-33, P::kPolyline, 83, 0},        {-32, P::kPolyline, 5, 0},
      {-31, P::kPolyline, 2, 0},         {-30, P::kPolyline, 20, 0},
      {-29, P::kPolyline, 19, 0},        {-28, P::kPolyline, 6, 0},
      {-27, P::kPolyline, 13, 0},        {-26, P::kPolyline, 5, 37},
      {-25, P::kPolyline, 3, 37},        {-24, P::kPolyline, 51, 37},
      {-23, P::kPolyline, 5, 37},        {-22, P::kPolyline, 2, 0},
      {-21, P::kPolygon, 37, 0},         {-20, P::kPolygon, 5, 0},
      {-19, P::kPolyline, 13, 0},        {-18, P::kPolyline, 5, 0},
      {-17, P::kPolyline, 5, 0},         {-16, P::kPolyline, 4, 0},
      {-15, P::kPolyline, 5, 4},         {-14, P::kDisjointPolyline, 8, 0},
      {-13, P::kPolyline, 11, 0},        {-12, P::kPolyline, 4, 0},
      {-11, P::kPolyline, 5, 0},         {-10, P::kPolyline, 5, 0},
      {-9, P::kPolygon, 11, 0},          {-8, P::kPolygon, 4, 0},
      {-7, P::kPolygon, 5, 0},           {-6, P::kPolygon, 5, 0},
      {-5, P::kPolygon, 13, 0},          {-4, P::kPolygonSet, 37, 37},
      {-3, P::kPolygon, 16, 0},          {-2, P::kPolygon, 13, 0},
      {-1, P::kPolygon, 5, 0},           {0, P::kNone, 0, 0},
      {1, P::kPolyline, 2, 0},           {2, P::kDisjointPolyline, 4, 0},
      {3, P::kDisjointPolyline, 6, 0},   {4, P::kPolyline, 37, 0},
      {5, P::kDisjointPolyline, 4, 0},
  };
  for (const auto& c : cases) {
    const MarkerShape* shape = marker_shape(c.type);
    ASSERT_NE(shape, nullptr) << c.type;
    EXPECT_EQ(shape->primitive, c.primitive) << c.type;
    EXPECT_EQ(shape->first.size(), c.first) << c.type;
    EXPECT_EQ(shape->second.size(), c.second) << c.type;
    for (const auto list : {shape->first, shape->second})
      for (const MarkerPair& p : list) {
        EXPECT_TRUE(p.x >= 14 && p.x <= 242 && p.y >= 14 && p.y <= 242) << c.type;
      }
    // Closed outlines and every area close on their first point.
    if (c.primitive == P::kPolygon || c.primitive == P::kPolygonSet) {
      EXPECT_EQ(shape->first.front().x, shape->first.back().x) << c.type;
      EXPECT_EQ(shape->first.front().y, shape->first.back().y) << c.type;
    }
    EXPECT_EQ(marker_points_flagged(c.type), c.type < 0) << c.type;
  }
}

TEST(Markers, HigherTypesRepeatThePrivateShapesAndNothingLiesBeyond) {
  for (std::int32_t type = 6; type <= 46; ++type) {
    EXPECT_EQ(marker_shape(type), marker_shape(type - 47)) << type;
    EXPECT_FALSE(marker_points_flagged(type));
  }
  EXPECT_EQ(marker_shape(47), nullptr);
  EXPECT_EQ(marker_shape(-42), nullptr);
  // The standard shapes as the table gives them: the circle's first points and the dot.
  const MarkerShape& circle = *marker_shape(4);
  EXPECT_EQ(circle.first[1].x, 227);
  EXPECT_EQ(circle.first[1].y, 145);
  const MarkerShape& dot = *marker_shape(1);
  EXPECT_EQ(dot.first[0].x, dot.first[1].x);
  EXPECT_EQ(dot.first[0].y, dot.first[1].y);
  // The diamond's odd corner stays.
  EXPECT_EQ(marker_shape(-7)->first[2].x, 127);
}

}  // namespace
}  // namespace metaink
