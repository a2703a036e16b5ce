// The tables the converter dispatches through: one row per node kind with
// its formatter, and the type names of the generic text.
#pragma once

#include "devpath/node_formatters.h"

// The fields are in this order so that a row takes 16 bytes.
struct NodeTextRow {
  UINT8 Type;
  UINT8 SubType;
  // The formatter's minimum length (node_formatters.h). A shorter node gets
  // the generic text instead.
  UINT16 MinimumLength;
  NodeFormatter Formatter;  // null ends the table
};

struct NodeTypeNameRow {
  UINT8 Type;
  const CHAR16* Name;  // null ends the table
};

extern const NodeTextRow NodeTextTable[];
extern const NodeTypeNameRow NodeTypeNameTable[];

// Returns the first NodeTextTable row with this Type and SubType, or null.
const NodeTextRow* FindNodeTextRow(UINT8 type, UINT8 subType);

// Returns the name of the node type for the generic text, or null.
const CHAR16* FindNodeTypeName(UINT8 type);
