// Metafile handles: a finished picture handed from the driver to its host.
//
// A handle owns the metafile's bytes and knows its kind: a copy of them when it is made from
// bytes; made from a file, the file itself where the system allows, so that a long metafile on
// disk is not held in memory twice over. Making one checks the header, so a handle always names
// a file that a player can start reading: a WMF (standard, or with the placeable header in
// front) begins with type 1 or 2, a header of 9 words and version 0x100 or 0x300; an EMF begins
// with record type 1 and the " EMF" signature at byte 40. Handles are never reused within a
// process run, so a deleted one is reliably reported dead.
//
// On Windows a handle is the system's own metafile handle (a placeable header is kept beside
// it), and a device context is the system's: playing draws into it. On POSIX a host's device
// context is a sink: playing a metafile into it keeps a copy of the bytes there. Either way the
// device context keeps the bytes of the last metafile played into it when it was made by
// `sink_create`, which the host reads back through host.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace metaink::platform {

enum class MetafileKind : std::uint32_t { kNone = 0, kWmf = 1, kEmf = 2 };

using MetafileHandle = std::uint64_t;

// The kind that `bytes` start as, or kNone when the header is not a metafile's.
MetafileKind metafile_kind_of(std::span<const std::uint8_t> bytes);

// A handle over a copy of `bytes` when they start as a metafile of `kind`; 0 otherwise.
MetafileHandle metafile_from_bits(MetafileKind kind, std::span<const std::uint8_t> bytes);
// The same for a file (UTF-8 name); 0 when it cannot be read or is no such metafile. On POSIX
// the handle keeps the file open and reads it when its bytes are asked for.
MetafileHandle metafile_from_file(MetafileKind kind, const std::string& name);
// A new handle over the same bytes; 0 for a dead handle.
MetafileHandle metafile_copy(MetafileHandle handle);
// False for a dead handle.
bool metafile_delete(MetafileHandle handle);
// kNone for a dead handle.
MetafileKind metafile_kind(MetafileHandle handle);
// The bytes; empty for a dead handle.
std::vector<std::uint8_t> metafile_bytes(MetafileHandle handle);

// Device-context sinks. A sink keeps the bytes of the last metafile played into it.
std::uint64_t sink_create();
bool sink_delete(std::uint64_t sink);
// False when `sink` is no live sink (the metafile is then dropped).
bool sink_play(std::uint64_t sink, MetafileHandle metafile);
std::vector<std::uint8_t> sink_bytes(std::uint64_t sink);

}  // namespace metaink::platform
