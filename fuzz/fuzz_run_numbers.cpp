// libFuzzer entry: arbitrary text typed as run numbers.
#include <string>

#include "base/errors.h"
#include "inputs/run_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)sm::parse_input(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const sm::Error&) {
  }
  return 0;
}
