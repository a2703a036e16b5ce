#include "tools/text/nearest_name.h"

#include <algorithm>
#include <cstddef>

namespace {

// Insertions, deletions, substitutions and swaps of neighbours that turn a
// into b.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t substitute = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, substitute});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The one name that starts with given (past a leading run of dashes), if
// exactly one does.
std::string OnlyNameStartingWith(const std::string& given, const std::vector<std::string>& names) {
  if (given.find_first_not_of('-') == std::string::npos) return "";
  std::string found;
  for (const std::string& name : names) {
    if (name.size() <= given.size() || name.compare(0, given.size(), given) != 0) continue;
    if (!found.empty()) return "";
    found = name;
  }
  return found;
}

}  // namespace

std::string NearestName(const std::string& given, const std::vector<std::string>& names) {
  std::string prefixed = OnlyNameStartingWith(given, names);
  if (!prefixed.empty()) return prefixed;
  size_t allowed = std::max<size_t>(1, given.size() / 3);
  std::string nearest;
  size_t best = allowed + 1;
  bool tied = false;
  for (const std::string& name : names) {
    size_t distance = EditDistance(given, name);
    if (distance < best) {
      best = distance;
      nearest = name;
      tied = false;
    } else if (distance == best) {
      tied = true;
    }
  }
  return best <= allowed && !tied ? nearest : "";
}
