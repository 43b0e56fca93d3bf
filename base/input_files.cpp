/*
 * Both add and find stat the path when called, so a lookup compares the file now under that name
 * with the device and inode noted earlier.
 */
#include "base/input_files.h"

#include <sys/stat.h>

namespace sm {

void InputFiles::add(const std::filesystem::path& file, const std::string& role) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return;
  inputs_.try_emplace({st.st_dev, st.st_ino}, Input{file.string(), role});
}

void InputFiles::add_all(const InputFiles& other) {
  for (const auto& [key, input] : other.inputs_) inputs_.try_emplace(key, input);
}

const InputFiles::Input* InputFiles::find(const std::filesystem::path& file) const {
  struct stat st {};
  // A path that does not exist yet, such as a new output, matches no input.
  if (inputs_.empty() || ::stat(file.c_str(), &st) != 0) return nullptr;
  const auto it = inputs_.find({st.st_dev, st.st_ino});
  return it == inputs_.end() ? nullptr : &it->second;
}

}  // namespace sm
