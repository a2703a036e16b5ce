/*
 * Turns the sources and fields of the decision record into the words used in explanations.
 * SourceName and MissingText are made to be read together, giving for instance "Setup cannot be
 * read", while FieldName names a single value. The three functions keep no state and return string
 * literals, which a caller must not free.
 */
#include "tools/explain/decision_names.h"

// The names stand in the middle of a sentence, which is why several begin with "the".
const char* SourceName(DecisionSource source) {
  switch (source) {
    case kDecisionSetup:
      return "Setup";
    case kDecisionSaSetup:
      return "SaSetup";
    case kDecisionPchSetup:
      return "PchSetup";
    case kDecisionControllerPadding:
      return "the controller padding protocol";
    case kDecisionIntegratedPadding:
      return "the integrated padding block";
    case kDecisionControllerHandOff:
      return "the controller hand-off HOB";
    case kDecisionPchLinkCapabilities:
      return "Link Capabilities";
    case kDecisionSaHotPlugBlock:
      return "the SA port policy's hot-plug block";
    case kDecisionIntegratedHotPlugHob:
      return "the integrated port hot-plug HOB";
  }
  // Reached by a value outside the cases above, so a caller gets printable text and not a null
  // pointer.
  return "an unnamed source";
}

// Where a source is found: variables are read, the others located.
const char* MissingText(DecisionSource source) {
  // The wording follows how the source is obtained: Setup, SaSetup and PchSetup are variables, the
  // controller padding is a protocol. The remaining sources share the default text, and so would a
  // newly added one.
  switch (source) {
    case kDecisionSetup:
    case kDecisionSaSetup:
    case kDecisionPchSetup:
      return "cannot be read";
    case kDecisionControllerPadding:
      return "is not installed";
    default:
      return "is not there";
  }
}

// The texts carry the unit where the field has one, so a number shown beside them needs none.
const char* FieldName(DecisionField field) {
  switch (field) {
    case kFieldBusCount:
      return "bus count";
    case kFieldMemSizeMb:
      return "memory MiB";
    case kFieldMemAlignBits:
      return "memory alignment exponent";
    case kFieldPmemSizeMb:
      return "prefetchable MiB";
    case kFieldPmemAlignBits:
      return "prefetchable alignment exponent";
    case kFieldIoSizeKb:
      return "I/O KiB";
    case kFieldPortNumber:
      return "Port Number";
    case kFieldOverrideEnable:
      return "override switch";
    case kFieldOverrideMaster:
      return "override master switch";
    case kFieldPmem64BitEnable:
      return "64-bit prefetchable switch";
    case kFieldRootPortNumber:
      return "root port number of a matching entry";
    case kFieldControllerEnable:
      return "switch of that hand-off controller";
    case kFieldIntegratedEnable:
      return "integrated port's override switch";
  }
  // The fallback for a value with no case of its own.
  return "field";
}
