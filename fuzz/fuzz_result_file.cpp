// libFuzzer entry: arbitrary bytes read as a result JSON or a report to compare.
#include <cstdint>
#include <string>

#include "base/errors.h"
#include "results/result_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    (void)sm::parse_result_file("input", bytes);
    (void)sm::parse_result_file("input", bytes, std::string("Nearest Node Local"));
  } catch (const sm::Error&) {
  }
  return 0;
}
