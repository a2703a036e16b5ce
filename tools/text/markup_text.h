// Text laid into the SVG picture and the HTML page.
#pragma once

#include <string>

// text with &, <, > and " written as entities, so it cannot open or close
// markup, and each control character below 0x20 as '?': XML 1.0 text may
// not hold them, and a page shows them no better.
std::string MarkupText(const std::string& text);
