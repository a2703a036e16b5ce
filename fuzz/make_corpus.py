#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target to fuzz/corpus/<target>/.

Each seed is a small realistic input in the layout its target reads (see the
comment at the top of each fuzz/fuzz_*.cpp), laid out here from named fields
so that the fuzzer starts from inputs the driver meets on real boards.
Run it again after changing a layout: python3 fuzz/make_corpus.py
"""
import os
import shutil
import struct
import uuid

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def guid(text):
    """A GUID in its in-memory byte order."""
    return uuid.UUID(text).bytes_le


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def section(data):
    return u16(len(data)) + data


def write(target, name, data):
    os.makedirs(os.path.join(ROOT, target), exist_ok=True)
    with open(os.path.join(ROOT, target, name), "wb") as f:
        f.write(data)


# --- hand-off data -----------------------------------------------------------

PCH_SETUP = "4570B7F1-ADE8-4943-8DC3-406472842384"
SA_PORT_HOT_PLUG_BLOCK = "1ED2D6F1-A9D2-476E-8E74-ADD95B051082"
INTEGRATED_PADDING_BLOCK = "196BF9E3-20D7-4B7B-89F9-31C27208C9B9"
INTEGRATED_PORT_HOT_PLUG_HOB = "74A81EAA-033C-4783-BE2B-848574A697B7"
INTEGRATED_PORT_CONFIG_HOB = "455702CE-4ADB-45D9-8B27-F7B0D9798AE0"
CONTROLLER_HAND_OFF_HOB = "C2D628A1-DD7A-4865-A8EC-8961F357F863"


def guid_hob(name, data):
    data = data + bytes(-len(data) % 8)
    return u16(0x0004) + u16(24 + len(data)) + u32(0) + guid(name) + data


def other_hob(hob_type, length):
    return u16(hob_type) + u16(length) + u32(0) + bytes(length - 8)


END_HOB = u16(0xFFFF) + u16(8) + u32(0)


def hot_plug_hob(switches):
    return guid_hob(INTEGRATED_PORT_HOT_PLUG_HOB, b"".join(u8(s) + bytes(3) for s in switches))


def config_hob(valid, functions, enables):
    word = 0
    for j, f in enumerate(functions):
        word |= (f & 7) << (3 * j)
    data = u8(1 if valid else 0) + bytes(19) + u32(word) + bytes(enables)
    return guid_hob(INTEGRATED_PORT_CONFIG_HOB, data)


def hand_off_hob(controllers):
    data = bytes(8)
    for present, kind, number in controllers:
        data += u8(present) + u8(kind) + u8(number) + bytes(29)
    return guid_hob(CONTROLLER_HAND_OFF_HOB, data)


def config_block(name, size, fields=b"", at=32):
    block = bytearray(size)
    block[2:4] = u16(size)
    block[8:24] = guid(name)
    block[at:at + len(fields)] = fields
    return bytes(block)


def config_block_table(blocks):
    body = b"".join(blocks)
    header = bytearray(36)
    header[2:4] = u16(36 + len(body))
    header[30:32] = u16(len(blocks))
    return bytes(header) + body


def padding_record(buses, mem_align, mem_mb, pmem_mb, pmem_align):
    return u8(buses) + u8(mem_align) + u16(mem_mb) + u16(pmem_mb) + u8(pmem_align) + u8(0)


def pch_setup(hot_plug, size=2060):
    data = bytearray(2060)
    data[591:591 + len(hot_plug)] = bytes(hot_plug)
    for i in range(28):
        data[1311 + i] = 4 + i % 3
        data[1339 + 2 * i:1341 + 2 * i] = u16(16 << (i % 3))
        data[1395 + i] = 4
    return bytes(data[:size])


def sa_setup(pmem64):
    data = bytearray(1400)
    for f in range(4):
        data[101 + f] = 8
        data[105 + 2 * f:107 + 2 * f] = u16(64)
        data[113 + f] = 8
    data[126] = pmem64
    return bytes(data)


def setup(controller_override, integrated_override):
    data = bytearray(3207)
    data[1947] = controller_override
    data[1948] = integrated_override
    data[1960:1962] = bytes([1, 1])
    data[1998:2002] = bytes([1, 1, 0, 1])
    data[2473] = 1 if (controller_override or integrated_override) else 0
    return bytes(data)


def hand_off_input(flags, variables, device_id, hobs, sa_table, integrated_table,
                   controller_padding, pch, sa, setup_bytes, failing=0,
                   registers=(0x3210,) * 6, probe=PCH_SETUP):
    head = u8(flags) + u8(variables) + u16(device_id) + b"".join(u32(r) for r in registers)
    head += u8(failing) + guid(probe)
    return head + b"".join(section(s) for s in (hobs, sa_table, integrated_table,
                                                 controller_padding, pch, sa, setup_bytes))


def hand_off_corpus():
    hobs = (other_hob(0x0001, 56) + config_hob(True, [0, 1, 2, 3], [1, 1, 0, 0]) +
            hot_plug_hob([1, 1, 1, 0]) + hand_off_hob([(1, 1, 5), (1, 2, 1)]) + END_HOB)
    sa_table = config_block_table([config_block(INTEGRATED_PADDING_BLOCK, 40),
                                   config_block(SA_PORT_HOT_PLUG_BLOCK, 36, bytes([1, 0, 1, 1]))])
    integrated_table = config_block_table([config_block(
        INTEGRATED_PADDING_BLOCK, 68,
        b"".join(padding_record(4 + j, 20, 64, 128, 22) for j in range(4)), at=36)])
    controller_padding = bytes(16) + padding_record(8, 20, 256, 512, 24) + \
        padding_record(2, 0, 0, 0, 0)
    everything = 0x1F | 0x40
    write("fuzz_hand_off", "full_board",
          hand_off_input(everything, 7, 0x7A80, hobs, sa_table, integrated_table,
                         controller_padding, pch_setup([1, 0, 0, 0, 1] + [0] * 7 + [1] * 12),
                         sa_setup(1), setup(1, 1)))
    write("fuzz_hand_off", "generation3_misaligned",
          hand_off_input(everything | 0x20, 7, 0x5485, hobs, sa_table, integrated_table,
                         controller_padding, pch_setup([1] * 24), sa_setup(0), setup(1, 0)))
    # A configuration HOB without its valid bit, a short PchSetup, no SA policy.
    short_hobs = config_hob(False, [3, 2, 1, 0], [1, 1, 1, 1]) + hot_plug_hob([1, 1, 1, 1]) + \
        END_HOB
    write("fuzz_hand_off", "short_setup_no_override",
          hand_off_input(0x01 | 0x04 | 0x10, 1, 0x5180, short_hobs, b"", integrated_table,
                         b"", pch_setup([1] * 12, size=600), b"", b""))
    # Every source on, the 20th allocation failing.
    write("fuzz_hand_off", "allocation_fails",
          hand_off_input(everything, 7, 0x7A80, hobs, sa_table, integrated_table,
                         controller_padding, pch_setup([1] * 24), sa_setup(0), setup(0, 0),
                         failing=20))
    # Malformed walks: a GUID HOB shorter than its header, then a HobLength of 0;
    # a table whose block claims length 0 and a BlockCount far past its blocks.
    bad_hobs = u16(0x0004) + u16(16) + u32(0) + bytes(8) + u16(0x0004) + u16(0) + u32(0)
    bad_table = bytearray(config_block_table([config_block(INTEGRATED_PADDING_BLOCK, 40)]))
    bad_table[30:32] = u16(0xFFFF)
    bad_table[36 + 2:36 + 4] = u16(0)
    write("fuzz_hand_off", "malformed_walks",
          hand_off_input(0x1F, 7, 0x7A80, bad_hobs, bytes(bad_table), bytes(bad_table),
                         controller_padding, pch_setup([1] * 24), sa_setup(1), setup(1, 1)))


def main():
    if os.path.isdir(ROOT):
        shutil.rmtree(ROOT)
    hand_off_corpus()


if __name__ == "__main__":
    main()
