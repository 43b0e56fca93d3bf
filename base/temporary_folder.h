// A folder of our own under the system's temporary folder, removed with its
// files when it goes.
#pragma once

#include <filesystem>
#include <string>

namespace sm {

class TemporaryFolder {
 public:
  // An I/O error when none can be made.
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The bytes of a file; an I/O error naming it when it cannot be read.
std::string read_whole_file(const std::string& path);

}  // namespace sm
