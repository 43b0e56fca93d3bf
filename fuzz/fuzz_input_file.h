// The bytes of one fuzz input as a file of a given extension, rewritten for
// each input; the readers under test take file paths.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace sm::fuzz {

inline std::string input_file(const std::uint8_t* data, std::size_t size, const char* extension) {
  const std::string path =
      "/tmp/fuzz-" + std::to_string(::getpid()) + "-input" + std::string(extension);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

}  // namespace sm::fuzz
