#!/usr/bin/env python3
"""The functions that the public headers declare: the library's exports, and nothing else.

  exports.py --version-script OUT HEADER...   writes a linker version script
  exports.py --def OUT HEADER...              writes a module-definition file
  exports.py --check LIBRARY HEADER...        compares the library's dynamic symbols (or, for a
                                              .dll, its export table)
"""
import re
import subprocess
import sys


def declared(headers):
    names = []
    for header in headers:
        text = open(header, encoding="utf-8").read()
        text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
        text = re.sub(r"//[^\n]*", " ", text)
        text = re.sub(r'extern\s*"C"\s*\{', " ", text)
        text = re.sub(r"#\s*ifdef\s+__cplusplus\s*\}\s*#\s*endif", " ", text)
        text = re.sub(r"^\s*#[^\n]*", " ", text, flags=re.M)
        # Drop the bodies of inline functions and the members of types.
        depth, flat = 0, []
        for ch in text:
            if ch == "{":
                depth += 1
                flat.append(";")
            elif ch == "}":
                depth -= 1
                flat.append(";")
            elif depth == 0:
                flat.append(ch)
        for statement in "".join(flat).split(";"):
            statement = " ".join(statement.split())
            if not statement or re.match(r"(typedef|struct|enum|union|static)\b", statement):
                continue
            match = re.search(r"\b([A-Za-z_]\w*)\s*\(", statement)
            if match:
                names.append(match.group(1))
    return sorted(set(names))


def pe_exports(dll):
    """The names in a Windows library's export table, as objdump lists them."""
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", dll], check=True,
                         capture_output=True, text=True).stdout
    names, inside = [], False
    for line in out.splitlines():
        if "[Ordinal/Name Pointer] Table" in line:
            inside = True
            continue
        if inside:
            parts = line.split()
            if not parts:
                break
            names.append(parts[-1])
    return sorted(set(names))


def main(argv):
    mode, target, headers = argv[1], argv[2], argv[3:]
    names = declared(headers)
    if mode == "--version-script":
        body = "".join(f"    {n};\n" for n in names)
        open(target, "w").write("{\n  global:\n" + body + "  local: *;\n};\n")
        return 0
    if mode == "--def":
        open(target, "w").write("EXPORTS\n" + "".join(f"  {n}\n" for n in names))
        return 0
    if mode == "--check":
        if target.lower().endswith(".dll"):
            exported = pe_exports(target)
        else:
            out = subprocess.run(["nm", "-D", "--defined-only", target], check=True,
                                 capture_output=True, text=True).stdout
            exported = sorted({line.split()[-1].split("@")[0] for line in out.splitlines()
                               if line.split()[1:2] and line.split()[1] in "TWiVDBR"})
        missing = sorted(set(names) - set(exported))
        extra = sorted(set(exported) - set(names))
        for n in missing:
            print(f"declared but not exported: {n}")
        for n in extra:
            print(f"exported but not declared: {n}")
        print(f"{len(names)} declared, {len(exported)} exported")
        return 1 if missing or extra else 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
