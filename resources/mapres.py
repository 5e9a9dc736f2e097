#!/usr/bin/env python3
"""Writes the character-set mapping tables ("MAPRES") that the library links in.

The code-page tables come from Python's codecs; the table from the character identifiers of the
Adobe-Japan1 collection to Shift-JIS codes inverts the 90ms-RKSJ CMaps (horizontal and vertical).

Layout, little-endian throughout: a u32 size of the whole resource (this field included), then
the tables one after another, then one byte 0xFF. A table is {u32 from mask, u32 to mask, u32 0,
u32 pair count n} and n pairs {u16 from code, u16 to code} sorted ascending by the from code.
Reversed, a table answers the lowest of the codes that share a value, unless a preference table
after the ten full ones (its sets the other way round, holding only such values) names another:
so a reversed look-up gives the code that the code page's own encoder gives.

Usage: mapres.py CMAP_DIRECTORY OUTPUT.inc
The output is the resource as a list of byte values, to be included in a C++ array.
"""

import os
import re
import struct
import sys

UNICODE = 0x20010000
SHIFT_JIS = 0x40000100
PDF_CID = 0x20001000

# Bytes that lead a 2-byte code, by code page; the decoder of the library keeps the same ranges.
LEAD_BYTES = {
    "cp932": [(0x81, 0x9F), (0xE0, 0xFC)],
    "cp950": [(0x81, 0xFE)],
    "cp936": [(0x81, 0xFE)],
    "cp949": [(0x81, 0xFE)],
}

# (from mask, to mask, codec, first code): the code-page tables, in the order of the resource.
CODE_PAGES = [
    (0x1, UNICODE, "cp1252", 0),
    (0x2, UNICODE, "cp437", 0),
    (0x4, UNICODE, "cp850", 0),
    (0x10, UNICODE, "latin-1", 0),
    (0x20, UNICODE, "mac-latin2", 32),
    (SHIFT_JIS, UNICODE, "cp932", 0),
    (0x40000200, UNICODE, "cp950", 0),
    (0x40000400, UNICODE, "cp936", 0),
    (0x40000800, UNICODE, "cp949", 0),
]


def is_lead(codec, byte):
    return any(lo <= byte <= hi for lo, hi in LEAD_BYTES.get(codec, []))


def decoded(codec, raw):
    """The one BMP character that `raw` decodes to, or None."""
    try:
        text = raw.decode(codec)
    except UnicodeDecodeError:
        return None
    if len(text) != 1 or ord(text) > 0xFFFF:
        return None
    return ord(text)


def code_page_pairs(codec, first):
    pairs = []
    for byte in range(first, 256):
        if is_lead(codec, byte):
            for trail in range(256):
                unit = decoded(codec, bytes([byte, trail]))
                if unit is not None:
                    pairs.append((byte * 256 + trail, unit))
        else:
            unit = decoded(codec, bytes([byte]))
            if unit is not None:
                pairs.append((byte, unit))
    return pairs


def cmap_codes(path):
    """(code, identifier) of every range and single mapping of a CMap file."""
    found = []
    section = None
    with open(path, encoding="latin-1") as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[-1] in ("begincidrange", "begincidchar"):
                section = words[-1]
                continue
            if words[0] in ("endcidrange", "endcidchar"):
                section = None
                continue
            if section == "begincidrange":
                low, high, cid = re.findall(r"<([0-9a-fA-F]+)>", line) + [words[-1]]
                for offset in range(int(high, 16) - int(low, 16) + 1):
                    found.append((int(low, 16) + offset, int(cid) + offset))
            elif section == "begincidchar":
                code = re.findall(r"<([0-9a-fA-F]+)>", line)[0]
                found.append((int(code, 16), int(words[-1])))
    return found


def identifier_pairs(directory):
    """Each identifier to the Shift-JIS code that names it; of several, the code that the
    code page round-trips, else the lowest."""
    codes = {}
    for name in ("90ms-RKSJ-H", "90ms-RKSJ-V"):
        for code, cid in cmap_codes(os.path.join(directory, name)):
            codes.setdefault(cid, set()).add(code)

    def round_trips(code):
        raw = bytes([code]) if code < 256 else bytes([code >> 8, code & 0xFF])
        try:
            return raw.decode("cp932").encode("cp932") == raw
        except (UnicodeDecodeError, UnicodeEncodeError):
            return False

    pairs = []
    for cid in sorted(codes):
        if cid > 0xFFFF:
            continue
        candidates = sorted(codes[cid])
        kept = [c for c in candidates if round_trips(c)]
        pairs.append((cid, (kept or candidates)[0]))
    return pairs


def preferences(codec, pairs):
    """(unicode, code) for each value that several codes share where the code page's encoder
    gives another code than the lowest."""
    codes = {}
    for code, unit in pairs:
        codes.setdefault(unit, []).append(code)
    chosen = []
    for unit, shared in sorted(codes.items()):
        if len(shared) < 2:
            continue
        raw = chr(unit).encode(codec)
        code = raw[0] if len(raw) == 1 else raw[0] * 256 + raw[1]
        if code in shared and code != min(shared):
            chosen.append((unit, code))
    return chosen


def table(from_mask, to_mask, pairs):
    pairs = sorted(pairs)
    out = struct.pack("<4I", from_mask, to_mask, 0, len(pairs))
    return out + b"".join(struct.pack("<2H", a, b) for a, b in pairs)


def main():
    directory, output = sys.argv[1], sys.argv[2]
    pages = [(f, t, codec, code_page_pairs(codec, first)) for f, t, codec, first in CODE_PAGES]
    body = b"".join(table(f, t, pairs) for f, t, _, pairs in pages)
    body += table(PDF_CID, SHIFT_JIS, identifier_pairs(directory))
    # After the full tables: the code that a reversed table answers where the lowest is not it.
    for f, t, codec, pairs in pages:
        chosen = preferences(codec, pairs)
        if chosen:
            body += table(t, f, chosen)
    resource = struct.pack("<I", 4 + len(body) + 1) + body + b"\xff"
    lines = []
    for start in range(0, len(resource), 24):
        lines.append(",".join(str(b) for b in resource[start:start + 24]) + ",")
    with open(output + ".tmp", "w") as f:
        f.write("// Generated by resources/mapres.py; do not edit.\n")
        f.write("\n".join(lines) + "\n")
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
