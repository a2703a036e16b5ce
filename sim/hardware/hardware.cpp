/*
 * Holds the simulated functions in an ordered map, with a flat pointer table over the same ids for
 * fast lookup; adding, removing and resetting must keep the two in step. Configuration writes of
 * every width end in WriteConfig8, which applies the writable-bit masks and then tells the
 * observer. Reads come in two forms: Read counts and may log, while the Peek functions leave no
 * trace. Both give all ones for whatever is absent.
 */
#include "sim/hardware/hardware.h"

namespace {
constexpr uint8_t kAllOnes = 0xFF;
// Works as a mask because the size is a power of two; offsets past the end wrap to the start.
constexpr uint16_t kRegisterMask = kConfigFunctionBytes - 1;
// Where FunctionId keeps each part.
constexpr unsigned kIdRootBridgeShift = 16;
constexpr unsigned kIdBusShift = 8;
constexpr unsigned kIdDeviceShift = 3;
}  // namespace

// Built on first use. The static also keeps the pointer table, 1 MiB with 8-byte pointers, off the
// stack.
SimHardware& Hardware() {
  static SimHardware hardware;
  return hardware;
}

uint32_t SimHardware::FunctionId(uint8_t rootBridge, uint8_t bus, uint8_t device,
                                 uint8_t function) {
  // Masking every part keeps the id below 2^17, so it can index byId_ without a bounds check. Root
  // bridge 1, bus 2, device 3, function 1 gives 0x10219.
  return (static_cast<uint32_t>(rootBridge & 1) << kIdRootBridgeShift) |
         (static_cast<uint32_t>(bus) << kIdBusShift) |
         (static_cast<uint32_t>(device & kConfigDeviceMask) << kIdDeviceShift) |
         (function & kConfigFunctionMask);
}

uint64_t SimHardware::FunctionAddress(uint32_t id) {
  // The narrowing cast of the bus drops the root bridge bit: 0x10219 >> 8 is 0x102, which becomes
  // bus 0x02.
  return ConfigWindowAddress(static_cast<uint8_t>(id >> kIdRootBridgeShift),
                             static_cast<uint8_t>(id >> kIdBusShift),
                             static_cast<uint8_t>(id >> kIdDeviceShift & kConfigDeviceMask),
                             static_cast<uint8_t>(id & kConfigFunctionMask), 0);
}

uint64_t SimHardware::ConfigAddress(uint8_t rootBridge, uint8_t bus, uint8_t device,
                                    uint8_t function, uint16_t offset) {
  return ConfigWindowAddress(rootBridge, bus, device, function, offset);
}

SimHardware::ConfigSpace& SimHardware::AddFunction(uint8_t rootBridge, uint8_t bus, uint8_t device,
                                                   uint8_t function) {
  uint32_t id = FunctionId(rootBridge, bus, device, function);
  // A function already present keeps its contents, which lets the write paths call this
  // unconditionally.
  auto [it, inserted] = functions_.try_emplace(id);
  if (inserted) {
    it->second.fill(0);
    byId_[id] = &it->second;
  }
  return it->second;
}

bool SimHardware::HasFunction(uint8_t rootBridge, uint8_t bus, uint8_t device,
                              uint8_t function) const {
  return Find(rootBridge, bus, device, function) != nullptr;
}

void SimHardware::RemoveFunction(uint8_t rootBridge, uint8_t bus, uint8_t device,
                                 uint8_t function) {
  uint32_t id = FunctionId(rootBridge, bus, device, function);
  // Erasing frees the space, so references from AddFunction die here and the table entry must be
  // nulled. The masks go too, or a function added later under this id would inherit them.
  functions_.erase(id);
  writableBits_.erase(id);
  byId_[id] = nullptr;
}

const SimHardware::ConfigSpace* SimHardware::Find(uint8_t rootBridge, uint8_t bus, uint8_t device,
                                                  uint8_t function) const {
  return byId_[FunctionId(rootBridge, bus, device, function)];
}

void SimHardware::SetWritableBits(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                                  uint16_t offset, uint32_t writable, uint8_t width) {
  AddFunction(rootBridge, bus, device, function);
  std::map<uint16_t, uint8_t>& bits = writableBits_[FunctionId(rootBridge, bus, device, function)];
  // Width is in bits, one mask byte per register byte: 0xFFFFF000 stores 00, F0, FF, FF from
  // offset upwards.
  for (uint8_t i = 0; i < width / 8; ++i) {
    bits[static_cast<uint16_t>((offset + i) & kRegisterMask)] =
        static_cast<uint8_t>(writable >> (8 * i));
  }
}

void SimHardware::WriteConfig8(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                               uint16_t offset, uint8_t value) {
  uint8_t& byte = AddFunction(rootBridge, bus, device, function)[offset & kRegisterMask];
  auto masked = writableBits_.find(FunctionId(rootBridge, bus, device, function));
  if (masked != writableBits_.end()) {
    auto bits = masked->second.find(static_cast<uint16_t>(offset & kRegisterMask));
    if (bits != masked->second.end()) {
      // Read-only bits come from the stored byte: with 0x0C stored and mask 0xF0, writing 0xFF
      // leaves 0xFC. Value is replaced so that the observer sees what was stored, not what was
      // asked for.
      value = static_cast<uint8_t>((byte & ~bits->second) | (value & bits->second));
    }
  }
  byte = value;
  if (writeObserver_)
    writeObserver_(ConfigAddress(rootBridge, bus, device, function, offset), value);
}

void SimHardware::WriteConfig16(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                                uint16_t offset, uint16_t value) {
  // Going byte by byte applies each byte's own mask and calls the observer once per byte, low byte
  // first.
  for (int i = 0; i < 2; ++i) {
    WriteConfig8(rootBridge, bus, device, function, static_cast<uint16_t>(offset + i),
                 static_cast<uint8_t>(value >> (8 * i)));
  }
}

void SimHardware::WriteConfig32(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                                uint16_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    WriteConfig8(rootBridge, bus, device, function, static_cast<uint16_t>(offset + i),
                 static_cast<uint8_t>(value >> (8 * i)));
  }
}

uint8_t SimHardware::PeekConfig8(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                                 uint16_t offset) const {
  const ConfigSpace* space = Find(rootBridge, bus, device, function);
  return space == nullptr ? kAllOnes : (*space)[offset & kRegisterMask];
}

uint16_t SimHardware::PeekConfig16(uint8_t rootBridge, uint8_t bus, uint8_t device,
                                   uint8_t function, uint16_t offset) const {
  return static_cast<uint16_t>(
      PeekConfig8(rootBridge, bus, device, function, offset) |
      (PeekConfig8(rootBridge, bus, device, function, static_cast<uint16_t>(offset + 1)) << 8));
}

uint32_t SimHardware::PeekConfig32(uint8_t rootBridge, uint8_t bus, uint8_t device,
                                   uint8_t function, uint16_t offset) const {
  return PeekConfig16(rootBridge, bus, device, function, offset) |
         (static_cast<uint32_t>(
              PeekConfig16(rootBridge, bus, device, function, static_cast<uint16_t>(offset + 2)))
          << 16);
}

void SimHardware::SetPrivateRegister32(uint8_t portId, uint16_t offset, uint32_t value) {
  // Registers are kept as single bytes by physical address, so reads of other widths or alignments
  // can pick them up.
  uint64_t address = kPrivateRegisterWindowBase + portId * kPrivatePortStride + offset;
  for (int i = 0; i < 4; ++i) privateBytes_[address + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint8_t SimHardware::PeekByte(uint64_t address) const {
  if (InConfigWindows(address)) {
    const ConfigWindowRegister reg = DecodeConfigWindowAddress(address);
    const ConfigSpace* space = Find(reg.RootBridge, reg.Bus, reg.Device, reg.Function);
    return space == nullptr ? kAllOnes : (*space)[reg.Offset];
  }
  auto it = privateBytes_.find(address);
  return it == privateBytes_.end() ? kAllOnes : it->second;
}

uint64_t SimHardware::Read(uint64_t address, uint8_t width) {
  ++readCount_;
  if (logging_) accessLog_.push_back(PhysicalAccess{address, width});
  // The key joins address and width, so an 8-bit and a 32-bit read of one address are not repeats.
  // Nothing is remembered while counting is off.
  if (countRepeats_ && !readsSeen_.insert(address << 8 | width).second) ++repeatedReads_;
  uint64_t value = 0;
  uint64_t last = address + width / 8 - 1;
  // Both ends must lie in the same function, which keeps every index below inside its space.
  bool oneFunction = InConfigWindows(address) && InConfigWindows(last) &&
                     address / kConfigFunctionBytes == last / kConfigFunctionBytes;
  if (oneFunction) {
    // The common case: one lookup of the function, then its bytes.
    const ConfigWindowRegister reg = DecodeConfigWindowAddress(address);
    const ConfigSpace* space = Find(reg.RootBridge, reg.Bus, reg.Device, reg.Function);
    for (uint8_t i = 0; i < width / 8; ++i) {
      uint8_t byte = space == nullptr ? kAllOnes : (*space)[reg.Offset + i];
      value |= static_cast<uint64_t>(byte) << (8 * i);
    }
    return value;
  }
  // Each byte is resolved on its own here, so a read that straddles two functions, or leaves a
  // window, combines bytes from both sides.
  for (uint8_t i = 0; i < width / 8; ++i) {
    value |= static_cast<uint64_t>(PeekByte(address + i)) << (8 * i);
  }
  return value;
}

void SimHardware::ClearAccessLog() {
  // Its memory goes too, so that nothing a boot allocated outlives it.
  std::vector<PhysicalAccess>().swap(accessLog_);
  readCount_ = 0;
}

// The repeat total survives this; only Reset zeroes it.
void SimHardware::ForgetReadsSeen() { std::unordered_set<uint64_t>().swap(readsSeen_); }

void SimHardware::Reset() {
  // Only the functions present have an entry to clear: refilling the whole
  // table would cost more than most boots.
  for (const auto& [id, space] : functions_) byId_[id] = nullptr;
  // Must follow the loop above, which needs these ids to null the table; otherwise byId_ would
  // point at freed spaces.
  functions_.clear();
  privateBytes_.clear();
  writableBits_.clear();
  ClearAccessLog();
  logging_ = true;
  countRepeats_ = false;
  ForgetReadsSeen();
  repeatedReads_ = 0;
  writeObserver_ = nullptr;
}
