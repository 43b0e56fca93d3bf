// Text as it may stand in markup: the report's HTML and the SVG the drawer
// writes, as element text or attribute value.
#pragma once

#include <string>

namespace sm {

// &, <, >, " and ' as their entities.
std::string escaped(const std::string& text);

}  // namespace sm
