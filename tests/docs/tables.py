"""Checks the tables of docs/hosting.md against the code, so that the documentation cannot drift.

tables.py ROOT: the profile keys and their defaults (resources/strings.inc, the setup record's
key numbers and the defaults that reading the profile passes), the error numbers
(include/metaink/driver.h and the binding's own) and the message texts (resources/strings.inc).
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
faults = []


def read(path):
    return (root / path).read_text()


def table(markdown, heading):
    """The rows of the first table after `heading`, as lists of cells."""
    section = markdown.split(heading, 1)[1]
    rows = []
    for line in section.splitlines():
        if line.startswith("|"):
            cells = [cell.strip() for cell in line.strip("|").split("|")]
            if not set(cells[0]) <= set("-"):
                rows.append(cells)
        elif rows:
            break
    return rows[1:]  # without the header


def expect(what, documented, actual):
    if documented != actual:
        faults.append(f"{what}: the document has {documented}, the code {actual}")


doc = read("docs/hosting.md")
strings = read("resources/strings.inc")
record = read("src/driver/d_setup/setup_record.h")
setup = read("src/driver/d_setup/setup.cpp")

# Profile keys: the names of the string table's key entries, with the defaults read_profile uses.
string_of = {int(n): text for n, text in re.findall(r'^\{(-?\d+), "([^"]*)"\}', strings, re.M)}
keys_block = strings.split("// Keys of the filter's INI profile", 1)[1].split("\n\n", 1)[0]
key_names = {text for _, text in re.findall(r'^\{(\d+), "([^"]*)"\}', keys_block, re.M)}
rows = table(doc, "The keys, all in section")
documented_keys = {row[0].strip("`") for row in rows}
expect("profile keys", sorted(documented_keys), sorted(key_names))

number_of = {name: int(n) for name, n in re.findall(r"\b(k\w+) = (\d+),", record)}
constants = {name: value for name, value in re.findall(
    r"\b(k\w+)\s*=\s*(\d+|\"[^\"]*\")[,;]", record + setup)}
constants.update({name: f'"{value}"' for name, value in re.findall(
    r'constexpr std::string_view (k\w+) = "([^"]*)"', record + setup)})
documented_default = {row[0].strip("`"): row[2].strip("`") for row in rows}
for key_constant, fallback in re.findall(r"(?:integer|text)\((kKey\w+), (\w+)\)", setup):
    key = string_of[number_of[key_constant]]
    value = constants.get(fallback, fallback).strip('"')
    if fallback == "yes":  # the text of the "true" value
        value = string_of[number_of["kTextTrue"]]
    expect(f"default of {key}", documented_default.get(key), value)

# Error numbers: the driver's, and the binding's "no driver".
driver = read("include/metaink/driver.h")
errors = {int(n): name for name, n in re.findall(r"\b(DRIVER_ERROR_\w+) = (\d+)", driver)}
binding = read("src/binding/context.h")
errors[int(re.search(r"kErrorNoDriver = (\d+)", binding).group(1))] = ""
documented_errors = {int(row[0]): row[1].strip("`") for row in table(doc, "## Error numbers")}
expect("error numbers", documented_errors, errors)

# Message texts: every numbered message of the string table.
messages_block = strings.split("// Messages shown by number.", 1)[1]
messages = {int(n): text for n, text in re.findall(r'^\{(-\d+), "([^"]*)"\}', messages_block, re.M)}
documented_messages = {int(row[0]): row[1].strip('"') for row in table(doc, "## Message texts")}
expect("message texts", documented_messages, messages)

if faults:
    sys.exit("\n".join(faults))
