/*
 * Makes a uniquely named folder that lives as long as its object, and reads files whole into
 * memory, turning failures of either into IOError.
 */
#include "base/temporary_folder.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/errors.h"

namespace sm {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder() {
  // mkdtemp overwrites the six X's in place, so it needs a writable string; afterwards `pattern`
  // holds the real name.
  std::string pattern = (fs::temp_directory_path() / "submarining-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw IOError(fmt::format("cannot make a temporary folder: {}", std::strerror(errno)));
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // The error_code overload reports a failed removal here instead of throwing out of the
  // destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw IOError(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Reaching the end sets eof and fail but not bad, so an empty file passes and gives "".
  if (in.bad()) throw IOError(fmt::format("cannot read {}", path));
  return bytes;
}

}  // namespace sm
