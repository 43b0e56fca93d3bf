// libFuzzer entry: arbitrary bytes opened as a binout, listed and read whole.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "binout/binout.h"
#include "binout/errors.h"
#include "binout/lsda.h"

namespace {

void read_everything(const sm::lsda::Symbol& dir) {
  for (const auto& entry : dir.children()) {
    if (entry->is_directory()) {
      read_everything(*entry);
      continue;
    }
    try {
      (void)entry->read();
      (void)entry->lread(-3);
      (void)entry->read_raw(1, -1);
    } catch (const sm::Error&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/fuzz-binout-" + std::to_string(::getpid()) + ".binout";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  try {
    const sm::Binout binout(path);
    read_everything(binout.lsda_root());
    const auto top = binout.read();
    for (const std::string& name : std::get<sm::lsda::Names>(top)) {
      const auto variables = binout.read({name});
      if (const auto* names = std::get_if<sm::lsda::Names>(&variables)) {
        for (const std::string& v : *names) {
          try {
            (void)binout.read({name, v});
          } catch (const sm::Error&) {
          }
        }
      }
    }
  } catch (const sm::Error&) {
  }
  return 0;
}
