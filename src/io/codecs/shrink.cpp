// Shrink: LZW with codes of 9 to 13 bits, code 256 as the escape to a wider code (256, 1) or
// to a partial clearing of the table (256, 2), which frees every entry that is no other's
// parent. The table is never reset.
#include "io/codecs/lzw.h"

namespace metaink::io::codecs {
namespace {

// Decodes LZW strings kept as a tree: a table entry holds its parent code and one character, so a
// string is read by walking up to a plain byte. shrink_start must run first, since it resets the
// table and takes the first code, which has no string before it and so defines no entry.
// shrink_read then hands decode to drain as the step that produces output. There, a string code
// also fills the entry at next_free, until the table is full.
constexpr std::uint16_t kFreeCode = 0xFFFF;
// Parent codes need at most 13 bits, so bit 15 is spare. A marked parent is at most 0x9FFF and
// cannot be mistaken for kFreeCode.
constexpr std::uint16_t kMark = 0x8000;
constexpr std::uint32_t kControl = 256;
constexpr std::uint32_t kFirstFree = 257;
constexpr std::uint32_t kWider = 1;
constexpr std::uint32_t kPartialClear = 2;
constexpr unsigned kFirstCodeSize = 9;
constexpr unsigned kLastCodeSize = 13;

bool is_free(const Shrink& s, std::uint32_t code) {
  return code >= kFirstFree && s.parent[code] == kFreeCode;
}

void find_next_free(Shrink& s, std::uint32_t from) {
  s.next_free = from;
  while (s.next_free < Shrink::kTableSize && !is_free(s, s.next_free)) ++s.next_free;
}

void partial_clear(Shrink& s) {
  const std::uint32_t end = s.next_free;
  for (std::uint32_t code = kFirstFree; code < end; ++code) {
    if (!is_free(s, code)) s.parent[code] |= kMark;
  }
  // Takes the mark off entries that are a parent; those still marked afterwards are leaves.
  // Marking needs its own pass before this one, because a parent can have a higher code than its
  // child once freed entries are reused.
  for (std::uint32_t code = kFirstFree; code < end; ++code) {
    if (is_free(s, code)) continue;
    const std::uint32_t parent = s.parent[code] & ~kMark;
    if (parent >= kFirstFree && !is_free(s, parent)) {
      s.parent[parent] = static_cast<std::uint16_t>(s.parent[parent] & ~kMark);
    }
  }
  for (std::uint32_t code = kFirstFree; code < end; ++code) {
    if (!is_free(s, code) && (s.parent[code] & kMark) != 0) s.parent[code] = kFreeCode;
  }
  find_next_free(s, kFirstFree);
}

// Puts out the string of `code`; false for a chain that loops or outgrows the stack, or that
// starts from a freed code.
bool put_string(Shrink& s, std::uint32_t code) {
  // The walk yields the last byte first, so the stack fills from its end downwards. Each step
  // takes a slot, which is what stops a loop, such as an entry that has become its own parent
  // after a clearing.
  std::uint32_t top = Shrink::kTableSize;
  auto push = [&s, &top](std::uint8_t byte) {
    if (top == 0) return false;
    s.stack[--top] = byte;
    return true;
  };
  while (code >= kFirstFree) {
    if (is_free(s, code)) {
      // The code being defined: the previous string and its own first byte.
      if (is_free(s, s.previous) || !push(s.last_character)) return false;
      // If the first code was 65 and the next is 257, entry 257 is not there yet: 65 is pushed,
      // the walk goes on from code 65, and the string is 65 65.
      code = s.previous;
      continue;
    }
    if (!push(s.character[code])) return false;
    code = s.parent[code];
  }
  if (!push(static_cast<std::uint8_t>(code))) return false;
  s.last_character = static_cast<std::uint8_t>(code);
  std::memcpy(s.out.data.data() + s.out.write, s.stack.data() + top, Shrink::kTableSize - top);
  s.out.write += Shrink::kTableSize - top;
  return true;
}

Status decode(Shrink& s) {
  BitReader& in = s.in;
  while (s.out.room()) {
    if (!in.need(s.code_size)) return Status::kEnded;
    const std::uint32_t code = in.take(s.code_size);
    if (code == kControl) {
      if (!in.need(s.code_size)) return Status::kEnded;
      const std::uint32_t what = in.take(s.code_size);
      if (what == kWider) {
        if (s.code_size == kLastCodeSize) return Status::kFailed;
        ++s.code_size;
      } else if (what == kPartialClear) {
        partial_clear(s);
      }
      continue;
    }
    if (!put_string(s, code)) return Status::kFailed;
    // This has to come after put_string, which leaves the first byte of the new string in
    // last_character: the entry is the previous string plus that byte.
    if (s.next_free < Shrink::kTableSize) {
      s.parent[s.next_free] = static_cast<std::uint16_t>(s.previous);
      s.character[s.next_free] = s.last_character;
      find_next_free(s, s.next_free + 1);
    }
    s.previous = code;
  }
  return Status::kOk;
}

}  // namespace

Status shrink_start(Shrink& s, ByteSource source) {
  s.in.reset(source);
  s.out.reset();
  s.parent.assign(Shrink::kTableSize, kFreeCode);
  s.character.assign(Shrink::kTableSize, 0);
  s.stack.resize(Shrink::kTableSize);
  for (std::uint32_t byte = 0; byte < kControl; ++byte) {
    s.parent[byte] = 0;
    s.character[byte] = static_cast<std::uint8_t>(byte);
  }
  s.code_size = kFirstCodeSize;
  s.next_free = kFirstFree;
  if (!s.in.need(s.code_size)) return s.state = Status::kEnded;
  const std::uint32_t first = s.in.take(s.code_size);
  if (first >= kControl) return s.state = Status::kFailed;
  s.previous = first;
  s.last_character = static_cast<std::uint8_t>(first);
  s.out.put(static_cast<std::uint8_t>(first));
  return s.state = Status::kOk;
}

std::size_t shrink_read(Shrink& s, std::uint8_t* destination, std::size_t count) {
  return drain(s.out, s.state, destination, count, [&s] { return decode(s); });
}

}  // namespace metaink::io::codecs
