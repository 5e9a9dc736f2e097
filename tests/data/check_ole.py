"""Judges a compound file with olefile in strict mode.

Usage: check_ole.py FILE [STREAM=EXPECTED_FILE]...
Every named stream must hold exactly the expected file's bytes; olefile must report no
defect; the header's table counts must match the tables; every sibling tree must be ordered
by name length, then upper-cased name. Exit 0 when all holds, else 1 with the reasons.
"""
import struct
import sys

import olefile


def main():
    path = sys.argv[1]
    problems = []
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    for issue in ole.parsing_issues:
        problems.append("olefile: %r" % (issue,))
    for pair in sys.argv[2:]:
        stream, expected = pair.split("=", 1)
        with open(expected, "rb") as f:
            wanted = f.read()
        got = ole.openstream(stream.split("/")).read()
        if got != wanted:
            problems.append("%s: %d bytes, wanted %d" % (stream, len(got), len(wanted)))

    with open(path, "rb") as f:
        data = f.read()
    header = data[:512]
    fat_sectors, first_dir = struct.unpack_from("<II", header, 44)
    first_difat, difat_sectors = struct.unpack_from("<II", header, 68)
    sectors = (len(data) - 512 + 511) // 512
    if fat_sectors * 128 < sectors:
        problems.append("%d FAT sectors cannot cover %d sectors" % (fat_sectors, sectors))
    listed = [s for s in struct.unpack_from("<109I", header, 76) if s != 0xFFFFFFFF]
    difat = first_difat
    for _ in range(difat_sectors):
        words = struct.unpack_from("<128I", data, (difat + 1) * 512)
        listed += [s for s in words[:127] if s != 0xFFFFFFFF]
        difat = words[127]
    if len(listed) != fat_sectors:
        problems.append("header counts %d FAT sectors, DIFAT lists %d" % (fat_sectors, len(listed)))
    if difat_sectors and difat != 0xFFFFFFFE:
        problems.append("last DIFAT link %x" % difat)

    def key(entry):
        return (len(entry.name), entry.name.upper())

    def in_order(sid, out):
        if sid == 0xFFFFFFFF:
            return
        entry = ole.direntries[sid]
        in_order(entry.sid_left, out)
        out.append(key(entry))
        in_order(entry.sid_right, out)

    for entry in ole.direntries:
        if entry is not None and entry.entry_type in (1, 5) and entry.sid_child != 0xFFFFFFFF:
            names = []
            in_order(entry.sid_child, names)
            if names != sorted(names):
                problems.append("siblings of %r out of order: %r" % (entry.name, names))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
