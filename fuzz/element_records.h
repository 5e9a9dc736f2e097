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
#include <cstdlib>
#include <string>
#include <vector>

#include "binding/context.h"
#include "budget.h"
#include "element/codes.h"
#include "hosting.h"
#include "metaink/binding.h"
#include "metaink/driver.h"
#include "metaink/host.h"
#include "metaink/setup.h"

namespace metaink::fuzz {

inline constexpr element::Code kCodes[] = {
#include "element_codes.inc"
};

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
// built-in driver directly), writing into memory, and hands each finished metafile's bytes to
// `take` as it ends: the records may end the metafile and begin others.
template <typename Take>
void run_records(const std::uint8_t* data, std::size_t size, std::uint16_t mode, Take take) {
  if (size < 1) return;
  const std::uint8_t choices = data[0];
  HostRecord host{};
  BindingContext* ctx = C_OpenCGI();
  if (ctx == nullptr) return;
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
      // While a metafile is written the handle is the block it grows in, which belongs to the
      // library; a metafile handle there is a finished metafile, which the next BEGIN METAFILE
      // would otherwise replace unread.
      if (mi_metafile_kind(host.result_handle) != MI_METAFILE_NONE) take(take_result(host));
      at += length;
    }
    C_EndPic(ctx);
    C_CloseDevice(ctx);
  }
  C_Term(ctx);
  C_CloseCGI(ctx);
  if (host.result_handle != 0) take(take_result(host));
}

// The bytes of all the metafiles that one input wrote, for the targets' output budget.
inline std::size_t records_output_bytes(const std::uint8_t* data, std::size_t size,
                                        std::uint16_t mode) {
  std::size_t total = 0;
  run_records(data, size, mode,
              [&](const std::vector<std::uint8_t>& file) { total += file.size(); });
  return total;
}

}  // namespace metaink::fuzz
