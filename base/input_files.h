// The files a command reads, each with its role ("the label file"), so that
// no output of the same command replaces one: a file is one file by its
// device and inode, whatever path, link or hard link names it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace sm {

class InputFiles {
 public:
  struct Input {
    std::string path, role;
  };

  // Notes an input that exists (one that does not cannot be replaced); the
  // first role a file is named by counts.
  void add(const std::filesystem::path& file, const std::string& role);
  void add_all(const InputFiles& other);

  // The input that `file` is (through links, by device and inode); null for none.
  const Input* find(const std::filesystem::path& file) const;
  bool empty() const { return inputs_.empty(); }

 private:
  std::map<std::pair<dev_t, ino_t>, Input> inputs_;
};

}  // namespace sm
