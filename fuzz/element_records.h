// Element records from fuzzer input, sent to an attached context as a filter's calls would send
// them: each record is a code picked from the list of element codes and raw parameter bytes.
//
// The input starts with a byte of choices (output kind, integer or real VDCs), then records of
// a two-byte code index, a two-byte parameter length and the parameters. The picture around
// them is opened and closed through the exported functions, so a record lands in an open
// picture body unless it closes the body itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "binding/context.h"
#include "budget.h"
#include "element/codes.h"
#include "metaink/binding.h"
#include "metaink/driver.h"
#include "metaink/host.h"
#include "metaink/setup.h"
#include "platform/platform.h"

namespace metaink::fuzz {

inline constexpr element::Code kCodes[] = {
#include "element_codes.inc"
};

// The folder of the profiles, made once and removed when the process ends (it outlives the
// static objects, so that the removal can still name it).
inline const std::string& profile_folder() {
  static const std::string* folder = [] {
    const std::string file = platform::temp_file_create("metaink-fuzz");
    std::remove(file.c_str());
    const auto* made = new std::string(file + ".d");
    std::filesystem::create_directories(*made);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(profile_folder(), ignored);
    });
    return made;
  }();
  return *folder;
}

// A setup record per output kind, from a profile of its own, made once.
inline std::uint64_t setup_for(int kind) {
  static std::uint64_t setups[2] = {};
  std::uint64_t& setup = setups[kind == 7 ? 0 : 1];
  if (setup != 0) return setup;
  const std::string& folder = profile_folder();
  const std::string ini = folder + "/filter" + std::to_string(kind) + ".ini";
  std::ofstream(ini) << "[duder]\nDriver=duder." << kind << "\n";
  setup = CreateSetup(0, ini.c_str(), nullptr, nullptr);
  return setup;
}

// Records that may pass their cells by address, and where their precision lies among the
// parameters: a negative precision makes the record carry the address of the caller's cells,
// memory that no check can judge, so the fuzzer keeps the precision non-negative.
struct AddressedCells {
  element::Code code;
  std::size_t precision;
};
inline constexpr AddressedCells kAddressedCells[] = {
    {element::kCellArray, 104 - element::kHeader32},
    {element::kPatternTable, 36 - element::kHeader32},
    {element::kPelArray, 76 - element::kHeader32},
};

inline void keep_cells_in_record(element::Code code, std::vector<std::uint8_t>& parameters) {
  for (const AddressedCells& cells : kAddressedCells) {
    if (cells.code == code && parameters.size() >= cells.precision + 4) {
      parameters[cells.precision + 3] &= 0x7F;
    }
  }
}

inline std::uint16_t load16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// Runs one input through a context attached in `mode` (0 through the emulation layer, 1 to the
// built-in driver directly), writing into memory; the finished metafile's bytes.
inline std::vector<std::uint8_t> run_records(const std::uint8_t* data, std::size_t size,
                                             std::uint16_t mode) {
  std::vector<std::uint8_t> file;
  if (size < 1) return file;
  const std::uint8_t choices = data[0];
  HostRecord host{};
  BindingContext* ctx = C_OpenCGI();
  if (ctx == nullptr) return file;
  if (C_Init(ctx, "", "", mode, setup_for((choices & 1) != 0 ? 7 : 3), &host) == 0) {
    C_OpenDevice(ctx, "fuzz");
    CSetVDCType(ctx, (choices & 2) != 0 ? 1 : 0);
    C_BeginPic(ctx, "fuzz");
    C_BeginPicBody(ctx);
    std::size_t at = 1;
    while (size - at >= 4) {
      const element::Code code = kCodes[load16(data + at) % std::size(kCodes)];
      std::size_t length = load16(data + at + 2);
      at += 4;
      if (length > size - at) length = size - at;
      std::vector<std::uint8_t> parameters(data + at, data + at + length);
      keep_cells_in_record(code, parameters);
      ctx->slots.begin(*ctx, code);
      ctx->slots.raw(*ctx, static_cast<std::int32_t>(parameters.size()), parameters.data());
      ctx->slots.end(*ctx);
      at += length;
    }
    C_EndPic(ctx);
    C_CloseDevice(ctx);
  }
  C_Term(ctx);
  C_CloseCGI(ctx);
  if (host.result_handle != 0) {
    if (mi_metafile_kind(host.result_handle) != MI_METAFILE_NONE) {
      file.resize(mi_metafile_bytes(host.result_handle, nullptr, 0));
      mi_metafile_bytes(host.result_handle, file.data(), file.size());
      mi_metafile_delete(host.result_handle);
    } else {
      const auto* at = static_cast<const std::uint8_t*>(mi_global_lock(host.result_handle));
      if (at != nullptr) file.assign(at, at + mi_global_size(host.result_handle));
      mi_global_unlock(host.result_handle);
      mi_global_free(host.result_handle);
    }
  }
  return file;
}

}  // namespace metaink::fuzz
