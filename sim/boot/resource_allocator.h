// The resource allocation of the PCI bus enumerator model, done after the
// buses are numbered and every hot-plug controller was asked for padding, as
// a PCI bus driver does: size every BAR by writing all ones and reading
// back, give every bridge windows that hold what lies below it plus its
// padding, place them in the root bridge's apertures and program the BARs,
// the windows and the command registers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/boot/boot.h"

// Memory windows have 1 MiB granularity and alignment, I/O windows 4 KiB.
inline constexpr uint64_t kMemoryWindowGranularity = uint64_t{1} << 20;
inline constexpr uint64_t kIoWindowGranularity = uint64_t{1} << 12;

// Allocates the resources of both root bridges of a numbered boot into the
// platform's apertures. Fills bars and windows of every function, the
// aperture use, and adds a problem for every window or BAR left unassigned
// because an aperture ran out (the bridge named, the bytes missing).
void AllocateResources(const PlatformSpec& platform, BootReport& report);

// Sizes the BARs of node's function (write all ones, read back, restore)
// into node.bars, and those of every function below it.
void SizeBarsBelow(BootNodeReport& node);

// Works out the windows of node and of every bridge below it from the BARs
// found by sizing; withPadding adds each hot-plug controller's reserve as the
// boot does (an operating system's hot-add adds none).
void SizeWindowsBelow(BootNodeReport& node, bool withPadding);

// Places what lies below bridge in one window kind from address base: its
// children's BARs and windows of that kind, largest alignment first, each
// naturally aligned. Returns the address one past the last byte used (base
// when nothing is there). With assign, the places are recorded in the report
// nodes below bridge (BARs and windows), recursively.
uint64_t PlaceBelow(BootNodeReport& bridge, WindowKind kind, uint64_t base, bool assign);

// Records bridge's window of kind as placed at base (above4G for a
// prefetchable window in the 64-bit aperture) and places what lies below it
// there.
void AssignWindow(BootNodeReport& bridge, WindowKind kind, uint64_t base, bool above4G);

// Writes the BARs, windows and command register of node and every function
// below it as the report holds them; unassigned windows are disabled
// (base above limit).
void ProgramBelow(const BootNodeReport& node);

// The window kind a BAR belongs in.
WindowKind BarWindowKind(const BarReport& bar);

// base rounded up to a multiple of align (a power of two), saturating.
uint64_t AlignUp(uint64_t base, uint64_t align);
