// "Rename" and "Undo rename": numeric prefixes on the folders of a parent
// folder, so that a run's folder is found by its number ("3_sled" is run 3).
#pragma once

#include <filesystem>
#include <functional>

namespace sm {

// Called after each folder is renamed, with its old and new path.
using RenamedFolder =
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;

// Prefixes every folder in `parent` with its position in plain character-code
// order and "_" ("a" becomes "1_a"). A name that is taken stops the renaming
// with a file-exists filesystem_error; the folders renamed before stay renamed.
void number_run_folders(const std::filesystem::path& parent, const RenamedFolder& renamed);

// Takes the prefix of digits and "_" off every folder in `parent` that has
// one and a name after it ("1_a" becomes "a"; "123" and "1_" stay).
void unnumber_run_folders(const std::filesystem::path& parent, const RenamedFolder& renamed);

}  // namespace sm
