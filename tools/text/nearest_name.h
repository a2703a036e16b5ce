// The "did you mean" answer to a mistyped name: the known name nearest to
// what was given, when one is near enough to be the likely intent.
#pragma once

#include <string>
#include <vector>

// The one name that starts with given, or else the name within a few edits
// of it (one edit for short names, a third of the length for longer ones);
// empty when none is near or two are equally near.
std::string NearestName(const std::string& given, const std::vector<std::string>& names);
