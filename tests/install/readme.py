"""Builds and runs the C program of README.md, so that the README cannot drift from the library.

readme.py README C_COMPILER INCLUDE_DIR LIBRARY SCRATCH [FLAGS...]: takes the first ```c block,
compiles it against the headers and the built library, runs it in SCRATCH, and reads the EMF
that it writes: a header that gives its own size, a filled polygon in red, and an end record.
"""
import pathlib
import re
import shutil
import struct
import subprocess
import sys

EMR_HEADER, EMR_POLYGON, EMR_POLYGON16, EMR_EOF = 1, 3, 86, 14
EMR_CREATEBRUSHINDIRECT = 39
EMF_SIGNATURE = 0x464D4520  # " EMF"
RED = 0x0000FF  # COLORREF: red in the low byte; the top byte may mark a palette-relative colour


def records(data):
    at = 0
    while at + 8 <= len(data):
        kind, size = struct.unpack_from("<II", data, at)
        if size < 8 or size % 4 or at + size > len(data):
            sys.exit(f"record {kind} at {at} has a bad size {size}")
        yield kind, data[at + 8 : at + size]
        at += size
    if at != len(data):
        sys.exit(f"{len(data) - at} bytes after the last record")


def main():
    readme, compiler, include, library, scratch = sys.argv[1:6]
    flags = sys.argv[6:]
    blocks = re.findall(r"^```c\n(.*?)^```", pathlib.Path(readme).read_text(), re.S | re.M)
    if not blocks:
        sys.exit("README.md has no ```c block")
    scratch = pathlib.Path(scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir(parents=True)
    (scratch / "program.c").write_text(blocks[0])
    library = pathlib.Path(library)
    subprocess.run([compiler, "-std=c11", "-Wall", "-Wextra", "-Werror", *flags, f"-I{include}",
                    "-o", "program", "program.c", str(library), f"-Wl,-rpath,{library.parent}"],
                   cwd=scratch, check=True)
    subprocess.run(["./program"], cwd=scratch, check=True)

    written = sorted(scratch.glob("*.emf"))
    if len(written) != 1:
        sys.exit(f"the program wrote {len(written)} EMF files")
    data = written[0].read_bytes()
    found = list(records(data))
    kind, header = found[0]
    if kind != EMR_HEADER or struct.unpack_from("<I", header, 32)[0] != EMF_SIGNATURE:
        sys.exit("no EMF header")
    if struct.unpack_from("<I", header, 40)[0] != len(data):
        sys.exit("the header's size is not the file's")
    if found[-1][0] != EMR_EOF:
        sys.exit("no end record")
    kinds = [kind for kind, _ in found]
    if EMR_POLYGON not in kinds and EMR_POLYGON16 not in kinds:
        sys.exit(f"no polygon among the records {kinds}")
    brushes = [struct.unpack_from("<III", body, 4) for kind, body in found
               if kind == EMR_CREATEBRUSHINDIRECT]
    if not any(colour & 0xFFFFFF == RED for _, colour, _ in brushes):
        sys.exit(f"no red brush among {brushes}")


if __name__ == "__main__":
    main()
