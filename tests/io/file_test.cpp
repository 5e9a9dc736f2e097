/*
 * Holds buffered files on disk, in global memory blocks and behind caller-supplied procedures to
 * the behaviour of a plain byte vector. run_against_model plays the same random calls on a file
 * and a vector; the other tests pin single rules of buffering, seeking, growth, opening and
 * closing. Failures come from a platform counter: armed with n it fails the nth operation from
 * then on, and 0 disarms it, so it is armed just before the calls it aims at. Closing a written
 * memory file puts 0xFF after the data and zeros behind it, which is how reopening finds the
 * length.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "io/file.h"
#include "io/io_support.h"

namespace metaink::io::testing {
namespace {

namespace p = metaink::platform;

constexpr std::uint32_t kReadWrite = VLS_MODE_READ_WRITE;
constexpr std::uint32_t kCreateReadWrite = VLS_MODE_CREATE | VLS_MODE_READ_WRITE;
// The buffer size the tests count on. AFullBufferReachesTheDiskOnlyWhenItOverflowsAndAtClose pins
// it: after kBuffer + 1 bytes are written, exactly kBuffer are on disk.
constexpr std::int64_t kBuffer = 12288;

// A caller's procedure over a byte vector: the plain model of a file.
struct VectorFile {
  Bytes bytes;
  std::int64_t position = 0;
  int closes = 0;
  // What the close operation returns. Whether vlsClose passes it on depends on the file's
  // library_procedure flag.
  std::int64_t close_result = 0;
  std::int64_t open_result = 0;  // handle the open operation gives, 0 refuses

  // The handle is the address of the VectorFile itself, so the object must outlive the file opened
  // on it.
  static std::int64_t call(std::uint64_t handle, std::uint32_t operation, void* buffer,
                           std::uint32_t count) {
    auto& f = *reinterpret_cast<VectorFile*>(handle);
    switch (operation) {
      case VLS_IO_READ: {
        // A position past the end makes the difference negative, and the clamp turns that into a
        // read of nothing: size 10 at position 25 gives -15, so 0.
        const auto n = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(f.bytes.size()) - f.position, 0, count);
        if (n > 0) std::memcpy(buffer, f.bytes.data() + f.position, static_cast<std::size_t>(n));
        f.position += n;
        return n;
      }
      case VLS_IO_WRITE:
        // A write that starts past the end grows the vector first, and resize fills the gap with
        // zeros.
        if (f.bytes.size() < static_cast<std::size_t>(f.position + count)) {
          f.bytes.resize(static_cast<std::size_t>(f.position + count));
        }
        if (count > 0) std::memcpy(f.bytes.data() + f.position, buffer, count);
        f.position += count;
        return count;
      // For a seek, `count` carries the origin (0 start, 1 current, 2 end) and `buffer` points to
      // a signed 32-bit offset. A target past the end is accepted, and the bytes grow only on a
      // later write.
      case VLS_IO_SEEK: {
        const std::int64_t base = count == 0   ? 0
                                  : count == 1 ? f.position
                                               : static_cast<std::int64_t>(f.bytes.size());
        const std::int64_t at = base + *static_cast<std::int32_t*>(buffer);
        // An origin above 2 has taken the end as its base, but is refused here before the position
        // changes.
        if (at < 0 || count > 2) return -1;
        f.position = at;
        return at;
      }
      case VLS_IO_CLOSE:
        ++f.closes;
        return f.close_result;
      default:
        return -1;
    }
  }
  // The open operation hands its context value back as the handle, or refuses.
  static std::int64_t open_call(std::uint64_t context, std::uint32_t operation, void* buffer,
                                std::uint32_t count) {
    // After the open, the handle is whatever open_result was. Forwarding to `call` therefore works
    // only if open_result holds the address of a VectorFile.
    if (operation != VLS_IO_OPEN) return call(context, operation, buffer, count);
    return reinterpret_cast<VectorFile*>(context)->open_result;
  }
};

// A plain vector with a position: what every kind of file must behave like.
struct Model {
  Bytes bytes;
  // May lie past the end of `bytes`, because files opened for writing can be sought there.
  std::int64_t position = 0;
};

// Drives the file and the model through the same random writes, reads, seeks and flushes, with
// sizes and offsets that cross the buffer boundary, and compares results, bytes and positions.
void run_against_model(VlsFile* file, std::uint32_t seed) {
  std::mt19937 random(seed);
  Model model;
  // Gives 0 to below - 1, so `below` must be positive.
  const auto pick = [&](std::int64_t below) {
    return static_cast<std::int64_t>(random() % static_cast<std::uint32_t>(below));
  };
  // Lands within three bytes of 0, 1, 2 or 3 whole buffers. For example 2 * 12288 + 5 - 3 = 24578,
  // two bytes past the second boundary.
  const auto near_boundary = [&] { return pick(4) * kBuffer + pick(7) - 3; };
  for (int step = 0; step < 400; ++step) {
    const auto size = static_cast<std::int64_t>(model.bytes.size());
    switch (pick(4)) {
      case 0: {
        // One write in three may be as long as 36863 bytes, enough to cross several buffers; the
        // others stay below 300 and gather in the buffer.
        const std::int64_t n = pick(3) == 0 ? pick(3 * kBuffer) : pick(300);
        Bytes data(static_cast<std::size_t>(n));
        for (auto& b : data) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(vlsWrite(file, data.data(), static_cast<std::int32_t>(n)), n) << step;
        // If the position was past the end, the resize puts zeros in the gap, and the file must
        // show the same: size 100, position 150 and 10 bytes give 160, with 50 zeros between.
        if (model.position + n > size)
          model.bytes.resize(static_cast<std::size_t>(model.position + n));
        std::copy(data.begin(), data.end(), model.bytes.begin() + model.position);
        model.position += n;
        break;
      }
      case 1: {
        const std::int64_t n = pick(3) == 0 ? pick(2 * kBuffer) : pick(300);
        // The extra byte gives data() real storage even when n is 0.
        Bytes got(static_cast<std::size_t>(n) + 1);
        const std::int64_t want = std::clamp<std::int64_t>(size - model.position, 0, n);
        ASSERT_EQ(vlsRead(file, got.data(), static_cast<std::int32_t>(n)), want) << step;
        ASSERT_TRUE(
            std::equal(got.begin(), got.begin() + want, model.bytes.begin() + model.position))
            << step;
        model.position += want;
        break;
      }
      case 2: {
        const auto origin = static_cast<std::uint32_t>(pick(3));
        // For the current position and the end, the boundary offsets are moved back by one buffer,
        // so they run from -12291 to 24579 and go both ways. The other half of the offsets are
        // short hops from -2000 to 1999.
        const std::int64_t offset =
            pick(2) == 0 ? near_boundary() - (origin == 0 ? 0 : kBuffer) : pick(4000) - 2000;
        const std::int64_t base = origin == 0 ? 0 : origin == 1 ? model.position : size;
        const std::int64_t at = base + offset;
        if (at < 0) {
          // A target before the start is refused and the model stays put. Asking for the error
          // clears it, so it doesn't carry into the next step.
          ASSERT_EQ(vlsSeek(file, static_cast<std::int32_t>(offset), origin), -1) << step;
          vlsError(file);
        } else {
          ASSERT_EQ(vlsSeek(file, static_cast<std::int32_t>(offset), origin), at) << step;
          model.position = at;
        }
        break;
      }
      default:
        ASSERT_GE(FlushVlsIO(file), 0) << step;
        break;
    }
    // Asked after each step, so a refused seek or a flush that moved the position is caught at
    // once and not some steps later.
    ASSERT_EQ(vlsSeek(file, 0, 1), model.position) << "after step " << step;
  }
  EXPECT_EQ(read_all(file), model.bytes);
}

// An ASSERT inside run_against_model leaves only that helper, not this test. The bytes read back
// before closing are what the closed file, block or vector is compared with.
TEST(BufferedFile, RandomTransfersMatchAPlainVectorOnEveryKindOfFile) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    {
      ScratchFile scratch;
      VlsFile* file = vlsOpen(scratch.path.c_str(), nullptr, kReadWrite);
      ASSERT_NE(file, nullptr);
      run_against_model(file, seed);
      const Bytes seen = read_all(file);
      ASSERT_EQ(vlsClose(file), 0);
      EXPECT_EQ(file_bytes(scratch.path), seen) << "disk, seed " << seed;
    }
    {
      // Starting from a single byte forces the block to grow, and so perhaps to move, during the
      // run.
      OwnedBlock block(1);
      VlsOpenContext context = block.context(1000);
      VlsFile* file = vlsOpen(nullptr, &context, kCreateReadWrite);
      ASSERT_NE(file, nullptr);
      run_against_model(file, seed);
      const Bytes seen = read_all(file);
      ASSERT_EQ(vlsClose(file), 0);
      // The owner's pointer follows the block; reopening finds exactly the data.
      EXPECT_EQ(block.address, mi_global_lock(block.handle));
      mi_global_unlock(block.handle);
      // The context must give the size of the whole block here. Opening for reading then replaces
      // it with the length of the data found before the marker.
      context.block_size = static_cast<std::uint32_t>(mi_global_size(block.handle));
      file = vlsOpen("", &context, VLS_MODE_READ);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(context.block_size, seen.size());
      EXPECT_EQ(read_all(file), seen) << "memory, seed " << seed;
      EXPECT_EQ(vlsClose(file), 0);
    }
    {
      VectorFile backing;
      VlsFile* file = OpenVlsBuffer(reinterpret_cast<std::uint64_t>(&backing), VectorFile::call);
      ASSERT_NE(file, nullptr);
      run_against_model(file, seed);
      const Bytes seen = read_all(file);
      EXPECT_EQ(vlsClose(file), 0);
      EXPECT_EQ(backing.bytes, seen) << "procedure, seed " << seed;
    }
  }
}

TEST(BufferedFile, AFullBufferReachesTheDiskOnlyWhenItOverflowsAndAtClose) {
  ScratchFile scratch;
  VlsFile* file = vlsOpen(scratch.path.c_str(), nullptr, kCreateReadWrite);
  ASSERT_NE(file, nullptr);
  // One byte more than the buffer holds: the first 12288 bytes go to disk and the last waits for
  // the close.
  const Bytes data(kBuffer + 1, 0x5A);
  ASSERT_EQ(vlsWrite(file, data.data(), kBuffer + 1), kBuffer + 1);
  EXPECT_EQ(vlsSeek(file, 0, 1), kBuffer + 1);
  EXPECT_EQ(file_bytes(scratch.path).size(), static_cast<std::size_t>(kBuffer))
      << "asking the position writes nothing";
  ASSERT_EQ(vlsClose(file), 0);
  EXPECT_EQ(file_bytes(scratch.path), data);
}

// A buffer filled by reading holds nothing to write: a write right after such reads goes on
// where they stopped, whether they came in pieces or as one whole buffer.
TEST(BufferedFile, AWriteRightAfterReadsThatFilledTheBufferLandsWhereTheyStopped) {
  ScratchFile scratch;
  Bytes data(3 * kBuffer);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  put_file(scratch.path, data);
  // 4096 fills the buffer with three reads, 12288 with one. The second round works on the file the
  // first one changed, which is why `data` is patched at the end of each round.
  for (const std::int32_t piece : {4096, static_cast<std::int32_t>(kBuffer)}) {
    VlsFile* file = vlsOpen(scratch.path.c_str(), nullptr, kReadWrite);
    ASSERT_NE(file, nullptr);
    Bytes got(kBuffer);
    for (std::int64_t at = 0; at < kBuffer; at += piece) {
      ASSERT_EQ(vlsRead(file, got.data() + at, piece), piece);
    }
    ASSERT_EQ(vlsWrite(file, "XY", 2), 2);
    EXPECT_EQ(vlsSeek(file, 0, 1), kBuffer + 2);
    // The read must come from just behind the two written bytes, offset 12290, not from where the
    // buffer was filled.
    std::uint8_t next = 0;
    ASSERT_EQ(vlsRead(file, &next, 1), 1);
    EXPECT_EQ(next, data[kBuffer + 2]);
    ASSERT_EQ(vlsClose(file), 0);
    data[kBuffer] = 'X';
    data[kBuffer + 1] = 'Y';
    EXPECT_EQ(file_bytes(scratch.path), data) << piece;
  }
}

TEST(BufferedFile, FlushKeepsThePositionSoTheNextWriteLandsWhereItWasSought) {
  ScratchFile scratch;
  VlsFile* file = vlsOpen(scratch.path.c_str(), nullptr, kCreateReadWrite);
  ASSERT_EQ(vlsWrite(file, "abcdefgh", 8), 8);
  ASSERT_EQ(vlsSeek(file, 2, 0), 2);
  // The flush writes and counts all 8 buffered bytes, although the position stands at 2.
  EXPECT_EQ(FlushVlsIO(file), 8);
  EXPECT_EQ(vlsSeek(file, 0, 1), 2);
  ASSERT_EQ(vlsWrite(file, "XY", 2), 2);
  // The fourth byte stays zero and ends the string for the comparison.
  char rest[4] = {};
  ASSERT_EQ(vlsRead(file, rest, 3), 3);
  EXPECT_STREQ(rest, "efg");
  ASSERT_EQ(vlsClose(file), 0);
  EXPECT_EQ(file_bytes(scratch.path), (Bytes{'a', 'b', 'X', 'Y', 'e', 'f', 'g', 'h'}));
}

TEST(BufferedFile, AFailedFlushKeepsTheBufferForALaterRetry) {
  ScratchFile scratch;
  VlsFile* file = vlsOpen(scratch.path.c_str(), nullptr, kCreateReadWrite);
  ASSERT_EQ(vlsWrite(file, "data", 4), 4);
  p::fail_file_operation_at(2);  // the flush's seek succeeds, its write fails
  // 50000 lies outside the buffer, so the seek has to write the four waiting bytes first, and it
  // fails along with that write.
  EXPECT_EQ(vlsSeek(file, 50000, 0), -1);
  p::fail_file_operation_at(0);
  // The error is given once and then cleared, so the second call returns 0.
  EXPECT_EQ(vlsError(file), -1);
  EXPECT_EQ(vlsError(file), 0);
  // The failed seek has neither moved the position nor dropped the bytes, so the next flush can
  // still write all four.
  EXPECT_EQ(vlsSeek(file, 0, 1), 4);
  EXPECT_EQ(FlushVlsIO(file), 4);
  ASSERT_EQ(vlsClose(file), 0);
  EXPECT_EQ(file_bytes(scratch.path), (Bytes{'d', 'a', 't', 'a'}));
}

TEST(BufferedFile, ClosingAFileThatCannotBeWrittenFails) {
  // On Linux /dev/full refuses each write for lack of space. The one-byte vlsWrite still succeeds
  // because it only reaches the buffer, which leaves the close to report the loss.
  VlsFile* full = vlsOpen("/dev/full", nullptr, kReadWrite);
  ASSERT_NE(full, nullptr);
  ASSERT_EQ(vlsWrite(full, "x", 1), 1);
  EXPECT_EQ(vlsClose(full), -1);

  // The end marker of a written memory file needs one more byte than the block has.
  OwnedBlock block(4);
  VlsOpenContext context = block.context(4);
  VlsFile* memory = vlsOpen(nullptr, &context, kCreateReadWrite);
  ASSERT_EQ(vlsWrite(memory, "abcd", 4), 4);
  // Armed only after the write, so the first allocation counted is the growth that the close
  // needs.
  p::fail_allocation_at(1);
  EXPECT_EQ(vlsClose(memory), -1);
  p::fail_allocation_at(0);
}

TEST(BufferedFile, SeeksThatWouldLeaveTheFileChangeNothing) {
  ScratchFile scratch;
  put_file(scratch.path, Bytes(100, 7));
  VlsFile* disk = vlsOpen(scratch.path.c_str(), nullptr, VLS_MODE_READ);
  ASSERT_NE(disk, nullptr);
  OwnedBlock block(10, Bytes{1, 2, 3, 0xFF});
  VlsOpenContext context = block.context();
  VlsFile* memory = vlsOpen(nullptr, &context, VLS_MODE_READ);
  ASSERT_NE(memory, nullptr);
  // The block has 10 bytes, but the data ends at the 0xFF, at index 3.
  ASSERT_EQ(context.block_size, 3u);

  struct Case {
    VlsFile* file;
    std::int32_t offset;
    std::uint32_t origin;
    std::int32_t result;
  } const cases[] = {
      {disk, 100, 0, 100}, {disk, 101, 0, -1}, {disk, -1, 0, -1},          {disk, 5, 3, -1},
      {disk, 0, 2, 100},   {disk, 10, 2, -1},  {disk, INT32_MAX, 2, -1},   {disk, -100, 2, 0},
      {disk, 90, 1, 90},   {disk, 11, 1, -1},  {memory, 3, 0, 3},          {memory, 4, 0, -1},
      {memory, -4, 2, -1}, {memory, -3, 2, 0}, {memory, 1, 2, -1},         {memory, 0, 2, 3},
      {memory, 9, 7, -1},  {memory, 2, 0, 2},  {memory, INT32_MAX, 1, -1},
  };
  for (const Case& c : cases) {
    const std::int32_t before = vlsSeek(c.file, 0, 1);
    EXPECT_EQ(vlsSeek(c.file, c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
    if (c.result < 0) {
      EXPECT_EQ(vlsSeek(c.file, 0, 1), before);
    }
    // Clears the error of a refused seek before the next case uses the same file.
    vlsError(c.file);
  }
  // A read-only block sought to its end stays as it was.
  ASSERT_EQ(vlsSeek(memory, 3, 0), 3);
  std::uint8_t byte = 0;
  // Reading at the end gives 0 bytes and is not an error, whereas a negative count is one.
  EXPECT_EQ(vlsRead(memory, &byte, 1), 0);
  EXPECT_EQ(mi_global_size(block.handle), 10u);
  EXPECT_EQ(vlsRead(memory, &byte, -1), -1);
  EXPECT_EQ(vlsWrite(memory, &byte, -1), -1);
  EXPECT_EQ(vlsClose(memory), 0);
  EXPECT_EQ(block.contents(), (Bytes{1, 2, 3, 0xFF, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(vlsClose(disk), 0);
}

TEST(MemoryFile, GrowsByItsStepWithZerosAndReopensWithItsExactData) {
  struct Case {
    std::uint32_t step;
    std::size_t written;
    std::size_t block_after_writes;
  } const cases[] = {{1, 9, 9}, {0, 5000, 8193}, {3, 7, 7}};
  for (const Case& c : cases) {
    OwnedBlock block(1);
    VlsOpenContext context = block.context(c.step);
    VlsFile* file = vlsOpen(nullptr, &context, kCreateReadWrite);
    ASSERT_NE(file, nullptr);
    Bytes data(c.written);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    // Without an end marker these zeros could not be told from the unused rest of the block.
    data.back() = 0;  // data ending in zeros keeps them
    data[data.size() - 2] = 0;
    ASSERT_EQ(vlsWrite(file, data.data(), static_cast<std::int32_t>(data.size())),
              static_cast<std::int32_t>(data.size()));
    EXPECT_EQ(mi_global_size(block.handle), std::max<std::size_t>(c.block_after_writes, 1))
        << "step " << c.step;
    ASSERT_EQ(vlsClose(file), 0);
    const Bytes closed = block.contents();
    // Strictly greater, because the marker needs a byte of its own. With step 1 the 9 bytes fill
    // the block, so closing has to grow it once more.
    ASSERT_GT(closed.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), closed.begin()));
    EXPECT_EQ(closed[data.size()], 0xFF);
    EXPECT_TRUE(
        std::all_of(closed.begin() + data.size() + 1, closed.end(), [](auto b) { return b == 0; }));

    context.block_size = static_cast<std::uint32_t>(closed.size());
    file = vlsOpen(nullptr, &context, VLS_MODE_READ);
    EXPECT_EQ(context.block_size, data.size());
    EXPECT_EQ(read_all(file), data);
    EXPECT_EQ(vlsClose(file), 0);
  }
}

TEST(MemoryFile, OwnBlockGrowsTwiceFor5000BytesAndGrowthFailureKeepsTheBlock) {
  VlsFile* file = vlsOpenMemFile(kCreateReadWrite);
  ASSERT_NE(file, nullptr);
  const Bytes data(5000, 0x11);
  ASSERT_EQ(vlsWrite(file, data.data(), 5000), 5000);
  EXPECT_EQ(read_all(file), data);
  ASSERT_EQ(vlsSeek(file, 8191, 0), 8191);  // the last byte of the grown block
  p::fail_allocation_at(1);
  // 'a' fits at 8191 and 'b' needs a larger block. The call fails as a whole, but 'a' stays
  // written and the position moves to 8192, as the checks below expect.
  EXPECT_EQ(vlsWrite(file, "ab", 2), -1);
  // Armed again so that the seek's own growth is the first allocation counted.
  p::fail_allocation_at(1);
  EXPECT_EQ(vlsSeek(file, 9000, 0), -1);
  p::fail_allocation_at(0);
  EXPECT_EQ(vlsError(file), -1);
  EXPECT_EQ(vlsSeek(file, 0, 1), 8192);
  // Asks for one byte more than the 8192 - 5000 = 3192 that are left. Leaving out the last two
  // elements skips the 'a' at 3191 and the byte the read never filled.
  Bytes tail(3193);
  ASSERT_EQ(vlsSeek(file, 5000, 0), 5000);
  ASSERT_EQ(vlsRead(file, tail.data(), 3193), 3192);
  EXPECT_TRUE(std::all_of(tail.begin(), tail.end() - 2, [](auto b) { return b == 0; }));
  EXPECT_EQ(tail[3191], 'a');
  EXPECT_EQ(vlsCloseandDelete(file, nullptr), 0);
}

TEST(OpenFile, TestDeleteWrapAndRefusedProcedures) {
  ScratchFile scratch;
  const std::string missing = scratch.path + ".missing";
  // In test mode the result is not a file but a number in a pointer's place: the attributes, or -1
  // if the file is missing. It must not be closed or read, and the next check shows that testing
  // creates nothing.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(vlsOpen(missing.c_str(), nullptr, VLS_MODE_TEST)), -1);
  EXPECT_EQ(p::file_attributes(p::utf8_to_utf16(missing)), p::kAttributeMissing);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(vlsOpen(scratch.path.c_str(), nullptr, VLS_MODE_TEST)),
            VLS_ATTRIBUTE_NORMAL);
  EXPECT_EQ(vlsOpen(missing.c_str(), nullptr, VLS_MODE_READ), nullptr);

  // A wrapped handle gets a buffer and stays open after close.
  const p::FileHandle native =
      p::file_open(p::utf8_to_utf16(scratch.path), p::FileAccess::kReadWrite, false);
  ASSERT_NE(native, p::kNoFile);
  VlsFile* wrapped = OpenVlsBuffer(native, nullptr);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(GetNativeFileHandle(wrapped), native);
  ASSERT_EQ(vlsWrite(wrapped, "wrapped", 7), 7);
  EXPECT_EQ(vlsClose(wrapped), 0);
  // A length of 7 also shows that closing the wrapper flushed its buffer to the handle.
  EXPECT_EQ(p::file_seek(native, 0, 2), 7) << "the handle is still open";
  p::file_close(native);

  // A procedure that refuses: an empty name goes on as a memory file only on a block.
  VectorFile refusing;
  VlsOpenContext context{};
  // The procedure receives this first field as its handle value at open, so here it carries the
  // address of the VectorFile and not of a block.
  context.block_address = reinterpret_cast<void**>(&refusing);
  context.procedure = VectorFile::open_call;
  EXPECT_EQ(vlsOpen("", &context, kCreateReadWrite), nullptr);
  // With a real name a refusal is no failure: the open goes on to the disk file, which therefore
  // has a native handle.
  VlsFile* named = vlsOpen(scratch.path.c_str(), &context, VLS_MODE_READ);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(GetNativeFileHandle(named) != 0, true);
  EXPECT_EQ(vlsCloseandDelete(named, scratch.path.c_str()), 0);
  EXPECT_EQ(p::file_attributes(p::utf8_to_utf16(scratch.path)), p::kAttributeMissing);

  // A procedure that accepts gets its context value at open; its close result counts only when
  // it is one of the library's own.
  refusing.open_result = reinterpret_cast<std::int64_t>(&refusing);
  refusing.close_result = -1;
  VlsFile* accepted = vlsOpen("x", &context, kCreateReadWrite);
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(GetNativeFileHandle(accepted), reinterpret_cast<std::uint64_t>(&refusing));
  EXPECT_EQ(vlsClose(accepted), 0);
  accepted = vlsOpen("x", &context, kCreateReadWrite);
  // Sets the flag by hand, so that the same -1 that was ignored a moment ago now becomes the
  // result of vlsClose.
  accepted->library_procedure = true;
  EXPECT_EQ(vlsClose(accepted), -1);
  // Both closes reached the procedure, whether or not its result counted.
  EXPECT_EQ(refusing.closes, 2);
  EXPECT_EQ(vlsClose(nullptr), -1);
  EXPECT_EQ(vlsRead(nullptr, nullptr, 1), 0);
}

// The search for the marker takes the last non-zero byte, so the close must clear the old 0xEE
// bytes behind it. If they stayed, index 9 would be taken for the marker and the length would be
// 9, not 3.
TEST(MemoryFile, ABlockCreatedOverOldDataReopensWithTheNewDataOnly) {
  OwnedBlock block(10, Bytes(10, 0xEE));
  VlsOpenContext context = block.context();
  VlsFile* file = vlsOpen(nullptr, &context, kCreateReadWrite);
  ASSERT_EQ(vlsWrite(file, "abc", 3), 3);
  ASSERT_EQ(vlsClose(file), 0);
  EXPECT_EQ(block.contents(), (Bytes{'a', 'b', 'c', 0xFF, 0, 0, 0, 0, 0, 0}));
  file = vlsOpen(nullptr, &context, VLS_MODE_READ);
  EXPECT_EQ(context.block_size, 3u);
  EXPECT_EQ(vlsClose(file), 0);
}

TEST(MemoryFile, ReopeningFindsTheDataBeforeTheMarkerAndTrailingZeros) {
  struct Case {
    Bytes block;
    std::uint32_t found;
  } const cases[] = {
      {{0, 0, 0, 0}, 0},     // all zeros: no data
      {{5, 0, 7, 0, 0}, 2},  // the last non-zero byte is taken for the marker
      {{5, 0, 0xFF}, 2},     // data that ends in zeros keeps them
      {{0xFF}, 0},
  };
  for (const Case& c : cases) {
    OwnedBlock block(c.block.size(), c.block);
    VlsOpenContext context = block.context();
    VlsFile* file = vlsOpen(nullptr, &context, VLS_MODE_READ);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(context.block_size, c.found);
    EXPECT_EQ(read_all(file), Bytes(c.block.begin(), c.block.begin() + c.found));
    EXPECT_EQ(vlsClose(file), 0);
  }
}

TEST(OpenFile, ARefusingProcedureWithABlockGoesOnAsAMemoryFile) {
  // A lambda converts to a plain function pointer only if it captures nothing, so it reaches the
  // block through a static pointer.
  static OwnedBlock* target = nullptr;
  OwnedBlock block(8, Bytes{'h', 'i', 0xFF});
  target = &block;
  VlsOpenContext context = block.context();
  context.procedure = [](std::uint64_t handle, std::uint32_t operation, void*,
                         std::uint32_t) -> std::int64_t {
    // The open sees the context's first field; refusing hands the open back.
    EXPECT_EQ(operation, static_cast<std::uint32_t>(VLS_IO_OPEN));
    EXPECT_EQ(handle, reinterpret_cast<std::uint64_t>(&target->address));
    return 0;
  };
  VlsFile* file = vlsOpen("", &context, VLS_MODE_READ);
  ASSERT_NE(file, nullptr);
  // No native handle: the file lives in the block, and its data stops before the 0xFF.
  EXPECT_EQ(GetNativeFileHandle(file), 0u);
  EXPECT_EQ(read_all(file), (Bytes{'h', 'i'}));
  EXPECT_EQ(vlsClose(file), 0);
}

TEST(OpenFile, CloseAndDeleteReleasesAMemoryBlockAndClearsItsOwner) {
  OwnedBlock block(16);
  VlsOpenContext context = block.context();
  VlsFile* file = vlsOpen(nullptr, &context, kCreateReadWrite);
  ASSERT_EQ(vlsWrite(file, "abc", 3), 3);
  EXPECT_EQ(vlsCloseandDelete(file, nullptr), 0);
  // The owner's pointer is cleared along with the release, so it is not left pointing at freed
  // memory.
  EXPECT_EQ(block.address, nullptr);
  EXPECT_FALSE(mi_global_is_live(block.handle));
}

}  // namespace
}  // namespace metaink::io::testing

namespace metaink::io::testing {
namespace {

// Opens, writes across the buffer, rereads and closes; false when any call reported a failure.
bool write_and_reread(const std::string& path, const Bytes& data, Bytes& seen) {
  // An empty path chooses a memory file on a block of its own.
  VlsFile* file = path.empty() ? vlsOpenMemFile(kCreateReadWrite)
                               : vlsOpen(path.c_str(), nullptr, kCreateReadWrite);
  if (file == nullptr) return false;
  const auto size = static_cast<std::int32_t>(data.size());
  // In the lines below the call stands before `&& ok`, so it runs even after an earlier failure.
  // With `ok` first, a failed write would skip the close and leave the file open.
  bool ok = vlsWrite(file, data.data(), size) == size;
  ok = vlsSeek(file, 0, 0) == 0 && ok;
  seen.assign(data.size(), 0);
  ok = vlsRead(file, seen.data(), size) == size && ok;
  // A memory file is closed with its block released, while a disk file is kept for the caller to
  // compare.
  ok = (path.empty() ? vlsCloseandDelete(file, nullptr) : vlsClose(file)) == 0 && ok;
  return ok;
}

// Fails the first operation, then the second and so on, until a run ends before reaching the nth.
// Each run must either report a failure or leave correct data.
TEST(BufferedFile, EveryFailingAllocationOrFileOperationIsReportedOrHarmless) {
  // 30000 bytes are two full buffers of 12288 and 5424 more, so data is written both during the
  // calls and from a part-filled buffer.
  Bytes data(30000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13);
  struct Kind {
    void (*arm)(std::uint64_t);
    std::uint64_t (*counted)();
    bool disk;
  } const kinds[] = {{p::fail_file_operation_at, p::file_operations_counted, true},
                     {p::fail_allocation_at, p::allocations_counted, true},
                     {p::fail_allocation_at, p::allocations_counted, false}};
  for (const Kind& kind : kinds) {
    for (std::uint64_t n = 1;; ++n) {
      ScratchFile scratch;
      Bytes seen;
      kind.arm(n);
      const bool ok = write_and_reread(kind.disk ? scratch.path : "", data, seen);
      // Read before the counter is armed with 0, while it still belongs to this run. A count below
      // n means nothing was made to fail, so larger numbers would add nothing.
      const bool reached = kind.counted() >= n;
      kind.arm(0);
      if (ok) {
        EXPECT_EQ(seen, data) << "failure " << n << " went unreported";
        if (kind.disk) {
          // Only the disk kinds leave something to compare after the close, since the memory
          // file's block is already gone.
          EXPECT_EQ(file_bytes(scratch.path), data) << "failure " << n;
        }
      }
      if (!reached) break;
    }
  }
}

}  // namespace
}  // namespace metaink::io::testing
