"""Builds and runs the C examples of docs/, so that they cannot drift from the library.

examples.py ROOT C_COMPILER LIBRARY SCRATCH [FLAGS...]: the driver of docs/drivers.md must see
the circle arrive as one POLYGON SET and its text as TEXT, and no text once its text entry is
left emulated; the picture of docs/filters.md, given a host, must write an EMF that holds a
polyline and a filled shape; the host of docs/hosting.md must read back from memory a whole EMF
and a whole placeable WMF whose headers hold the bounds that the host record received; and
host_statements.c must find every statement it tries true.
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
EMF_SIGNATURE = 0x464D4520  # " EMF"
PLACEABLE_KEY = 0x9AC6CDD7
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
    ran = subprocess.run(["./program"], cwd=folder, capture_output=True, text=True)
    if ran.returncode != 0:
        sys.exit(f"docs example {name} failed ({ran.returncode}):\n{ran.stdout}{ran.stderr}")
    return folder, ran.stdout


shutil.rmtree(scratch, ignore_errors=True)

driver = block("drivers.md")
_, printed = run("driver", driver)
if "code 1032: 1\n" not in printed or "code 1036:" in printed:
    sys.exit(f"the counting driver did not see the circle as one polygon set:\n{printed}")
if "code 1028: 1\n" not in printed:
    sys.exit(f"the counting driver did not see its text:\n{printed}")
TEXT_ENTRY = "open->capabilities[DRIVER_CAP_TEXT] = DRIVER_STATE_PICTURE_BODY;"
if TEXT_ENTRY not in driver:
    sys.exit("the counting driver no longer sets its text entry")
_, printed = run("driver_without_text", driver.replace(TEXT_ENTRY, ""))
if "code 1028:" in printed:
    sys.exit(f"text reached a driver whose text entry is emulated:\n{printed}")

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

# The host of docs/hosting.md: each file it saved is whole, and the bounds it printed are the
# rectangle in the file's own header.
folder, printed = run("host", block("hosting.md"))
bounds = {name: tuple(int(v) for v in rest.split())
          for name, rest in (line.split(" ", 1) for line in printed.splitlines())}
emf = (folder / "square.emf").read_bytes()
if len(emf) < 100 or struct.unpack_from("<I", emf, 40)[0] != EMF_SIGNATURE:
    sys.exit("the EMF read back from memory has no EMF header")
if struct.unpack_from("<I", emf, 48)[0] != len(emf):
    sys.exit("the EMF's header does not give its size")
if struct.unpack_from("<4i", emf, 8) != bounds["square.emf"]:
    sys.exit(f"EMF bounds {struct.unpack_from('<4i', emf, 8)}, host record {bounds['square.emf']}")
wmf = (folder / "square.wmf").read_bytes()
if len(wmf) < 40 or struct.unpack_from("<I", wmf, 0)[0] != PLACEABLE_KEY:
    sys.exit("the placeable WMF read back from memory has no placeable header")
checksum = 0
for word in struct.unpack_from("<10H", wmf, 0):
    checksum ^= word
if struct.unpack_from("<H", wmf, 20)[0] != checksum:
    sys.exit("the placeable header's checksum is wrong")
if struct.unpack_from("<I", wmf, 22 + 6)[0] * 2 != len(wmf) - 22:
    sys.exit("the WMF header does not give its size")
if struct.unpack_from("<4h", wmf, 6) != bounds["square.wmf"]:
    sys.exit(f"placeable rectangle {struct.unpack_from('<4h', wmf, 6)}, "
             f"host record {bounds['square.wmf']}")

_, printed = run("statements", (root / "tests" / "docs" / "host_statements.c").read_text())
if printed:
    sys.exit(printed)
