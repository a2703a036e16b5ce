#include "tools/commands/option_parser.h"

#include <algorithm>

#include "tools/text/nearest_name.h"
#include "tools/text/shown_text.h"

namespace {

constexpr const char* kHelpNames[] = {"-h", "--help"};
// Entries longer than this start their description on the same line, two
// blanks after them, instead of at the common column.
constexpr size_t kMaxEntryColumn = 14;
constexpr size_t kHelpWidth = 79;

bool IsHelp(const std::string& name) {
  return std::find(std::begin(kHelpNames), std::end(kHelpNames), name) != std::end(kHelpNames);
}

std::string Entry(const OptionSpec& option) {
  return option.IsFlag() ? std::string(option.name) : std::string(option.name) + " " + option.value;
}

std::string UnknownOption(const std::string& arg, const OptionTable& options,
                          const std::string& usage) {
  std::vector<std::string> names(std::begin(kHelpNames), std::end(kHelpNames));
  for (const OptionSpec& option : options) names.push_back(option.name);
  std::string nearest = NearestName(arg.substr(0, arg.find('=')), names);
  std::string line = "unknown option " + ShownArgument(arg);
  if (!nearest.empty()) line += "; did you mean " + nearest + "?";
  return line + " (" + usage + ")";
}

// Splits "--name=value"; a short option keeps an = as part of its name.
void SplitOption(const std::string& arg, std::string* name, std::string* value, bool* hasValue) {
  size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
  *hasValue = equals != std::string::npos;
  *name = arg.substr(0, equals);
  *value = *hasValue ? arg.substr(equals + 1) : "";
}

// Reads the option at args[*i] into parsed. Returns false with one line in
// *error.
bool ReadOption(const std::vector<std::string>& args, size_t* i, const OptionTable& options,
                const std::string& usage, CommandLine* parsed, std::string* error) {
  std::string name, value;
  bool hasValue = false;
  SplitOption(args[*i], &name, &value, &hasValue);
  const OptionSpec* option = options.Find(name);
  bool isFlag = IsHelp(name) || (option != nullptr && option->IsFlag());
  if (option == nullptr && !IsHelp(name)) {
    *error = UnknownOption(args[*i], options, usage);
    return false;
  }
  if (isFlag && hasValue) {
    *error = name + " takes no value";
    return false;
  }
  if (IsHelp(name)) {
    parsed->help = true;
    return true;
  }
  if (!isFlag && !hasValue && *i + 1 < args.size()) {
    value = args[++*i];
    hasValue = true;
  }
  if (!isFlag && value.empty()) {
    *error = name + " needs its value (" + Entry(*option) + ")";
    return false;
  }
  if (!isFlag && !(option->traits & kRepeatable) && parsed->Has(name)) {
    *error = name + " is given twice; one value at a time";
    return false;
  }
  parsed->Add(*option, value);
  return true;
}

// Appends text to out word by word, lines no wider than kHelpWidth, every
// line after the first starting at column.
void AppendWrapped(const std::string& text, size_t column, size_t at, std::string* out) {
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    if (!first && at + 1 + word.size() > kHelpWidth) {
      *out += "\n" + std::string(column, ' ');
      at = column;
    } else if (!first) {
      *out += " ";
      ++at;
    }
    first = false;
    *out += word;
    at += word.size();
    start = end + 1;
  }
  *out += "\n";
}

void AppendHelpLine(const std::string& entry, const std::string& help, size_t column,
                    std::string* out) {
  std::string line = "  " + entry;
  line += line.size() + 2 <= column ? std::string(column - line.size(), ' ') : "  ";
  *out += line;
  AppendWrapped(help, column, line.size(), out);
}

}  // namespace

const OptionSpec* OptionTable::Find(const std::string& name) const {
  for (const OptionSpec& option : *this) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const std::string& CommandLine::Value(const std::string& name) const {
  static const std::string kNone;
  auto found = values_.find(name);
  return found == values_.end() || found->second.empty() ? kNone : found->second.front();
}

const std::vector<std::string>& CommandLine::Values(const std::string& name) const {
  static const std::vector<std::string> kNone;
  auto found = values_.find(name);
  return found == values_.end() ? kNone : found->second;
}

void CommandLine::Add(const OptionSpec& option, const std::string& value) {
  std::vector<std::string>& values = values_[option.name];
  if (option.IsFlag()) return;
  values.push_back(value);
  if (option.traits & kOutputPath) outputs_.emplace_back(option.name, value);
}

bool ParseCommandLine(const std::vector<std::string>& args, const OptionTable& options,
                      const std::string& usage, CommandLine* parsed, std::string* error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed->operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (!ReadOption(args, &i, options, usage, parsed, error)) {
      return false;
    }
  }
  if (parsed->help) return true;
  for (const OptionSpec& option : options) {
    if ((option.traits & kRequired) && !parsed->Has(option.name)) {
      *error = "needs " + Entry(option) + " (" + usage + ")";
      return false;
    }
  }
  return true;
}

std::string OptionsSynopsis(const OptionTable& options) {
  std::string synopsis;
  for (const OptionSpec& option : options) {
    if (!synopsis.empty()) synopsis += " ";
    bool required = option.traits & kRequired;
    synopsis += required ? Entry(option) : "[" + Entry(option) + "]";
    if (option.traits & kRepeatable) synopsis += "...";
  }
  return synopsis;
}

std::string OptionsHelp(const OptionTable& options) {
  size_t widest = 0;
  for (const OptionSpec& option : options) {
    widest = std::max(widest, std::min(Entry(option).size(), kMaxEntryColumn));
  }
  std::string help;
  size_t column = 2 + std::max(widest, std::string("-h, --help").size()) + 2;
  for (const OptionSpec& option : options) {
    std::string text = option.help;
    if (option.traits & kRepeatable) text += "; repeatable";
    AppendHelpLine(Entry(option), text, column, &help);
  }
  AppendHelpLine("-h, --help", "this text", column, &help);
  return help;
}
