/*
 * Turns BootProblem records into the lines a report prints. Text() switches on the kind and reads
 * the fields that kind fills, so the other fields of a record may still hold their defaults. Kinds
 * about a function of the tree start with Label, while those about a listed controller show only
 * its listed address. The two unassigned kinds share one sentence, and two kinds carry wording
 * made elsewhere in detail.
 */
#include "sim/boot/boot_problem.h"

#include <cstdio>

#include "sim/text/function_label.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kKiB = uint64_t{1} << 10;

std::string BusText(int bus) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", bus);
  return text;
}

// How a problem names a function: its root bridge, bb:dd.f and its name.
std::string Label(const BootProblem& problem) {
  return FunctionLabel(problem.rootBridge, problem.bus, problem.device, problem.function,
                       problem.name);
}

// Picks the largest unit that divides the size exactly, so no digits are lost: 2097152 gives 2
// MiB, 1572864 gives 1536 KiB, and 1000 stays 1000 B.
std::string SizeText(uint64_t bytes) {
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " B";
}

// The closing amount is what the aperture lacked, not the size of the item, which the caller puts
// into what.
std::string Unassigned(const BootProblem& p, const std::string& what) {
  return Label(p) + ": " + what + " left unassigned: the " + ApertureText(p.aperture) +
         " aperture of root bridge " + std::to_string(p.rootBridge) + " lacks " +
         SizeText(p.amount);
}

}  // namespace

std::string BootProblem::Text() const {
  // The bus is fixed at 0 because listed controllers are looked for only there; the bus field
  // plays no part.
  std::string listed = FunctionText(0, device, function);
  switch (kind) {
    case ProblemKind::RootHpcListFailed:
      return "GetRootHpcList failed";
    case ProblemKind::RootHpcListTooLong:
      return "GetRootHpcList reports " + std::to_string(amount) + " controllers; " +
             std::to_string(limit) + " are read";
    case ProblemKind::RootHpcNotInitialised:
      return "listed root controller " + std::to_string(index) + " (" + listed +
             ") did not initialise";
    case ProblemKind::ListedControllerMissing:
      return "listed root controller " + listed +
             ": no bridge answers there on bus 0 of root "
             "bridge 0";
    case ProblemKind::PaddingRequestFailed:
      return Label(*this) + ": GetResourcePadding failed";
    case ProblemKind::PaddingAnswerMissing:
      return Label(*this) + ": GetResourcePadding answered no list";
    case ProblemKind::PaddingAnswerMalformed:
      return Label(*this) + ": " + detail;
    case ProblemKind::Unreachable:
      return Label(*this) + ": not reachable, its device has no function 0";
    case ProblemKind::NoBusLeft:
      return Label(*this) + ": no bus number left for the bus below it (buses 01-FF are taken)";
    case ProblemKind::BusRangePastLastBus:
      return Label(*this) + ": a reserve of " + std::to_string(amount) + " buses from bus " +
             BusText(firstBus) + " would end past bus FF, the last; the range ends at FF";
    case ProblemKind::WindowLeftUnassigned:
      return Unassigned(*this,
                        std::string(WindowText(window)) + " window (" + SizeText(size) + ")");
    case ProblemKind::BarLeftUnassigned:
      return Unassigned(*this, "BAR " + std::to_string(index) + " (" + SizeText(size) + ")");
    case ProblemKind::FirmwareShortfall:
      return detail;
  }
  // Every enumerator returns inside the switch, so this serves only a kind outside the enumeration
  // and keeps the function from ending without a value.
  return detail;
}

std::vector<std::string> ProblemTexts(const std::vector<BootProblem>& problems) {
  std::vector<std::string> texts;
  for (const BootProblem& problem : problems) texts.push_back(problem.Text());
  return texts;
}
