#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target to fuzz/corpus/<target>/.

Each seed is a small realistic input in the layout its target reads (see the
comment at the top of each fuzz/fuzz_*.cpp), laid out here from named fields
so that the fuzzer starts from inputs the driver meets on real boards.
The offsets, sizes and GUIDs of the platform data and the PCI registers are
read from the driver's own headers (their `inline constexpr` lines), so the
seeds follow a layout that changes there. Run it again after changing a
layout: python3 fuzz/make_corpus.py
"""
import os
import re
import shutil
import struct
import uuid

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The headers whose named constants the seeds are laid out from.
HEADERS = ["include/pci_registers.h", "include/pi_hob.h", "include/platform_interfaces.h",
           "include/platform_layouts.h"]


def _value(expression, names):
    """Evaluates a constant's C++ expression: numbers, names read before it,
    + - * / << | and parentheses."""
    python = re.sub(r"\b(0[xX][0-9A-Fa-f]+|\d+)[uUlL]*\b", r"\1", " ".join(expression.split()))
    if not re.fullmatch(r"[\w\s+\-*/()<>|]*", python):
        raise ValueError("cannot evaluate " + expression)
    return eval(python.replace("/", "//"), {"__builtins__": {}}, dict(names))


def _guid_bytes(initializer):
    """The in-memory bytes of an EFI_GUID written as {Data1, Data2, Data3, {Data4}}."""
    fields = [int(f, 0) for f in re.findall(r"0[xX][0-9A-Fa-f]+|\d+", initializer)]
    return struct.pack("<IHH8B", *fields)


def read_constants(paths):
    """Every integer and GUID `inline constexpr` of the headers, and the
    enumerators of their enums, by name."""
    names = {}
    for path in paths:
        with open(os.path.join(SOURCE, path)) as f:
            text = re.sub(r"//[^\n]*", "", f.read())
        statement = r"inline constexpr (\w+) (\w+) =(.*?);|enum \w+ : \w+ \{(.*?)\};"
        for match in re.finditer(statement, text, re.S):
            if match.group(4) is not None:
                for enumerator in match.group(4).split(","):
                    if enumerator.strip():
                        name, value = enumerator.split("=")
                        names[name.strip()] = _value(value, names)
                continue
            kind, name, expression = match.group(1), match.group(2), match.group(3)
            if name in names:
                raise ValueError(name + " is named twice")
            names[name] = _guid_bytes(expression) if kind == "EFI_GUID" else \
                _value(expression, names)
    return names


K = read_constants(HEADERS)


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


def put(data, offset, value, width=1):
    """Stores value little-endian at offset of a bytearray."""
    data[offset:offset + width] = value.to_bytes(width, "little")


# --- hand-off data -----------------------------------------------------------

HOB_HEADER_BYTES = K["kGuidHobNameOffset"]  # the generic header ends where a GUID HOB's name begins


def hob(hob_type, length):
    data = bytearray(length)
    put(data, K["kHobTypeOffset"], hob_type, 2)
    put(data, K["kHobLengthOffset"], length, 2)
    return data


def guid_hob(name, data):
    """A GUID-extension HOB of data, padded to 8 bytes as producers lay them."""
    data = data + bytes(-len(data) % 8)
    header = hob(K["EFI_HOB_TYPE_GUID_EXTENSION"], K["kGuidHobDataOffset"] + len(data))
    header[K["kGuidHobNameOffset"]:K["kGuidHobDataOffset"]] = K[name]
    return bytes(header[:K["kGuidHobDataOffset"]]) + data


def other_hob(hob_type, length):
    return bytes(hob(hob_type, length))


END_HOB = bytes(hob(K["EFI_HOB_TYPE_END_OF_HOB_LIST"], HOB_HEADER_BYTES))


def guid_hob_data(fields):
    """The data of a GUID HOB whose fields were placed by their offsets from
    the HOB's first byte."""
    return bytes(fields[K["kGuidHobDataOffset"]:])


def hot_plug_hob(switches):
    fields = bytearray(K["kIntegratedHotPlugHobBytes"])
    for j, switch in enumerate(switches):
        fields[K["kIntegratedHotPlugEntryOffset"] + j * K["kIntegratedHotPlugEntryBytes"]] = switch
    return guid_hob("kIntegratedPortHotPlugHobGuid", guid_hob_data(fields))


def config_hob(valid, functions, enables):
    word = 0
    for j, f in enumerate(functions):
        word |= (f & K["kIntegratedConfigFunctionMask"]) << (K["kIntegratedConfigFunctionBits"] * j)
    fields = bytearray(K["kIntegratedConfigHobBytes"])
    fields[K["kIntegratedConfigValidOffset"]] = K["kIntegratedConfigValidBit"] if valid else 0
    put(fields, K["kIntegratedConfigFunctionWordOffset"], word,
        K["kIntegratedConfigFunctionWordBytes"])
    enable = K["kIntegratedConfigEnableOffset"]
    fields[enable:enable + len(enables)] = bytes(enables)
    return guid_hob("kIntegratedPortConfigHobGuid", guid_hob_data(fields))


def hand_off_hob(controllers):
    fields = bytearray(K["kHandOffHobBytes"])
    for i, (present, kind, number) in enumerate(controllers):
        entry = K["kHandOffEntriesOffset"] + i * K["kHandOffEntryBytes"]
        fields[entry + K["kHandOffPresentOffset"]] = present
        fields[entry + K["kHandOffPortKindOffset"]] = kind
        fields[entry + K["kHandOffRootPortNumberOffset"]] = number
    return guid_hob("kControllerHandOffHobGuid", guid_hob_data(fields))


def config_block(name, size, fields=b"", at=K["kSaHotPlugSwitchOffset"]):
    block = bytearray(size)
    put(block, K["kConfigBlockLengthOffset"], size, 2)
    block[K["kConfigBlockGuidOffset"]:K["kConfigBlockHeaderBytes"]] = K[name]
    block[at:at + len(fields)] = fields
    return bytes(block)


def config_block_table(blocks):
    body = b"".join(blocks)
    header = bytearray(K["kConfigBlockTableHeaderBytes"])
    put(header, K["kConfigBlockTableLengthOffset"], len(header) + len(body), 2)
    put(header, K["kConfigBlockCountOffset"], len(blocks), 2)
    return bytes(header) + body


def padding_record(buses, mem_align, mem_mb, pmem_mb, pmem_align):
    record = bytearray(K["kPaddingRecordBytes"])
    record[K["kPaddingRecordBusCountOffset"]] = buses
    record[K["kPaddingRecordMemAlignBitsOffset"]] = mem_align
    put(record, K["kPaddingRecordMemSizeMbOffset"], mem_mb, 2)
    put(record, K["kPaddingRecordPmemSizeMbOffset"], pmem_mb, 2)
    record[K["kPaddingRecordPmemAlignBitsOffset"]] = pmem_align
    return bytes(record)


def pch_setup(hot_plug, size=K["kPchSetupBytes"]):
    data = bytearray(K["kPchSetupBytes"])
    switches = K["kPchSetupRootPortHotPlugOffset"]
    data[switches:switches + len(hot_plug)] = bytes(hot_plug)
    for i in range(K["kPchSetupPortCount"]):
        data[K["kPchSetupPortBusCountOffset"] + i] = 4 + i % 3
        put(data, K["kPchSetupPortMemSizeMbOffset"] + 2 * i, 16 << (i % 3), 2)
        data[K["kPchSetupPortIoSizeKbOffset"] + i] = 4
    return bytes(data[:size])


def sa_setup(pmem64):
    data = bytearray(K["kSaSetupBytes"])
    for f in range(K["kSaSetupPortCount"]):
        data[K["kSaSetupPortBusCountOffset"] + f] = 8
        put(data, K["kSaSetupPortMemSizeMbOffset"] + 2 * f, 64, 2)
        data[K["kSaSetupPortIoSizeKbOffset"] + f] = 8
    data[K["kSaSetupPmem64BitEnableOffset"]] = pmem64
    return bytes(data)


def setup(controller_override, integrated_override):
    data = bytearray(K["kSetupBytes"])
    data[K["kSetupControllerOverrideEnableOffset"]] = controller_override
    data[K["kSetupIntegratedOverrideEnableOffset"]] = integrated_override
    controllers = K["kSetupControllerEnableOffset"]
    data[controllers:controllers + 2] = bytes([1, 1])
    ports = K["kSetupIntegratedPortEnableOffset"]
    data[ports:ports + 4] = bytes([1, 1, 0, 1])
    switched = controller_override or integrated_override
    data[K["kSetupPaddingOverrideMasterOffset"]] = K["kSetupSwitchOn"] if switched else 0
    return bytes(data)


def hand_off_input(flags, variables, device_id, hobs, sa_table, integrated_table,
                   controller_padding, pch, sa, setup_bytes, failing=0,
                   registers=(0x3210,) * 6, probe="kPchSetupGuid"):
    head = u8(flags) + u8(variables) + u16(device_id) + b"".join(u32(r) for r in registers)
    head += u8(failing) + K[probe]
    return head + b"".join(section(s) for s in (hobs, sa_table, integrated_table,
                                                 controller_padding, pch, sa, setup_bytes))


def hand_off_corpus():
    present, pch_port, sa_port = K["kHandOffPresent"], K["PchPort"], K["SaPort"]
    hobs = (other_hob(0x0001, 56) + config_hob(True, [0, 1, 2, 3], [1, 1, 0, 0]) +
            hot_plug_hob([1, 1, 1, 0]) +
            hand_off_hob([(present, pch_port, 5), (present, sa_port, 1)]) + END_HOB)
    sa_table = config_block_table([
        config_block("kIntegratedPaddingBlockGuid", 40),
        config_block("kSaPortHotPlugBlockGuid", K["kSaHotPlugBlockBytes"], bytes([1, 0, 1, 1]))])
    integrated_table = config_block_table([config_block(
        "kIntegratedPaddingBlockGuid", K["kIntegratedPaddingBlockBytes"],
        b"".join(padding_record(4 + j, 20, 64, 128, 22) for j in range(4)),
        at=K["kIntegratedPaddingRecordsOffset"])])
    controller_padding = bytes(K["kControllerPaddingRecordsOffset"]) + \
        padding_record(8, 20, 256, 512, 24) + padding_record(2, 0, 0, 0, 0)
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
    guid_type = K["EFI_HOB_TYPE_GUID_EXTENSION"]
    zero_length = hob(guid_type, HOB_HEADER_BYTES)
    put(zero_length, K["kHobLengthOffset"], 0, 2)
    bad_hobs = other_hob(guid_type, 16) + bytes(zero_length)
    bad_table = bytearray(config_block_table([config_block("kIntegratedPaddingBlockGuid", 40)]))
    put(bad_table, K["kConfigBlockCountOffset"], 0xFFFF, 2)
    put(bad_table, K["kConfigBlockTableHeaderBytes"] + K["kConfigBlockLengthOffset"], 0, 2)
    write("fuzz_hand_off", "malformed_walks",
          hand_off_input(0x1F, 7, 0x7A80, bad_hobs, bytes(bad_table), bytes(bad_table),
                         controller_padding, pch_setup([1] * 24), sa_setup(1), setup(1, 1)))
    # An integrated padding block whose BlockLength reaches past its table:
    # its records must be read as absent, not from beyond the table.
    long_block = bytearray(config_block("kIntegratedPaddingBlockGuid", 40))
    put(long_block, K["kConfigBlockLengthOffset"], K["kIntegratedPaddingBlockBytes"], 2)
    all_hobs = config_hob(True, [0, 1, 2, 3], [1, 1, 1, 1]) + hot_plug_hob([1, 1, 1, 1]) + END_HOB
    write("fuzz_hand_off", "integrated_block_past_table",
          hand_off_input(0x1F, 7, 0x7A80, all_hobs, b"", config_block_table([bytes(long_block)]),
                         b"", pch_setup([0] * 24), sa_setup(0), setup(0, 1)))


# --- configuration space -----------------------------------------------------

RAW, ROOT_PORT, UPSTREAM, DOWNSTREAM, ENDPOINT, CONVENTIONAL, ANY_PORT_TYPE, RAW_BRIDGE = range(8)


def function(template, bus, device, fn=0, secondary=0, subordinate=0, hot_plug=False,
             root_bridge=0, port_type=0, port_number=0, pokes=(), multi_function=False):
    placement = root_bridge | template << 1 | (0x10 if hot_plug else 0) | \
        (0x20 if multi_function else 0)
    record = bytes([placement, bus, device << 3 | fn, secondary, subordinate, port_type,
                    port_number, len(pokes)])
    return record + b"".join(bytes([offset, value]) for offset, value in pokes)


def request(bus, device, fn=0, uid=0, key_root_bridge=0, register=0):
    return bytes([uid, bus, device << 3 | fn, key_root_bridge, register])


def config_space_input(functions, requests, flags=0x0E, buses=8, mem_mb=256, io_kb=4):
    head = u8(flags) + u8(buses) + u16(mem_mb) + u8(io_kb)
    return head + u8(len(functions)) + b"".join(functions) + u8(len(requests)) + \
        b"".join(requests)


def switch_tree(root_bridge=0):
    """A hot-plug root port with a switch of four downstream ports below it."""
    tree = [function(ROOT_PORT, 0, 0x1C, 0, 1, 20, True, root_bridge, port_number=1),
            function(UPSTREAM, 1, 0, 0, 2, 20, root_bridge=root_bridge)]
    for d in range(4):
        tree.append(function(DOWNSTREAM, 2, d, 0, 3 + d, 3 + d, d != 2, root_bridge))
    tree.append(function(ENDPOINT, 3, 0, root_bridge=root_bridge))
    return tree


def config_space_corpus():
    write("fuzz_config_space", "switch_below_root_port",
          config_space_input(switch_tree(), [request(0, 0x1C), request(2, 0), request(2, 1),
                                             request(2, 3)]))
    write("fuzz_config_space", "switch_on_root_bridge_1",
          config_space_input(switch_tree(1), [request(0, 0x1C, uid=1, key_root_bridge=1),
                                              request(2, 1, uid=1, key_root_bridge=1)],
                             flags=0x0F))
    # A capability list that loops on itself and holds no PCI Express entry.
    cap = K["kFirstCapabilityOffset"]
    looping = [function(ROOT_PORT, 0, 1, 0, 1, 4, True,
                        pokes=[(cap + K["kCapabilityId"], 0x05), (cap + K["kCapabilityNext"], cap)]),
               function(DOWNSTREAM, 1, 0, 0, 2, 2, True)]
    write("fuzz_config_space", "capability_loop",
          config_space_input(looping, [request(1, 0), request(0, 1)]))
    # Two upstream ports whose buses lead round to each other.
    cycle = [function(UPSTREAM, 1, 0, 0, 2, 2), function(UPSTREAM, 2, 0, 0, 1, 1),
             function(DOWNSTREAM, 2, 1, 0, 3, 3, True)]
    write("fuzz_config_space", "upstream_cycle", config_space_input(cycle, [request(2, 1)]))
    # A conventional bridge above a downstream port, and a bridge of port type 9.
    mixed = [function(CONVENTIONAL, 0, 0x1D, 0, 1, 5),
             function(DOWNSTREAM, 1, 0, 0, 2, 2, True),
             function(ANY_PORT_TYPE, 1, 1, 0, 3, 3, True, port_type=9),
             function(RAW_BRIDGE, 0, 0x1B, 0, 6, 6)]
    write("fuzz_config_space", "conventional_and_odd_ports",
          config_space_input(mixed, [request(1, 0), request(1, 1), request(6, 0),
                                     request(0, 0x1D)]))


# --- whole boot --------------------------------------------------------------

K_ROOT, K_UP, K_DOWN, K_END, K_CONV = range(5)


def node(kind, device, fn=0, hot_plug=False, port_number=0, children=None):
    data = bytes([kind | (8 if hot_plug else 0), device << 3 | fn, port_number])
    if kind != K_END:
        data += level(children or [])
    return data


def level(nodes):
    return u8(len(nodes)) + b"".join(nodes)


def boot_input(rb0, rb1, sources=0x7F, more=0x06, device_id_choice=0, pch=(1, 0, 0),
               port_switches=0x3F, functions=0o3210, enables=0x33, buses=6, mem_mb=128,
               io_kb=4, overrides=0x1F, hand_off=(0x0B, 0x15), record=(4, 20, 64, 128, 22)):
    data = bytes([sources, more, device_id_choice]) + bytes(pch) + u8(port_switches)
    data += u16(functions) + u8(enables) + u8(buses) + u16(mem_mb) + u8(io_kb) + u8(overrides)
    data += bytes(hand_off)
    data += u8(record[0]) + u8(record[1]) + u16(record[2]) + u16(record[3]) + u8(record[4])
    return data + level(rb0) + level(rb1)


def boot_corpus():
    switch = node(K_UP, 0, children=[
        node(K_DOWN, d, hot_plug=d != 1, children=[node(K_END, 0)]) for d in range(3)])
    board = [node(K_ROOT, 0x1C, 0, True, 1, [switch]),
             node(K_ROOT, 1, 0, True, children=[node(K_END, 0)]),
             node(K_ROOT, 7, 0, True),
             node(K_END, 0x1F)]
    write("fuzz_boot", "switch_board", boot_input(board, [node(K_ROOT, 0, 0, True)]))
    # Two switches deep below one root port, and a conventional bridge with
    # hot-plug ports below it on root bridge 1.
    deep = node(K_UP, 0, children=[node(K_DOWN, 0, hot_plug=True, children=[
        node(K_UP, 0, children=[node(K_DOWN, d, hot_plug=True) for d in range(2)])]),
        node(K_DOWN, 1, hot_plug=True)])
    conventional = node(K_CONV, 2, children=[node(K_DOWN, 0, hot_plug=True),
                                             node(K_DOWN, 1, hot_plug=True)])
    write("fuzz_boot", "nested_switches",
          boot_input([node(K_ROOT, 0x1C, 0, True, 1, [deep])], [conventional],
                     device_id_choice=1, pch=(0xFF, 0x0F, 0)))
    # No HOB list, no setup: every source empty; the tree still boots.
    write("fuzz_boot", "empty_firmware",
          boot_input([node(K_ROOT, 0x1D, 0, True, children=[node(K_END, 0)])], [],
                     sources=0x80, more=0x01))
    # A reserve too big for the buses left.
    write("fuzz_boot", "reserve_past_bus_255",
          boot_input([node(K_ROOT, 1, 0, True, children=[switch]), node(K_ROOT, 1, 1, True)],
                     [], buses=200, port_switches=0x03))


# --- device paths --------------------------------------------------------------

def dp_node(node_type, sub_type, body=b""):
    return bytes([node_type, sub_type]) + u16(4 + len(body)) + body


END_ENTIRE = dp_node(0x7F, 0xFF)
END_INSTANCE = dp_node(0x7F, 0x01)


def pci_root(uid=0):
    return dp_node(0x02, 0x01, u32(0x0A0341D0) + u32(uid))


def pci(device, fn):
    return dp_node(0x01, 0x01, bytes([fn, device]))


def utf16(text):
    return text.encode("utf-16-le") + b"\0\0"


DEVICE_PATHS = {
    "root_port": pci_root() + pci(0x1C, 0) + END_ENTIRE,
    "nvme_behind_switch": pci_root(1) + pci(0x1C, 4) + pci(0, 0) + pci(2, 0) +
    dp_node(0x03, 0x17, u32(1) + bytes(8)) + END_ENTIRE,
    "usb_mac_ipv4": pci_root() + pci(0x14, 0) + dp_node(0x03, 0x05, bytes([3, 0])) +
    dp_node(0x03, 0x0B, bytes(range(6)) + bytes(26) + u8(1)) +
    dp_node(0x03, 0x0C, bytes([192, 168, 0, 2, 192, 168, 0, 1]) + u16(0) + u16(69) + u16(17) +
            u8(1) + bytes(8)) + END_ENTIRE,
    "hard_drive_file": pci_root() + pci(0x17, 0) + dp_node(0x03, 0x12, u16(0) + u16(0xFFFF) +
                                                            u16(0)) +
    dp_node(0x04, 0x01, u32(1) + struct.pack("<QQ", 2048, 1048576) +
            guid("C12A7328-F81F-11D2-BA4B-00A0C93EC93B") + u8(2) + u8(2)) +
    dp_node(0x04, 0x04, utf16("\\EFI\\BOOT\\BOOTX64.EFI")) + END_ENTIRE,
    "vendor_and_expanded_acpi": dp_node(0x02, 0x02, u32(0x0A0841D0) + u32(0) + u32(0x0A0341D0) +
                                        b"PNP0A08\0\0\0") +
    dp_node(0x01, 0x04, guid("3D3CA290-B9A5-11E3-B75D-B8AC6F7D65E6") + bytes([1, 2, 3])) +
    END_INSTANCE + dp_node(0x05, 0x01, u16(6) + u16(0) + b"UEFI Shell\0") + END_ENTIRE,
    "uri_and_short_nodes": dp_node(0x03, 0x18, b"http://192.168.0.1/boot.efi") +
    dp_node(0x03, 0x0B, bytes(3)) + dp_node(0x01, 0x01) + END_ENTIRE,
}


def device_path_corpus():
    for name, path in DEVICE_PATHS.items():
        write("fuzz_devpath_framed", name, path)
        write("fuzz_devpath_raw", name, path)
    # A Length below 4 ends the framed walk by itself; a Length past the end
    # is clamped there.
    write("fuzz_devpath_framed", "length_too_short", pci_root() + bytes([1, 1, 2, 0, 0, 0]))
    write("fuzz_devpath_framed", "length_past_end", pci_root() + bytes([4, 4, 0xFF, 0x7F]) +
          utf16("file"))
    lines = [path.hex().upper() for path in DEVICE_PATHS.values()]
    write("fuzz_devpath_command", "paths_on_input", b"\0" + "\n".join(lines).encode() + b"\n")
    write("fuzz_devpath_command", "paths_as_arguments",
          b"\1" + "\n".join(" ".join(l[i:i + 2] for i in range(0, len(l), 2))
                              for l in lines[:3]).encode())
    bad = ["02010C00D041030A00000000", "7FFF0400 00", "7G", "02010C00D041030A0000000001010600",
           "7fff04000000", "7F FF 04 00", "", "  \t", "0101 0600 001C 7FFF 0400",
           "0101020000", "\xff\xfe"]
    write("fuzz_devpath_command", "malformed_lines",
          b"\0" + "\r\n".join(bad).encode("latin-1"))


# --- print engine ------------------------------------------------------------

def print_input(fmt, slots, wide=False, short=7):
    mode = (1 if wide else 0) | (short & 0x1F) << 1
    slots = list(slots) + [0] * (8 - len(slots))
    data = u8(mode) + b"".join(struct.pack("<Q", v & 0xFFFFFFFFFFFFFFFF) for v in slots)
    return data + (fmt.encode("utf-16-le") if wide else fmt.encode())


def print_corpus():
    cases = {
        "numbers": ("%d %u %x %X %08X %-6d| %+d % d %,d %ld %lX\n",
                    [-42, 42, 0xBEEF, 0xBEEF, 0x1C, 7, 5, 5, 1234567, -1, 1 << 40]),
        "widths_from_arguments": ("%*d|%-*.*x|%0*X|%.*d", [12, -3, 10, 4, 0x1F, 6, 0xA, 3, 9]),
        "long_width_digits": ("%99999999999999999999999d%d", [1, 2]),
        "percent_and_unknown": ("100%% %q %", []),
    }
    for name, (fmt, slots) in cases.items():
        write("fuzz_print", name, print_input(fmt, slots))
        write("fuzz_print", name + "_wide", print_input(fmt, slots, wide=True, short=3))
    # Pointer conversions: the target points every even slot at its block.
    write("fuzz_print", "strings_guid_time", print_input("%s|%-8S|%a|%g|%t|%c|%r", [0] * 8))
    write("fuzz_print", "status_texts",
          print_input("%r %r %r %r", [0, 5, (1 << 63) | 14, (1 << 63) | 99], wide=True))


# --- platform files ----------------------------------------------------------

def platform_file_corpus():
    examples = os.path.join(os.path.dirname(ROOT), "..", "examples")
    for name in sorted(os.listdir(examples)):
        if name.endswith(".json"):
            with open(os.path.join(examples, name), "rb") as f:
                write("fuzz_platform_file", name, f.read())
    write("fuzz_platform_file", "wrong_types.json",
          b'{"chipset": {"deviceId": "0x7A80x"}, "variables": {"PchSetup": {"size": 99999999}},'
          b' "pci": {"rootBridge0": [{"kind": "rootPort", "device": 40, "children": 3}]}}')
    write("fuzz_platform_file", "truncated.json", b'{"name": "half", "pci": {"rootBridge0": [')
    # An unknown key holding a line break: its error must stay on one line.
    write("fuzz_platform_file", "key_with_line_break.json",
          b'{"pci": {"rootBridge0": [{"kind": "endpoint", "ki\\nd": 0}]}}')
    # The same key given twice: the duplicate's path must stay on one line too.
    write("fuzz_platform_file", "key_with_line_break_twice.json",
          b'{"hobs": {"controllerHandOff": {"controllers": [{}, {"ki\\nd": 0, "ki\\nd": 1}]}}}')


def main():
    if os.path.isdir(ROOT):
        shutil.rmtree(ROOT)
    hand_off_corpus()
    config_space_corpus()
    boot_corpus()
    device_path_corpus()
    print_corpus()
    platform_file_corpus()


if __name__ == "__main__":
    main()
