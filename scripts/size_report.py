#!/usr/bin/python3
"""Where the driver image's bytes go, by source folder and section.

Reads the link map lld-link writes for the image (build/efi/hpcpad.map by
default) and sums the sizes of the input sections each object file brings
into each output section. The object's folder under the build's object
directory is its source folder (print, devpath, firmware/image, ...).

The image is linked with link-time optimisation: the map then names one
object, the one the link compiled from the core's bitcode, with a section
per function and datum and the symbol it holds. Each such symbol is given
the folder of the bitcode object that defines it (llvm-nm on the objects
beside the map, the names made readable by llvm-undname as the map prints
them); a symbol defined only as an inline copy in several objects goes to
the lowest floor among them, where its header lives. What inlining moved
into another function counts where that function is.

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
import subprocess
import sys

# "Address  Size  Align Out  In  Symbol": an output section line has its name
# in the fourth column, an input section line "path:(section)" there.
LINE = re.compile(r"^([0-9a-fA-F]+)\s+([0-9a-fA-F]+)\s+(\d+)\s+(\S.*)$")
INPUT = re.compile(r"^(?P<path>.+\.obj):\((?P<section>[^)]+)\)$")
OBJECT_DIRECTORY = ".dir/"
LTO_OBJECT = ".lto.obj"
# The core's folders from the lowest floor up (docs/design.md).
FLOORS = ["include", "firmware", "firmware/image", "print", "devpath", "topology", "handoff",
          "padding", "driver"]
UNATTRIBUTED = "(unattributed)"


def source_folder(path):
    """The folder of the source behind an object path, or the path itself."""
    at = path.find(OBJECT_DIRECTORY)
    if at >= 0:
        path = path[at + len(OBJECT_DIRECTORY):]
    slash = path.rfind("/")
    return path[:slash] if slash >= 0 else "."


def floor_rank(folder):
    return FLOORS.index(folder) if folder in FLOORS else len(FLOORS)


def bitcode_symbol_folders(object_root):
    """{readable symbol name: source folder} of the bitcode objects under
    object_root, or {} when there are none or the LLVM tools are missing."""
    objects = []
    for directory, _, files in os.walk(object_root):
        objects += [os.path.join(directory, f) for f in files if f.endswith(".obj")]
    if not objects:
        return {}
    try:
        listing = subprocess.run(["llvm-nm", "--defined-only", *sorted(objects)],
                                 capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return {}
    strong = {}
    weak = {}
    folder = None
    for line in listing.splitlines():
        if line.endswith(":") and line[:-1] in objects:
            folder = source_folder(line[:-1])
            continue
        fields = line.split(None, 2)
        if folder is None or len(fields) != 3:
            continue
        kind, mangled = fields[1], fields[2]
        if kind in "Ww":
            weak.setdefault(mangled, set()).add(folder)
        else:
            strong.setdefault(mangled, folder)
    names = sorted(set(strong) | set(weak))
    # llvm-undname answers each name with a block of the name, its readable
    # form (missing for a name it cannot read, such as an unmangled C name)
    # and a blank line; it then also exits non-zero.
    readable = subprocess.run(["llvm-undname"], input="\n".join(names) + "\n",
                              capture_output=True, text=True).stdout
    folders = {}
    for block in readable.split("\n\n"):
        lines = block.strip("\n").split("\n")
        mangled = lines[0]
        owner = strong.get(mangled) or min(weak.get(mangled, {UNATTRIBUTED}), key=floor_rank)
        for shown in lines:
            folders.setdefault(shown, owner)
    return folders


def read_map(lines, object_root=None):
    """Returns (output sections with their sizes, {(folder, column): bytes})."""
    outputs = {}
    sums = {}
    current = None
    pending = None  # an LTO input section waiting for its symbol line
    symbol_folders = None

    def add(folder, column, size):
        sums[(folder, column)] = sums.get((folder, column), 0) + size

    for line in lines:
        match = LINE.match(line.rstrip("\n"))
        if not match:
            continue
        size = int(match.group(2), 16)
        rest = match.group(4).strip()
        source = INPUT.match(rest)
        if pending is not None and source is None and not rest.startswith("."):
            if symbol_folders is None:
                symbol_folders = bitcode_symbol_folders(object_root) if object_root else {}
            add(symbol_folders.get(rest, UNATTRIBUTED), *pending)
            pending = None
            continue
        if pending is not None:
            add(UNATTRIBUTED, *pending)
            pending = None
        if rest.startswith(".") and " " not in rest:
            current = rest
            outputs[current] = size
            continue
        if source is None or current is None:
            continue  # a symbol line: its bytes are already in its section
        column = ".bss" if source.group("section") == ".bss" else current
        if source.group("path").endswith(LTO_OBJECT):
            if size != 0:
                pending = (column, size)
            continue
        add(source_folder(source.group("path")), column, size)
    if pending is not None:
        add(UNATTRIBUTED, *pending)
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
            outputs, sums = read_map(stream, os.path.join(os.path.dirname(path) or ".",
                                                          "CMakeFiles"))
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
