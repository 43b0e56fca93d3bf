// File-name patterns ("*", "?", "[...]", "[!...]"), matched one path element at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sm {

// Whether one path element matches one pattern element. "**" acts as "*".
bool match_element(std::string_view pattern, std::string_view name);

bool has_wildcards(std::string_view pattern);

// Every existing path the pattern matches, directories included, in the
// order the file system lists them. Names beginning with "." are matched only
// by pattern elements beginning with ".".
std::vector<std::string> match_files(const std::string& pattern);

}  // namespace sm
