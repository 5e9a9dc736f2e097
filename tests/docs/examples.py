"""Builds and runs the C examples of docs/, so that they cannot drift from the library.

examples.py ROOT C_COMPILER LIBRARY SCRATCH [FLAGS...]: the driver of docs/drivers.md must see
the circle arrive as one POLYGON SET, and the picture of docs/filters.md, given a host, must
write an EMF that holds a polyline and a filled shape.
"""
import pathlib
import re
import shutil
import struct
import subprocess
import sys

root = pathlib.Path(sys.argv[1]).resolve()
compiler = sys.argv[2]
library = pathlib.Path(sys.argv[3]).resolve()
scratch = pathlib.Path(sys.argv[4]).resolve()
flags = sys.argv[5:]

EMR_HEADER, EMR_EOF = 1, 14
EMR_POLYLINE16, EMR_POLYLINE = 87, 4
FILLED = {2: "polybezier", 3: "polygon", 42: "ellipse", 86: "polygon16", 91: "polypolygon16",
          8: "polypolygon"}

HOST = r"""
#include <stdio.h>
#include "metaink/host.h"
#include "metaink/setup.h"
%s
int main(void) {
  FILE* profile = fopen("example.ini", "w");
  fputs("[duder]\nDriver=duder.7\n", profile);
  fclose(profile);
  uint64_t setup = CreateSetup(0, "example.ini", NULL, NULL);
  HostRecord host = {0};
  BindingContext* ctx = C_OpenCGI();
  if (C_Init(ctx, "example.emf", "", 0, setup, &host) != 0) return 1;
  picture(ctx);
  C_Term(ctx);
  C_CloseCGI(ctx);
  DestroySetup(setup);
  return 0;
}
"""


def block(document):
    found = re.findall(r"^```c\n(.*?)^```", (root / "docs" / document).read_text(), re.S | re.M)
    if not found:
        sys.exit(f"docs/{document} has no ```c block")
    return found[0]


def run(name, source):
    folder = scratch / name
    folder.mkdir(parents=True)
    (folder / "program.c").write_text(source)
    subprocess.run([compiler, "-std=c11", "-Wall", "-Wextra", "-Werror", *flags,
                    f"-I{root / 'include'}", "-o", "program", "program.c", str(library),
                    f"-Wl,-rpath,{library.parent}"], cwd=folder, check=True)
    return folder, subprocess.run(["./program"], cwd=folder, check=True, capture_output=True,
                                  text=True).stdout


shutil.rmtree(scratch, ignore_errors=True)

_, printed = run("driver", block("drivers.md"))
if "code 1032: 1\n" not in printed or "code 1036:" in printed:
    sys.exit(f"the counting driver did not see the circle as one polygon set:\n{printed}")

folder, _ = run("filter", '#include "metaink/binding.h"\n' + HOST % block("filters.md"))
data = (folder / "example.emf").read_bytes()
kinds, at = [], 0
while at + 8 <= len(data):
    kind, size = struct.unpack_from("<II", data, at)
    if size < 8 or at + size > len(data):
        sys.exit(f"record {kind} at {at} has a bad size {size}")
    kinds.append(kind)
    at += size
if kinds[:1] != [EMR_HEADER] or kinds[-1:] != [EMR_EOF] or at != len(data):
    sys.exit(f"not a whole EMF: {kinds}")
if EMR_POLYLINE16 not in kinds and EMR_POLYLINE not in kinds:
    sys.exit(f"no polyline among {kinds}")
if not any(kind in FILLED for kind in kinds):
    sys.exit(f"no filled shape among {kinds}")
