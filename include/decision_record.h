// The driver's decisions, as hooks the driver calls where it decides: one
// record per padding request (its key, the cache, the policy's sources and
// the bytes read from them, the climb, the census, each division step, the
// alignment and the answer) and the root controller list's candidates.
//
// The image keeps no record: built freestanding, every hook is an empty
// inline function and the calls compile to nothing. The host build links
// the recorder (sim/recorder/), which keeps the records for the tools'
// explanations. Arguments are values the driver already holds or pure
// arithmetic on them, never a call that reads anything, so that an empty
// hook leaves no code behind.
#pragma once

#include "include/hpc_types.h"

// Where a value the driver read came from.
enum DecisionSource : UINT8 {
  kDecisionSetup = 1,             // the "Setup" variable
  kDecisionSaSetup,               // the "SaSetup" variable
  kDecisionPchSetup,              // the "PchSetup" variable
  kDecisionControllerPadding,     // the controller padding protocol's records
  kDecisionIntegratedPadding,     // the integrated padding config block
  kDecisionPchLinkCapabilities,   // a PCH root port's Link Capabilities register
  kDecisionSaHotPlugBlock,        // the SA port policy's hot-plug block
  kDecisionIntegratedHotPlugHob,  // the integrated port hot-plug HOB
  kDecisionControllerHandOff,     // the controller hand-off HOB
};

// What a value read means to the decision.
enum DecisionField : UINT8 {
  kFieldBusCount = 1,
  kFieldMemSizeMb,
  kFieldMemAlignBits,
  kFieldPmemSizeMb,
  kFieldPmemAlignBits,
  kFieldIoSizeKb,
  kFieldPortNumber,        // a PCH root port's Port Number
  kFieldOverrideEnable,    // the override source's own switch
  kFieldOverrideMaster,    // the switch every override needs
  kFieldPmem64BitEnable,   // the 64-bit prefetchable switch
  kFieldRootPortNumber,    // the root port number a hand-off entry names, from 1
  kFieldControllerEnable,  // a hand-off controller's switch
  kFieldIntegratedEnable,  // an integrated port's override switch
};

// The kind of root port the policy takes a bus-0 port for.
enum DecisionPortClass : UINT8 {
  kPortClassNone = 0,           // no kind: its device number is none the policy knows
  kPortClassIntegratedUnknown,  // device 7 without the integrated padding block
  kPortClassSa,
  kPortClassPch,
  kPortClassIntegrated,
};

// What became of an override.
enum DecisionOverride : UINT8 {
  kOverrideTaken = 1,
  kOverrideSwitchedOff,        // its switch or the master switch is not exactly 1
  kOverrideNoController,       // no controller (or integrated port) stands for the port
  kOverrideNoSource,           // the protocol that holds the records is absent
  kOverrideRecordOutOfBounds,  // the record lies past its block's or table's length
  kOverrideNoSetup,            // "Setup" cannot be read: no switch can be on
};

// Why a division behind a switch gives nothing.
enum DecisionDivisionEnd : UINT8 {
  kDivisionParentIsPolicyPort = 1,  // the port above is a bus-0 policy port without an answer
  kDivisionNoAnswerAbove,           // the climb found no answer above
  kDivisionNoCensus,                // the port's bus has no census entry
  kDivisionNoHotPlugPorts,          // the port's bus has no hot-plug-capable port
  kDivisionClimbEndsOnBusZero,      // the climb met a port on bus 0 without an answer: the
                                    // levels below divide zeros
};

// The four quantities a division shares out.
struct DecisionShare {
  UINT8 BusCount;
  UINT16 MemSizeMb;
  UINT16 PmemSizeMb;
  UINT8 IoSizeKb;
};

#if defined(__STDC_HOSTED__) && __STDC_HOSTED__ == 1

// A new request: the address the caller gave and the key its path gave it.
void RecordRequest(UINT64 hpcPciAddress, HpcAddressKey key);
void RecordCacheLookup(bool hit);
void RecordPortClass(DecisionPortClass portClass, UINT8 portIndex, bool hasSetupElement);
// A source read as a whole (a variable, a protocol, a block, a HOB): present
// or not.
void RecordSource(DecisionSource source, bool present);
// One field read: offset in the source (for records, in the record).
void RecordFieldRead(DecisionSource source, DecisionField field, UINTN offset, UINT64 value);
// An override's outcome, the controller (or integrated port) standing for the
// port, and where its record starts in its source.
void RecordOverride(DecisionSource source, DecisionOverride outcome, UINT8 controller,
                    UINTN recordOffset);
// The port above the requested port's switch, and its remembered answer (a
// BusCount of 0: none).
void RecordParent(HpcAddressKey parent, const DecisionShare& answer);
// One level of a climb: the port above the level below and its answer.
void RecordClimbLevel(UINT32 level, HpcAddressKey port, const DecisionShare& answer);
void RecordCensus(HpcAddressKey port, bool found, UINT8 hotPlugPorts, UINT8 otherPorts,
                  UINT8 remainderDevice);
// The bus-number share of port: reserved = the switch's own buses and one per
// other port; portRule tells the port's own rule from a descent level's.
void RecordBusShare(HpcAddressKey port, bool portRule, UINT8 parentBusCount, UINT32 reserved,
                    UINT32 hotPlugPorts, UINT32 quotient, UINT32 remainder, bool remainderPort,
                    UINT8 share);
// The memory, prefetchable and I/O shares of the port of the bus share just
// recorded (only BusCount of share is not yet its own).
void RecordSpaceShare(const DecisionShare& parent, UINT32 otherPorts, UINT32 hotPlugPorts,
                      const DecisionShare& share);
void RecordDivisionEnd(DecisionDivisionEnd reason);
// The answer as written: the descriptor list handed out, bytes long.
void RecordAnswer(const UINT8* list, UINTN bytes);
// A candidate of the root controller list: its source, index, the switch
// read, and the device and function it resolved to (resolved false: none).
void RecordRootCandidate(DecisionSource source, UINTN index, UINTN switchOffset, UINT64 switchValue,
                         bool resolved, UINTN device, UINTN function);

#else

inline void RecordRequest(UINT64, HpcAddressKey) {}
inline void RecordCacheLookup(bool) {}
inline void RecordPortClass(DecisionPortClass, UINT8, bool) {}
inline void RecordSource(DecisionSource, bool) {}
inline void RecordFieldRead(DecisionSource, DecisionField, UINTN, UINT64) {}
inline void RecordOverride(DecisionSource, DecisionOverride, UINT8, UINTN) {}
inline void RecordParent(HpcAddressKey, const DecisionShare&) {}
inline void RecordClimbLevel(UINT32, HpcAddressKey, const DecisionShare&) {}
inline void RecordCensus(HpcAddressKey, bool, UINT8, UINT8, UINT8) {}
inline void RecordBusShare(HpcAddressKey, bool, UINT8, UINT32, UINT32, UINT32, UINT32, bool,
                           UINT8) {}
inline void RecordSpaceShare(const DecisionShare&, UINT32, UINT32, const DecisionShare&) {}
inline void RecordDivisionEnd(DecisionDivisionEnd) {}
inline void RecordAnswer(const UINT8*, UINTN) {}
inline void RecordRootCandidate(DecisionSource, UINTN, UINTN, UINT64, bool, UINTN, UINTN) {}

#endif
