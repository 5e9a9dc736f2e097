// A metafile written by the record writers into a memory file, framed as a whole file from the
// writers' running totals, so that the reader checks the totals against what was written.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "driver/errors.h"
#include "driver/metafile/output.h"
#include "driver/metafile/records.h"
#include "metaink/io.h"
#include "support/metafile_reader.h"

namespace metaink::driver::testing {

using metaink::testing::Format;
using Bytes = std::vector<std::uint8_t>;

struct Recording {
  ErrorState errors;
  VlsFile* file = nullptr;
  std::unique_ptr<MetafileOutput> out;

  explicit Recording(Format format);
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  MetafileOutput* output() { return out.get(); }
  // The records written since the head, split by the reader.
  metaink::testing::Metafile records();
  // The whole file: the head rewritten from the totals, the records, and the EOF record. An EMF
  // head declares `bounds` in device units of one millimetre.
  Bytes finish(const Box& bounds = {0, 0, 1000, 1000});
  // The error codes on the stack, oldest first.
  std::vector<std::uint16_t> error_codes() const;

 private:
  Bytes bytes();
  bool finished_ = false;
};

}  // namespace metaink::driver::testing
