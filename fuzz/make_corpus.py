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


# --- lspci output ------------------------------------------------------------

def config_bytes(vendor, device, class_code, bridge=False, buses=(0, 0, 0), port_type=None,
                 port_number=0, hot_plug=False, size=256):
    """Configuration space of a function laid out from the named registers,
    with a PCI Express capability at the first capability offset."""
    config = bytearray(size)
    put(config, K["kVendorId"], vendor, 2)
    put(config, K["kDeviceId"], device, 2)
    config[K["kSubClass"]] = class_code & 0xFF
    config[K["kBaseClass"]] = class_code >> 8
    config[K["kHeaderType"]] = K["kHeaderLayoutBridge"] if bridge else K["kHeaderLayoutEndpoint"]
    if bridge:
        for register, bus in zip(("kPrimaryBus", "kSecondaryBus", "kSubordinateBus"), buses):
            config[K[register]] = bus
    if port_type is not None:
        cap = K["kFirstCapabilityOffset"]
        config[K["kStatus"]] |= K["kStatusCapabilitiesList"]
        config[K["kCapabilitiesPointer"]] = cap
        config[cap + K["kCapabilityId"]] = K["kCapabilityIdPciExpress"]
        capabilities = 2 | port_type << K["kPortTypeShift"]
        if hot_plug:
            capabilities |= K["kSlotImplemented"]
            put(config, cap + K["kSlotCapabilities"], K["kSlotHotPlugCapable"], 4)
        put(config, cap + K["kPciExpressCapabilities"], capabilities, 2)
        put(config, cap + K["kLinkCapabilities"], port_number << K["kLinkPortNumberShift"], 4)
    return bytes(config)


def hex_dump(config):
    """lspci -x, -xxx or -xxxx lines of the bytes."""
    return "".join("%02x: %s\n" % (at, " ".join("%02x" % b for b in config[at:at + 16]))
                   for at in range(0, len(config), 16))


# -vvvnn text of a generation 4 board: a hot-plug PCH root port with a switch
# below it, an SA and an integrated root port, and the chipset.
LSPCI_BOARD = """\
00:01.0 PCI bridge [0604]: Intel Corporation Device [8086:a70d] (rev 01) (prog-if 00 [Normal decode])
\tBus: primary=00, secondary=01, subordinate=01, sec-latency=0
\tI/O behind bridge: f000-0fff [disabled] [16-bit]
\tMemory behind bridge: 80000000-80ffffff [size=16M] [32-bit]
\tPrefetchable memory behind bridge: 4000000000-401fffffff [size=512M] [64-bit]
\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00
\t\tLnkCap:\tPort #2, Speed 16GT/s, Width x16
\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug+ Surprise+

00:07.0 PCI bridge [0604]: Intel Corporation Device [8086:a76e] (rev 01)
\tBus: primary=00, secondary=02, subordinate=2b, sec-latency=0
\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00
\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug+ Surprise+

00:1c.4 PCI bridge [0604]: Intel Corporation Device [8086:7abc] (rev 11)
\tBus: primary=00, secondary=30, subordinate=40, sec-latency=0
\tMemory behind bridge: 81000000-88ffffff [size=128M] [32-bit]
\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00
\t\tLnkCap:\tPort #5, Speed 8GT/s, Width x4
\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug+ Surprise+

30:00.0 PCI bridge [0604]: Device [10b5:8532] (rev bc)
\tBus: primary=30, secondary=31, subordinate=32, sec-latency=0
\tCapabilities: [68] Express (v2) Upstream Port, MSI 00

31:00.0 PCI bridge [0604]: Device [10b5:8532] (rev bc)
\tBus: primary=31, secondary=32, subordinate=32, sec-latency=0
\tCapabilities: [68] Express (v2) Downstream Port (Slot+), MSI 00
\t\tSltCap:\tAttnBtn+ PwrCtrl+ MRL- AttnInd+ PwrInd+ HotPlug+ Surprise-

32:00.0 Non-Volatile memory controller [0108]: Vendor [144d:a80a] (prog-if 02 [NVM Express])
\tRegion 0: Memory at 81000000 (64-bit, non-prefetchable) [size=16K]
\tCapabilities: [70] Express (v2) Endpoint, MSI 00

00:1f.0 ISA bridge [0601]: Intel Corporation Device [8086:7a84] (rev 11)
"""


def lspci_corpus():
    write("fuzz_import", "vvvnn_board.txt", LSPCI_BOARD.encode())
    # The same board without -nn (class names, no IDs) and with domains.
    plain = re.sub(r" \[[0-9a-f]{4}(:[0-9a-f]{4})?\]", "", LSPCI_BOARD)
    write("fuzz_import", "vvv_class_names.txt", plain.encode())
    write("fuzz_import", "domains.txt", re.sub(r"(?m)^([0-9a-f]{2}:)", r"0000:\1",
                                                LSPCI_BOARD).encode())
    # -xxx and -xxxx dumps laid from the registers, -x with the text after it.
    root = config_bytes(0x8086, 0x7ABC, 0x0604, True, (0, 1, 4), K["kPortTypeRootPort"], 5, True)
    upstream = config_bytes(0x10B5, 0x8532, 0x0604, True, (1, 2, 4), K["kPortTypeUpstream"],
                            size=4096)
    down = config_bytes(0x10B5, 0x8532, 0x0604, True, (2, 3, 3), K["kPortTypeDownstream"],
                        hot_plug=True)
    chipset = config_bytes(0x8086, 0x7A84, 0x0601)
    dumps = ("00:1c.4 PCI bridge: Intel Corporation Device 7abc\n" + hex_dump(root) + "\n" +
             "01:00.0 PCI bridge: PLX Technology Device 8532\n" + hex_dump(upstream) + "\n" +
             "02:01.0 PCI bridge: PLX Technology Device 8532\n" + hex_dump(down) + "\n" +
             "00:1f.0 ISA bridge: Intel Corporation Device 7a84\n" + hex_dump(chipset))
    write("fuzz_import", "xxxx_dumps.txt", dumps.encode())
    header = ("00:1d.0 PCI bridge [0604]: Intel Corporation Device [8086:7ab0]\n"
              "\tBus: primary=00, secondary=05, subordinate=05, sec-latency=0\n"
              "\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00\n"
              "\t\tLnkCap:\tPort #9, Speed 8GT/s, Width x1\n"
              "\t\tSltCap:\tAttnBtn- PwrCtrl- MRL- AttnInd- PwrInd- HotPlug+ Surprise+\n" +
              hex_dump(config_bytes(0x8086, 0x7AB0, 0x0604, True, (0, 5, 5))[:64]))
    write("fuzz_import", "x_header_with_text.txt", header.encode())
    # -PP paths, a CardBus bridge, and mail around the output.
    paths = ("00:1c.4 PCI bridge: Intel Corporation Device 7abc\n"
             "\tBus: primary=00, secondary=02, subordinate=03\n"
             "\tCapabilities: [40] Express (v2) Root Port (Slot+), MSI 00\n"
             "00:1c.4/02:00.0 PCI bridge: Device 1234:5678\n"
             "\tBus: primary=02, secondary=03, subordinate=03\n"
             "00:1c.4/02:00.0/03:00.0 Ethernet controller: Device 8086:15f3\n"
             "\tRegion 0: Memory at 81000000 (32-bit, non-prefetchable) [size=1M]\n"
             "\tRegion 4: I/O ports at 5000 [size=32]\n"
             "00:1e.0 CardBus bridge: Ricoh Co Ltd Device 1180:0476\n"
             "\tBus: primary=00, secondary=06, subordinate=09\n")
    write("fuzz_import", "pp_paths_cardbus.txt",
          ("Hi, here is what lspci says:\n\n$ lspci -PP -vv\n" + paths + "\nThanks\n").encode())
    write("fuzz_import", "tree_only.txt",
          b"-[0000:00]-+-00.0\n           +-1c.0-[01]----00.0\n           \\-1f.0\n")
    # Dumps the importer refuses: a short dump, a skipped offset, a bus
    # claimed twice, a third root bus.
    row = hex_dump(root).splitlines()
    write("fuzz_import", "refused_dumps.txt",
          ("00:1c.0 PCI bridge: x\n" + "\n".join(row[:3]) + "\n\n"
           "00:1c.1 PCI bridge: x\n" + row[0] + "\n" + row[2] + "\n").encode())
    write("fuzz_import", "refused_tree.txt",
          b"00:1c.0 PCI bridge: x\n\tBus: primary=00, secondary=02, subordinate=02\n"
          b"00:1c.1 PCI bridge: x\n\tBus: primary=00, secondary=02, subordinate=03\n"
          b"40:00.0 Host bridge: x\n80:00.0 Host bridge: x\n")
    # Inputs the target found mishandled. An empty file (reported at line 0);
    # a capability offset longer than std::stoul takes (the importer threw);
    # a line long enough, under the sanitizers, for the decoders' recursive
    # regular expressions to overflow the stack (this one is just past the
    # reader's bound, which now passes it over); a BAR size past 64 bits.
    write("fuzz_import", "empty.txt", b"")
    port = ("00:1c.4 PCI bridge [0604]: Intel Corporation Device [8086:7abc]\n"
            "\tBus: primary=00, secondary=02, subordinate=02\n")
    write("fuzz_import", "capability_offset_of_40_digits.txt",
          (port + "\tCapabilities: [" + "4" * 40 + "] Express (v2) Root Port (Slot+), MSI 00\n")
          .encode())
    write("fuzz_import", "line_past_the_bound.txt",
          (port + "\tCapabilities: [40] Express " + "a" * 4100 + "\n").encode())
    write("fuzz_import", "region_size_past_64_bits.txt",
          (port + "02:00.0 Ethernet controller [0200]: Vendor [8086:15f3]\n"
           "\tRegion 0: Memory at 80000000 (64-bit, prefetchable) [size=16777216T]\n").encode())
    # 64 bridges stacked: the tree is deeper than a platform file holds.
    stacked = "".join("%02x:00.0 PCI bridge: x\n\tBus: primary=%02x, secondary=%02x, "
                      "subordinate=40\n" % (bus, bus, bus + 1) for bus in range(64))
    write("fuzz_import", "deeper_than_a_platform_file.txt",
          (stacked + "40:00.0 Ethernet controller: x\n").encode())


# --- device files --------------------------------------------------------------

# The subtree of a dock as lspci -vv shows it: its Region lines give the BARs.
LSPCI_DEVICE = """\
01:00.0 PCI bridge [0604]: Intel Corporation Device [8086:15ef] (rev 06)
\tBus: primary=01, secondary=02, subordinate=03, sec-latency=0
\tCapabilities: [80] Express (v2) Upstream Port, MSI 00
02:01.0 PCI bridge [0604]: Intel Corporation Device [8086:15ef] (rev 06)
\tBus: primary=02, secondary=03, subordinate=03, sec-latency=0
\tCapabilities: [80] Express (v2) Downstream Port (Slot+), MSI 00
03:00.0 VGA compatible controller [0300]: Device [10de:2484] (rev a1)
\tRegion 0: Memory at 80000000 (32-bit, non-prefetchable) [size=16M]
\tRegion 1: Memory at 4000000000 (64-bit, prefetchable) [size=256M]
\tRegion 5: I/O ports at 3000 [size=128]
\tCapabilities: [60] Express (v2) Legacy Endpoint, MSI 00
"""


def device_file_corpus():
    devices = os.path.join(SOURCE, "examples", "devices")
    for name in sorted(os.listdir(devices)):
        if name.endswith(".json"):
            with open(os.path.join(devices, name), "rb") as f:
                write("fuzz_device_file", name, f.read())
    write("fuzz_device_file", "lspci_subtree.txt", LSPCI_DEVICE.encode())
    write("fuzz_device_file", "include_below.json",
          b'{"name": "dock and drive", "functions": [{"include": "dock.json", "below": '
          b'{"dock Thunderbolt port": [{"kind": "endpoint", "name": "drive", "bars": '
          b'[{"index": 0, "type": "memory64", "size": "0x4000"}]}]}}]}')
    write("fuzz_device_file", "sizes_and_units.json",
          b'{"functions": [{"kind": "conventionalBridge", "device": 3, "function": 1, '
          b'"prefetchable64": true, "children": [{"kind": "endpoint", "vendorId": "0x8086", '
          b'"deviceId": 4660, "bars": [{"index": 0, "type": "memory64", "prefetchable": true, '
          b'"size": "8 GiB"}, {"index": 2, "type": "memory32", "size": 4096, "optional": true}, '
          b'{"index": 4, "type": "io", "size": "256 B"}]}]}]}')
    write("fuzz_device_file", "refused_sizes.json",
          b'{"functions": [{"kind": "endpoint", "bars": [{"index": 0, "type": "memory64", '
          b'"size": "16777216 TiB"}, {"index": 6, "type": "io", "size": "3 KiB"}]}]}')
    # Names from the file that once broke the reader's error line.
    write("fuzz_device_file", "names_with_line_breaks.json",
          b'{"functions": [{"include": "dock.json", "below": {"dock\\nport": []}}, '
          b'{"include": "no\\nsuch.json"}]}')


# --- PE32+ images --------------------------------------------------------------

PE = read_constants(["tools/image/pe_image.h"])


def minimal_driver():
    """A PE32+ boot-service driver of three sections: code that returns its
    second argument, data holding a pointer to the code, and one 64-bit
    relocation of that pointer."""
    pe, opt_size, file_alignment = 0x40, 240, 0x200
    coff, opt = pe + 4, pe + 24
    table = opt + opt_size
    image_base, text, data, reloc = 0x140000000, 0x1000, 0x2000, 0x3000
    f = bytearray(0x800)
    put(f, 0, 0x5A4D, 2)
    put(f, 0x3C, pe, 4)
    put(f, pe, 0x00004550, 4)
    put(f, coff, PE["kPeMachineX64"], 2)
    put(f, coff + 2, 3, 2)
    put(f, coff + 16, opt_size, 2)
    put(f, coff + 18, 0x2022, 2)
    put(f, opt, PE["kPeMagicPe32Plus"], 2)
    put(f, opt + 16, text, 4)
    put(f, opt + 24, image_base, 8)
    put(f, opt + 32, 0x1000, 4)
    put(f, opt + 36, file_alignment, 4)
    put(f, opt + 56, 0x4000, 4)
    put(f, opt + 60, file_alignment, 4)
    put(f, opt + 68, PE["kPeSubsystemEfiBootServiceDriver"], 2)
    put(f, opt + 108, PE["kPeDirectoryCount"], 4)
    directory = opt + 112 + 8 * PE["kPeDirectoryBaseRelocation"]
    put(f, directory, reloc, 4)
    put(f, directory + 4, 12, 4)
    sections = [(b".text", 0x10, text, 0x200, PE["kPeSectionExecute"] | PE["kPeSectionRead"]),
                (b".data", 0x400, data, 0x400, PE["kPeSectionRead"] | PE["kPeSectionWrite"]),
                (b".reloc", 12, reloc, 0x600, PE["kPeSectionRead"])]
    for i, (name, virtual_size, rva, offset, characteristics) in enumerate(sections):
        at = table + 40 * i
        f[at:at + len(name)] = name
        put(f, at + 8, virtual_size, 4)
        put(f, at + 12, rva, 4)
        put(f, at + 16, file_alignment, 4)
        put(f, at + 20, offset, 4)
        put(f, at + 36, characteristics, 4)
    f[0x200:0x204] = bytes([0x48, 0x89, 0xD0, 0xC3])  # mov rax, rdx; ret
    put(f, 0x400 + 8, image_base + text, 8)
    put(f, 0x600, data, 4)
    put(f, 0x604, 12, 4)
    put(f, 0x608, PE["kPeRelocationDir64"] << 12 | 8, 2)
    return bytes(f)


def pe_image_corpus():
    driver = minimal_driver()
    write("fuzz_pe_image", "minimal_driver.efi", driver)
    # An application (subsystem 10) with an import directory: well formed, not a driver.
    application = bytearray(driver)
    put(application, 0x40 + 24 + 68, 10, 2)
    put(application, 0x40 + 24 + 112 + 8 * PE["kPeDirectoryImport"], 0x2000, 4)
    put(application, 0x40 + 24 + 112 + 8 * PE["kPeDirectoryImport"] + 4, 40, 4)
    write("fuzz_pe_image", "application_with_imports.efi", bytes(application))
    write("fuzz_pe_image", "truncated.efi", driver[:0x180])
    # Found by the target: a section name holding a line break (in an error
    # line), and a SizeOfImage of nearly 4 GiB (mapped and cleared).
    table = 0x40 + 24 + 240
    broken = bytearray(driver)
    broken[table + 40 + 1] = ord("\n")
    put(broken, table + 40 + 12, 0x1008, 4)
    write("fuzz_pe_image", "section_name_with_line_break.efi", bytes(broken))
    huge = bytearray(driver)
    put(huge, 0x40 + 24 + 56, 0xFFFFF000, 4)
    write("fuzz_pe_image", "size_of_image_near_4_gib.efi", bytes(huge))


def main():
    if os.path.isdir(ROOT):
        shutil.rmtree(ROOT)
    hand_off_corpus()
    config_space_corpus()
    boot_corpus()
    device_path_corpus()
    print_corpus()
    platform_file_corpus()
    lspci_corpus()
    device_file_corpus()
    pe_image_corpus()


if __name__ == "__main__":
    main()
