#include "tools/package/dependency_expression.h"

#include <strings.h>

#include <cctype>

#include "include/pi_dependency_expression.h"
#include "include/platform_interfaces.h"
#include "tools/text/guid_text.h"
#include "tools/text/shown_text.h"

namespace {

constexpr char kAlwaysText[] = "TRUE";
// Longer items, or ones with unprintable bytes, are named by their place so
// that the error stays one readable line.
constexpr size_t kMaxQuotedItem = 40;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "PI layouts are little-endian, and the tool copies GUIDs as the host holds them");

std::string ItemText(const std::string& item, size_t place) {
  bool printable = item.size() <= kMaxQuotedItem;
  for (char c : item) printable = printable && std::isprint(static_cast<unsigned char>(c));
  if (printable) return ShownArgument(item);
  return "item " + std::to_string(place);
}

void AppendPush(const EFI_GUID& protocol, std::vector<uint8_t>* expression) {
  expression->push_back(EFI_DEP_PUSH);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&protocol);
  expression->insert(expression->end(), bytes, bytes + sizeof protocol);
}

}  // namespace

std::vector<EFI_GUID> DriverDependencies() {
  return {EFI_VARIABLE_ARCH_PROTOCOL_GUID, kSaPortPolicyProtocolGuid};
}

bool ParseDependencyList(const std::string& text, std::vector<EFI_GUID>* protocols,
                         std::string* error) {
  if (strcasecmp(text.c_str(), kAlwaysText) == 0) {
    protocols->clear();
    return true;
  }
  std::vector<EFI_GUID> parsed;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    EFI_GUID guid;
    if (!ParseGuidText(item, &guid)) {
      *error = "--depex: " + ItemText(item, parsed.size() + 1) +
               " is not a GUID like 1E5668E2-8481-11D4-BCF1-0080C73C8881 (give GUID,GUID,... "
               "or TRUE)";
      return false;
    }
    parsed.push_back(guid);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  *protocols = std::move(parsed);
  return true;
}

std::vector<uint8_t> EncodeDependencyExpression(const std::vector<EFI_GUID>& protocols) {
  std::vector<uint8_t> expression;
  if (protocols.empty()) expression.push_back(EFI_DEP_TRUE);
  for (size_t i = 0; i < protocols.size(); ++i) {
    AppendPush(protocols[i], &expression);
    if (i > 0) expression.push_back(EFI_DEP_AND);
  }
  expression.push_back(EFI_DEP_END);
  return expression;
}
