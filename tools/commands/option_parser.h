// One parser of command lines for every hpcpad command, driven by a table of
// the command's options, so every command takes the same rules:
//   --name=value and --name value are the same; a short option (-o) takes its
//   value from the next argument only;
//   -- ends the options, everything after it is an operand, and a lone - is
//   an operand anywhere (a command gives it its meaning);
//   a value is never empty; a flag takes no value;
//   a single-valued option given twice is refused (a second value would
//   silently win), a repeatable one keeps its values in order;
//   -h and --help answer every command, whatever else is given;
//   an unknown option is refused, with the nearest known one suggested.
// Declaring an option is one row of the command's table:
//   {"--svg", "FILE", "draw the tree as a picture", kOutputPath},
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

// What an option row may add to a single-valued option with a value.
enum OptionTraits : unsigned {
  kSingleValue = 0,
  kRepeatable = 1u << 0,  // may be given again; its values are kept in order
  kRequired = 1u << 1,    // the command does not run without it (--help still answers)
  kOutputPath = 1u << 2,  // its value is a file the command writes (CommandLine::Outputs)
};

struct OptionSpec {
  const char* name;   // "--json", "-o"
  const char* value;  // what the value is, "FILE"; nullptr for a flag
  const char* help;   // what it does, for --help (wrapped to the terminal's width)
  unsigned traits = kSingleValue;

  bool IsFlag() const { return value == nullptr; }
};

// The options of one command, as a table the parser reads.
struct OptionTable {
  const OptionSpec* rows = nullptr;
  size_t count = 0;

  const OptionSpec* begin() const { return rows; }
  const OptionSpec* end() const { return rows + count; }
  const OptionSpec* Find(const std::string& name) const;
};

template <size_t N>
constexpr OptionTable Options(const OptionSpec (&rows)[N]) {
  return {rows, N};
}

// A command line as the parser read it.
class CommandLine {
 public:
  bool help = false;                  // -h or --help was given
  std::vector<std::string> operands;  // the arguments that are not options, in order

  // Whether the option (a flag, or one with a value) was given.
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  // The value of a single-valued option; empty when it was not given.
  const std::string& Value(const std::string& name) const;
  // Every value of a repeatable option, in the order given.
  const std::vector<std::string>& Values(const std::string& name) const;
  // Every output path given, as (option, path) in the order given: the
  // files the command will write.
  const std::vector<std::pair<std::string, std::string>>& Outputs() const { return outputs_; }

  void Add(const OptionSpec& option, const std::string& value);

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::pair<std::string, std::string>> outputs_;
};

// Reads args by the table. Returns false with one line in *error (without the
// command's prefix) for a command line that breaks a rule above, or that
// lacks a required option (unless --help was given).
// usage is the command's usage line, which the line names where it helps
// (an unknown option, a missing one).
bool ParseCommandLine(const std::vector<std::string>& args, const OptionTable& options,
                      const std::string& usage, CommandLine* parsed, std::string* error);

// The synopsis of the options, "[--json] [--efi IMAGE] [--plug PORT=DEVICE]...".
std::string OptionsSynopsis(const OptionTable& options);
// One line per option for --help, "  --efi IMAGE   load and call ...", the
// description wrapped at 79 columns, ending with -h, --help.
std::string OptionsHelp(const OptionTable& options);
