// Outside text as every report shows it. Names come from files and
// command lines; written raw, a line break or a terminal escape in one could
// forge a report line or restyle the terminal. These functions keep every
// shown text on its line and every byte visible; the simulator's problems
// and the tools' reports escape with them alike.
#pragma once

#include <cstdint>
#include <string>

// Whether a character would not show as itself on a terminal: a control
// character (C0, DEL, C1), or a Unicode direction or invisible format mark.
bool IsInvisibleCharacter(uint32_t code);

// The text with every control character (C0, DEL, C1), every Unicode
// direction or invisible format mark, and every byte that is not part of
// valid UTF-8 written as an escape: \n, \r, \t, \uXXXX for characters and
// \xNN for stray bytes. Other characters, backslashes and quotes included,
// stay as they are.
std::string EscapeControls(const std::string& text);

// The text in double quotes with JSON-like escapes: quotes and backslashes
// are escaped as well, so the quoted form reads back unambiguously.
std::string QuotedText(const std::string& text);
