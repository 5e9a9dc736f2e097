// BEGIN SEGMENT, END SEGMENT and COPY SEGMENT as they reach the driver directly.
#include "driver/segments.h"

#include <cstring>

#include "driver/handlers.h"
#include "driver/state.h"
#include "metaink/driver.h"

namespace metaink::driver {
namespace {

// The list and position of the first segment `id`: a position, because the replay may begin
// segments of its own, which move the list's records.
struct SegmentAt {
  SegmentList* list = nullptr;
  std::size_t at = 0;
};
SegmentAt find_segment(SegmentState& s, std::uint32_t id) {
  for (SegmentList* list : {&s.outside, &s.inside})
    if (const Segment* found = list->segments.find(id))
      return {list, static_cast<std::size_t>(found - list->segments.items.data())};
  return {};
}

// The copy transformation (x' = a x + c y + e, y' = b x + d y + f in VDC) applied before the
// current one.
void compose_copy(PointTransformState& state, const double (&m)[4], double e, double f) {
  PointTransform& t = state.current;
  const double a = m[0], b = m[1], c = m[2], dd = m[3];
  const PointTransform old = t;
  t.a11 = a * old.a11 + b * old.a21;
  t.a12 = a * old.a12 + b * old.a22;
  t.a21 = c * old.a11 + dd * old.a21;
  t.a22 = c * old.a12 + dd * old.a22;
  const double px = old.pre_offset_x, py = old.pre_offset_y;
  const double tx = (1 - a) * px - c * py + e;
  const double ty = (1 - dd) * py - b * px + f;
  const double dx = tx * old.a11 + ty * old.a21;
  const double dy = tx * old.a12 + ty * old.a22;
  t.offset_x += dx;
  t.offset_y += dy;
  t.base_offset_x += dx;
  t.base_offset_y += dy;
  state.slots.forward = dd_xform_points;
}

}  // namespace

void dd_begin_segment(Driver& d, const Element& e) {
  SegmentState& s = d.state.segments;
  std::uint32_t& word = d.state.state_word;
  SegmentList* list = nullptr;
  if (word == kStateMetafile || word == kStatePictureClosed) {
    word = kStateSegmentInMetafile;
    list = &s.outside;
  } else if (word == kStatePictureDescription) {
    word = kStateSegmentInDescription;
    list = &s.inside;
  } else if (word == kStatePictureBody) {
    word = kStateSegmentInBody;
    list = &s.inside;
  } else {
    return;
  }
  const auto id = field_at<std::uint32_t>(e, kParameters);
  list->segments.append(id, {id, {}});
  list->open = list->segments.size() - 1;
}

void dd_end_segment(Driver& d, const Element&) {
  SegmentState& s = d.state.segments;
  std::uint32_t& word = d.state.state_word;
  if (word == kStateSegmentInMetafile) {
    word = kStateMetafile;
    s.outside.open = kNoOpenSegment;
  } else if (word == kStateSegmentInDescription || word == kStateSegmentInBody) {
    word = word == kStateSegmentInDescription ? kStatePictureDescription : kStatePictureBody;
    s.inside.open = kNoOpenSegment;
  }
}

void dd_copy_segment(Driver& d, const Element& e) {
  // The identifier, the matrix (a, b, c, d), the translation (e, f) and the flag.
  auto r = e.reader();
  const auto id = static_cast<std::uint32_t>(r.index());
  double m[4];
  for (double& v : m) v = r.real();
  const double tx = r.vdc();
  const double ty = r.vdc();
  const bool transform = r.word() != 0;
  const SegmentAt found = find_segment(d.state.segments, id);
  // A segment that copies itself, directly or through others, is drawn once at each copy asked
  // from outside its replay: the copy within would never end.
  if (found.list == nullptr || found.list->segments.items[found.at].replaying) return;
  if (transform) {
    dd_push_xform(d.state.transform);
    compose_copy(d.state.transform, m, tx, ty);
  }
  found.list->segments.items[found.at].replaying = true;
  // Each element is replayed from a copy of its own, so that its handler may write its reply
  // over it and a copy within it does not take the record from under it.
  for (std::size_t i = 0; i < found.list->segments.items[found.at].elements.size(); ++i) {
    std::vector<std::uint8_t> record = found.list->segments.items[found.at].elements[i];
    dd_entry32(0, DRIVER_OP_ELEMENT, record.data(), static_cast<std::uint32_t>(record.size()));
  }
  found.list->segments.items[found.at].replaying = false;
  if (transform) dd_pop_xform(d.state.transform);
}

}  // namespace metaink::driver
