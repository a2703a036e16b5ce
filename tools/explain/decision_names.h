// The names the explanations give the decision record's sources and fields.
#pragma once

#include "include/decision_record.h"

// "PchSetup", "the controller padding protocol", ...
const char* SourceName(DecisionSource source);
// What is wrong with an absent source: "cannot be read", "is not installed".
const char* MissingText(DecisionSource source);
// "bus count", "override master switch", ...
const char* FieldName(DecisionField field);
