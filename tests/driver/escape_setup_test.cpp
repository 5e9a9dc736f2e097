// EscapeSetup: settings set and read back, refusals, and the profile lines it writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/d_setup/setup_record.h"
#include "driver/setup_support.h"
#include "metaink/setup.h"

namespace metaink::driver {
namespace {

using testing::ProfileDirectory;
using testing::read_text;
using testing::ScratchSetup;
using testing::write_text;

std::int32_t escape_value(std::uint64_t setup, std::uint32_t code, std::int32_t value,
                          std::int32_t size = 4, std::int32_t write = 0) {
  return EscapeSetup(setup, code, size, &value, nullptr, write);
}

std::int32_t escape_byte(std::uint64_t setup, std::uint32_t code, std::uint8_t value) {
  return EscapeSetup(setup, code, 1, &value, nullptr, 0);
}

TEST(EscapeSetup, ValuesBecomeSettings) {
  ProfileDirectory dir;
  struct Case {
    std::uint32_t code;
    std::int32_t value;
    std::int32_t size;
    std::int32_t result;
    std::int32_t SetupRecord::*field;
    std::int32_t wanted;
  };
  const Case cases[] = {
      {SETUP_ESCAPE_COLOUR_MODE, 101, 4, 1, &SetupRecord::colour_mode, 103},
      {SETUP_ESCAPE_COLOUR_MODE, 105, 4, 1, &SetupRecord::colour_mode, 107},
      {SETUP_ESCAPE_COLOUR_MODE, 100, 4, -1, &SetupRecord::colour_mode, 103},
      {SETUP_ESCAPE_COLOUR_MODE, 106, 4, -1, &SetupRecord::colour_mode, 103},
      {SETUP_ESCAPE_COLOUR_MODE, 104, 2, -1, &SetupRecord::colour_mode, 103},
      {SETUP_ESCAPE_TEXT_MODE, 111, 4, 1, &SetupRecord::text_mode, 116},
      {SETUP_ESCAPE_TEXT_MODE, 112, 4, -1, &SetupRecord::text_mode, 115},
      {SETUP_ESCAPE_LINE_MODE, 121, 4, 1, &SetupRecord::line_mode, 120},
      {SETUP_ESCAPE_LINE_MODE, 119, 4, -1, &SetupRecord::line_mode, 119},
      {SETUP_ESCAPE_FILL_MODE, 131, 4, 1, &SetupRecord::fill_mode, 123},
      {SETUP_ESCAPE_FILL_MODE, 132, 4, -1, &SetupRecord::fill_mode, 122},
      {SETUP_ESCAPE_BAND_RASTER, 9, 4, 1, &SetupRecord::band_raster_data, 9},
      {SETUP_ESCAPE_BAND_RASTER, 9, 2, 1, &SetupRecord::band_raster_data, 0},
      {SETUP_ESCAPE_SEND_METAFILES, 5, 4, 1, &SetupRecord::send_metafiles, 1},
      {SETUP_ESCAPE_SEND_METAFILES, 5, 2, -1, &SetupRecord::send_metafiles, 0},
      {SETUP_ESCAPE_FORCE_STANDARD, 1, 4, 1, &SetupRecord::force_standard_wmf, 1},
      {SETUP_ESCAPE_FORCE_STANDARD, 1, 8, 1, &SetupRecord::force_standard_wmf, 0},
  };
  for (const Case& c : cases) {
    const ScratchSetup setup;
    EXPECT_EQ(escape_value(setup.handle, c.code, c.value, c.size), c.result)
        << c.code << " " << c.value;
    EXPECT_EQ(setup.get().*c.field, c.wanted) << c.code << " " << c.value;
  }
}

TEST(EscapeSetup, FlagsAndReadBacks) {
  ProfileDirectory dir;
  const ScratchSetup setup;
  EXPECT_EQ(escape_byte(setup.handle, SETUP_ESCAPE_BACKGROUND, 0), 1);
  std::int32_t background = -1;
  EXPECT_EQ(EscapeSetup(setup.handle, SETUP_ESCAPE_GET_BACKGROUND, 4, nullptr, &background, 0), 1);
  EXPECT_EQ(background, 0);
  EXPECT_EQ(escape_byte(setup.handle, SETUP_ESCAPE_BACKGROUND, 7), 1);
  EXPECT_EQ(setup.get().background_rectangle, 1);
  EXPECT_EQ(escape_byte(setup.handle, SETUP_ESCAPE_GRADIENTS, 0), 1);
  EXPECT_EQ(setup.get().gradient_mode, 0);
  std::uint16_t cancelled = 9;
  EXPECT_EQ(EscapeSetup(setup.handle, SETUP_ESCAPE_CANCELLED, 2, nullptr, &cancelled, 0), 1);
  EXPECT_EQ(cancelled, 0);
  int procedure_stand_in = 0;
  EXPECT_EQ(
      EscapeSetup(setup.handle, SETUP_ESCAPE_OPEN_PROCEDURE, 8, &procedure_stand_in, nullptr, 0),
      1);
  EXPECT_EQ(reinterpret_cast<void*>(setup.get().host_open), &procedure_stand_in);
  EXPECT_EQ(EscapeSetup(setup.handle, 99, 4, nullptr, nullptr, 0), 0);
}

TEST(EscapeSetup, HostValueBelongsToItsRecord) {
  ProfileDirectory dir;
  const ScratchSetup first;
  const ScratchSetup second;
  int a = 0, b = 0;
  EXPECT_EQ(EscapeSetup(first.handle, SETUP_ESCAPE_SET_HOST_VALUE, 8, &a, nullptr, 0), 1);
  EXPECT_EQ(EscapeSetup(second.handle, SETUP_ESCAPE_SET_HOST_VALUE, 8, &b, nullptr, 0), 1);
  std::uint64_t value = 0;
  EXPECT_EQ(EscapeSetup(first.handle, SETUP_ESCAPE_GET_HOST_VALUE, 8, nullptr, &value, 0), 1);
  EXPECT_EQ(value, reinterpret_cast<std::uintptr_t>(&a));
  EXPECT_EQ(EscapeSetup(second.handle, SETUP_ESCAPE_GET_HOST_VALUE, 8, nullptr, &value, 0), 1);
  EXPECT_EQ(value, reinterpret_cast<std::uintptr_t>(&b));
}

TEST(EscapeSetup, HostDataAndPaletteCopiesStayInsideTheirAreas) {
  ProfileDirectory dir;
  const ScratchSetup setup;
  std::uint8_t in[kHostDataSize + 1];
  for (std::size_t i = 0; i < sizeof in; ++i) in[i] = static_cast<std::uint8_t>(i + 1);
  std::uint8_t out[kHostDataSize + 1] = {};
  EXPECT_EQ(EscapeSetup(setup.handle, SETUP_ESCAPE_SET_HOST_DATA, 263, in, nullptr, 0), 1);
  EXPECT_EQ(EscapeSetup(setup.handle, SETUP_ESCAPE_GET_HOST_DATA, 263, nullptr, out, 0), 1);
  EXPECT_EQ(std::memcmp(in, out, 263), 0);
  EXPECT_EQ(out[263], 0);
  for (const std::int32_t size : {264, -1})
    for (const std::uint32_t code : {SETUP_ESCAPE_SET_HOST_DATA, SETUP_ESCAPE_GET_HOST_DATA})
      EXPECT_EQ(EscapeSetup(setup.handle, code, size, in, out, 0), -1) << code << " " << size;
  EXPECT_EQ(EscapeSetup(setup.handle, SETUP_ESCAPE_SET_HOST_DATA, 4, nullptr, nullptr, 0), -1);

  std::uint8_t palette[4 + 4 * 256];
  std::memset(palette, 0xEE, sizeof palette);
  EXPECT_EQ(EscapeSetup(setup.handle, SETUP_ESCAPE_PALETTE, 0, nullptr, palette, 0), 0);
  EXPECT_EQ(palette[0], 0xEE);  // nothing written for an empty palette
  {
    const LockedSetup locked(setup.handle);
    locked.record->palette.count = 2;
    locked.record->palette.entries[1] = {10, 20, 30, 0};
  }
  EXPECT_EQ(EscapeSetup(setup.handle, SETUP_ESCAPE_PALETTE, 0, nullptr, palette, 0), 2);
  const std::uint8_t wanted[] = {0x00, 0x03, 2, 0, 0, 0, 0, 0, 10, 20, 30, 0};
  EXPECT_EQ(std::memcmp(palette, wanted, sizeof wanted), 0);
  EXPECT_EQ(palette[sizeof wanted], 0xEE);
}

TEST(EscapeSetup, RefusesDeadHandlesAndNullPointers) {
  ProfileDirectory dir;
  std::int32_t value = 101;
  EXPECT_EQ(EscapeSetup(0, SETUP_ESCAPE_COLOUR_MODE, 4, &value, nullptr, 0), -1);
  const std::uint64_t dead = CreateSetup(0, nullptr, nullptr, nullptr);
  DestroySetup(dead);
  EXPECT_EQ(EscapeSetup(dead, SETUP_ESCAPE_COLOUR_MODE, 4, &value, nullptr, 0), -1);
  const ScratchSetup setup;
  for (const std::uint32_t code :
       {SETUP_ESCAPE_COLOUR_MODE, SETUP_ESCAPE_BACKGROUND, SETUP_ESCAPE_TRANSPARENCY,
        SETUP_ESCAPE_BAND_RASTER, SETUP_ESCAPE_SEND_METAFILES, SETUP_ESCAPE_FORCE_STANDARD})
    EXPECT_EQ(EscapeSetup(setup.handle, code, 4, nullptr, nullptr, 0), -1) << code;
  for (const std::uint32_t code :
       {SETUP_ESCAPE_CANCELLED, SETUP_ESCAPE_GET_HOST_VALUE, SETUP_ESCAPE_GET_BACKGROUND})
    EXPECT_EQ(EscapeSetup(setup.handle, code, 4, nullptr, nullptr, 0), -1) << code;
}

TEST(EscapeSetup, WritesTheProfileThatTheNextSetupReads) {
  ProfileDirectory dir;
  const std::string before =
      "; the host's profile\n[duder]\nColor Mode=103\nDriver=duder.7\n\n[other]\nkeep=1\n";
  write_text(dir.library_profile, before);
  {
    const ScratchSetup setup;
    EXPECT_EQ(escape_value(setup.handle, SETUP_ESCAPE_COLOUR_MODE, 104, 4, 1), 1);
    EXPECT_EQ(escape_value(setup.handle, SETUP_ESCAPE_LINE_MODE, 121, 4, 1), 1);
    EXPECT_EQ(escape_value(setup.handle, SETUP_ESCAPE_TEXT_MODE, 111, 4, 1), 1);
    EXPECT_EQ(escape_value(setup.handle, SETUP_ESCAPE_SEND_METAFILES, 3, 4, 1), 1);
    EXPECT_EQ(escape_value(setup.handle, SETUP_ESCAPE_FILL_MODE, 131, 4, 0), 1);  // not written
    EXPECT_EQ(escape_byte(setup.handle, SETUP_ESCAPE_TRANSPARENCY, 0), 1);        // always written
    EXPECT_EQ(setup.get().emulate_transparency, 1);  // the record itself is not changed
    EXPECT_EQ(escape_value(setup.handle, SETUP_ESCAPE_COLOUR_MODE, 100, 4, 1), -1);
  }
  EXPECT_EQ(read_text(dir.library_profile),
            "; the host's profile\n[duder]\nColor Mode=106\nDriver=duder.7\nLine Mode=120\n"
            "Text Mode=116\nSend Metafiles=1\nEmulate Transparency=FALSE\n\n[other]\nkeep=1\n");
  const ScratchSetup again;
  const SetupRecord r = again.get();
  EXPECT_EQ(r.colour_mode, 106);
  EXPECT_EQ(r.line_mode, 120);
  EXPECT_EQ(r.send_metafiles, 1);
  EXPECT_EQ(r.emulate_transparency, 0);
  EXPECT_EQ(r.text_mode, 115);  // written, never read back
  EXPECT_EQ(escape_byte(again.handle, SETUP_ESCAPE_TRANSPARENCY, 1), 1);
  EXPECT_NE(read_text(dir.library_profile).find("Emulate Transparency=TRUE\n"), std::string::npos);
}

TEST(EscapeSetup, WithoutAProfileNothingIsWritten) {
  ProfileDirectory dir;
  const ScratchSetup setup;
  EXPECT_EQ(escape_value(setup.handle, SETUP_ESCAPE_COLOUR_MODE, 102, 4, 1), 1);
  EXPECT_EQ(setup.get().colour_mode, 104);
  EXPECT_FALSE(std::filesystem::exists(dir.library_profile));
}

}  // namespace
}  // namespace metaink::driver
