// Reading lspci output: the functions it names, each with its hex dump (when
// there is one) and its decoded text. Accepts -x, -xxx and -xxxx dumps with
// or without the -v to -vvv text between functions, that text alone, names
// with or without a domain and the -PP path form. Lines that are not lspci
// output (mail text, prompts, dmesg) are counted and skipped; a line quoted
// in mail ("> ", ">> ", "> > ") is read without its quoting, which lspci
// never writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "tools/lspci/lspci_text.h"

struct LspciFunction {
  LspciAddress address;
  std::vector<LspciAddress> path;  // -PP: the bridges above it, outermost first
  size_t line = 0;                 // of its header line, counted from 1
  std::vector<uint8_t> hex;        // empty, or 64, 256 or 4096 bytes
  size_t textLines = 0;            // lines of text after the header line
  LspciText text;
};

struct LspciDump {
  std::vector<LspciFunction> functions;  // in the order of the file
  size_t lineCount = 0;
  size_t skippedLines = 0;    // not blank and not part of any function
  size_t quotedLines = 0;     // read after their mail quoting ("> ", ">> ") was taken off
  bool hasTreeLines = false;  // lines of lspci -t were among the skipped ones
};

struct LspciError {
  size_t line = 0;
  std::string message;  // what was expected there
};

// Reads all of in. Returns false with the first fault: a hex line that does
// not parse or does not continue its dump, a dump that stops short, a
// function given twice, no function at all (reported at the last line), or
// functions named by their header lines alone, as lspci without -v or -x
// writes them (reported at the first).
bool ReadLspciOutput(std::istream& in, LspciDump* dump, LspciError* error);
