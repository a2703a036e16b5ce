// What makes bytes a text file the tools read: no NUL byte anywhere, which
// would end the text early for a reader that stops there (a truncated or
// corrupt file would then be taken as whole), and no UTF-8 byte-order mark,
// which no tool of this kind writes and which the JSON and lspci readers
// would each take differently. Every reader of a text file asks here first,
// so each of these is one line, the same in every command.
#pragma once

#include <cstddef>
#include <string>

// Why text is not a text file the tools read, or "" when it is: "a NUL byte
// at offset N (from 0): not a text file, or a corrupt one" or "starts with a
// UTF-8 byte-order mark (EF BB BF): save it as UTF-8 without one". A reader
// that checks its input a line at a time gives each line's offset in the
// file as offset; only the text at offset 0 can start with a mark.
std::string TextFault(const std::string& text, size_t offset = 0);
