// The simulated hardware: configuration space per function on both root
// bridges, the chipset's private register window, and a log of every physical
// read the driver makes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "firmware/config_window.h"
#include "include/platform_layouts.h"

struct PhysicalAccess {
  uint64_t address;
  uint8_t width;  // bits: 8, 16 or 32
};

class SimHardware {
 public:
  static constexpr std::size_t kFunctionBytes = kConfigFunctionBytes;

  using ConfigSpace = std::array<uint8_t, kFunctionBytes>;

  // Identifies one function: root bridge in bit 16, bus in 8-15, device in
  // 3-7, function in 0-2.
  static uint32_t FunctionId(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function);
  // The physical address of register 0 of the function a FunctionId names.
  static uint64_t FunctionAddress(uint32_t id);
  // The physical address of a configuration register (ConfigWindowAddress).
  static uint64_t ConfigAddress(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                                uint16_t offset);

  // Makes a function present (all zero when new) and returns its space.
  ConfigSpace& AddFunction(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function);
  bool HasFunction(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function) const;
  void RemoveFunction(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function);
  const std::map<uint32_t, ConfigSpace>& Functions() const { return functions_; }

  // Register access for platform builders and the bus enumerator: not logged,
  // little-endian. Writes make the function present.
  void WriteConfig8(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                    uint16_t offset, uint8_t value);
  void WriteConfig16(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                     uint16_t offset, uint16_t value);
  void WriteConfig32(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                     uint16_t offset, uint32_t value);
  uint8_t PeekConfig8(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                      uint16_t offset) const;
  uint16_t PeekConfig16(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                        uint16_t offset) const;
  uint32_t PeekConfig32(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                        uint16_t offset) const;

  // Gives the register bytes from offset on the behaviour of a BAR or a
  // window register: a write changes only the bits set in writable (one
  // byte of mask per register byte, little-endian), the others keep what the
  // builder laid there. A BAR's size and flags show this way when all ones
  // are written and the register is read back.
  void SetWritableBits(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                       uint16_t offset, uint32_t writable, uint8_t width = 32);

  // The 32-bit register at offset of chipset port id portId.
  void SetPrivateRegister32(uint8_t portId, uint16_t offset, uint32_t value);
  const std::map<uint64_t, uint8_t>& PrivateBytes() const { return privateBytes_; }

  // A physical read of width bits, as the driver makes it: logged and counted.
  // Absent functions, unset chipset registers and addresses outside both
  // windows read as all ones.
  uint64_t Read(uint64_t address, uint8_t width);
  // The same read without logging, one byte at a time.
  uint8_t PeekByte(uint64_t address) const;

  uint64_t ReadCount() const { return readCount_; }
  const std::vector<PhysicalAccess>& AccessLog() const { return accessLog_; }
  // Logging is on by default; a large boot may turn it off and keep the count.
  void SetAccessLogging(bool enabled) { logging_ = enabled; }
  void ClearAccessLog();

  // Counts, while on, every read of an address and width already read since
  // the last ForgetReadsSeen: what a padding request must never do.
  void SetRepeatCounting(bool enabled) { countRepeats_ = enabled; }
  void ForgetReadsSeen();
  uint64_t RepeatedReads() const { return repeatedReads_; }

  // Called with the physical address and value of every configuration byte
  // written after it is set, so that a copy of the windows (the image
  // loader's mapping) follows the bus enumerator's writes.
  using WriteObserver = std::function<void(uint64_t address, uint8_t value)>;
  void SetWriteObserver(WriteObserver observer) { writeObserver_ = std::move(observer); }

  // Removes every function and register, the observer, and clears the log.
  void Reset();

 private:
  const ConfigSpace* Find(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function) const;

  static constexpr size_t kFunctionIds = 1u << 17;  // both root bridges

  std::map<uint32_t, ConfigSpace> functions_;
  // Every function by its id, so that a read of an absent function (most of a
  // bus scan) costs one indexed load; map nodes never move.
  std::array<ConfigSpace*, kFunctionIds> byId_{};
  std::map<uint64_t, uint8_t> privateBytes_;  // by physical address
  // Writable bits of the registers that have them, by function id, then by
  // byte offset; registers not listed take whole writes.
  std::map<uint32_t, std::map<uint16_t, uint8_t>> writableBits_;
  std::vector<PhysicalAccess> accessLog_;
  uint64_t readCount_ = 0;
  bool logging_ = true;
  bool countRepeats_ = false;
  std::unordered_set<uint64_t> readsSeen_;  // address in bits 8-63, width in 0-7
  uint64_t repeatedReads_ = 0;
  WriteObserver writeObserver_;
};

// The hardware instance that the host build's physical reads reach.
SimHardware& Hardware();
