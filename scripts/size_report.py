#!/usr/bin/python3
"""Where the driver image's bytes go, by source folder and section.

Reads the link map lld-link writes for the image (build/efi/hpcpad.map by
default) and sums the sizes of the input sections each object file brings
into each output section. The object's folder under the build's object
directory is its source folder (print, devpath, firmware/image, ...).

Bytes of an output section that no input section accounts for are shown as
"(linker)": lld-link merges identical string literals into one block of its
own, which the map does not attribute to any object, and aligns each input
section. Zero-initialised data (.bss) is placed in .data but takes no room
in the file; it has a column of its own.

The image beside the map (hpcpad.efi beside hpcpad.map) is measured too:
its file length is what a firmware volume stores, each section rounded up
to the image's 512-byte file alignment, after the headers.

Usage: scripts/size_report.py [MAP] [--markdown]
"""

import os
import re
import sys

# "Address  Size  Align Out  In  Symbol": an output section line has its name
# in the fourth column, an input section line "path:(section)" there.
LINE = re.compile(r"^([0-9a-fA-F]+)\s+([0-9a-fA-F]+)\s+(\d+)\s+(\S.*)$")
INPUT = re.compile(r"^(?P<path>.+\.obj):\((?P<section>[^)]+)\)$")
OBJECT_DIRECTORY = ".dir/"


def source_folder(path):
    """The folder of the source behind an object path, or the path itself."""
    at = path.find(OBJECT_DIRECTORY)
    if at >= 0:
        path = path[at + len(OBJECT_DIRECTORY):]
    slash = path.rfind("/")
    return path[:slash] if slash >= 0 else "."


def read_map(lines):
    """Returns (output sections with their sizes, {(folder, column): bytes})."""
    outputs = {}
    sums = {}
    current = None
    for line in lines:
        match = LINE.match(line.rstrip("\n"))
        if not match:
            continue
        size = int(match.group(2), 16)
        rest = match.group(4).strip()
        if rest.startswith(".") and " " not in rest:
            current = rest
            outputs[current] = size
            continue
        source = INPUT.match(rest)
        if source is None or current is None:
            continue  # a symbol line: its bytes are already in its section
        column = ".bss" if source.group("section") == ".bss" else current
        key = (source_folder(source.group("path")), column)
        sums[key] = sums.get(key, 0) + size
    return outputs, sums


def report(outputs, sums, markdown):
    columns = [name for name in outputs if name != ".reloc"]
    if any(column == ".bss" for _, column in sums):
        columns.append(".bss")
    folders = sorted({folder for folder, _ in sums},
                     key=lambda f: -sum(sums.get((f, c), 0) for c in columns if c != ".bss"))

    rows = []
    for folder in folders:
        rows.append([folder] + [sums.get((folder, c), 0) for c in columns])
    linker = ["(linker)"]
    for column in columns:
        if column == ".bss":
            linker.append(0)
            continue
        attributed = sum(v for (f, c), v in sums.items() if c == column)
        bss = sum(v for (f, c), v in sums.items() if c == ".bss") if column == ".data" else 0
        linker.append(outputs[column] - attributed - bss)
    rows.append(linker)
    totals = ["total"] + [sum(row[i + 1] for row in rows) for i in range(len(columns))]

    header = ["folder"] + columns + ["code and data"]

    def cells(row):
        stored = sum(v for c, v in zip(columns, row[1:]) if c != ".bss")
        return [row[0]] + [f"{v:,}" for v in row[1:]] + [f"{stored:,}"]

    table = [header] + [cells(row) for row in rows] + [cells(totals)]
    if markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "|".join(["---"] + ["---:"] * (len(header) - 1)) + "|")
        for row in table[1:]:
            print("| " + " | ".join(row) + " |")
        return
    widths = [max(len(row[i]) for row in table) for i in range(len(header))]
    for row in table:
        print("  ".join(cell.ljust(widths[0]) if i == 0 else cell.rjust(widths[i])
                        for i, cell in enumerate(row)))


def main(arguments):
    markdown = "--markdown" in arguments
    paths = [a for a in arguments if a != "--markdown"]
    path = paths[0] if paths else "build/efi/hpcpad.map"
    try:
        with open(path, encoding="utf-8") as stream:
            outputs, sums = read_map(stream)
    except OSError as error:
        print(f"size_report: cannot read {path}: {error.strerror}", file=sys.stderr)
        return 1
    if not outputs:
        print(f"size_report: {path} is not an lld-link map", file=sys.stderr)
        return 1
    report(outputs, sums, markdown)
    image = os.path.splitext(path)[0] + ".efi"
    if os.path.isfile(image):
        print(f"\n{image}: {os.path.getsize(image):,} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
