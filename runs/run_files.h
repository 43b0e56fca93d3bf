// Finding a run's binout files in its folder.
#pragma once

#include <string>
#include <vector>

namespace sm {

// The binout file pattern of a run folder.
std::string binout_pattern(const std::string& folder_path);
// The files the pattern matches; with the solver's unprefixed names
// ("binout*") only regular files, since a folder such as binout_old/ matches too.
std::vector<std::string> binout_files(const std::string& folder_path);

// "" when the numbered files of a binout set (name0000, name0001, ...) follow
// each other; otherwise a sentence naming the first missing file.
std::string binout_numbering_gap(const std::vector<std::string>& files);

}  // namespace sm
