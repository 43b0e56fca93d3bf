// libFuzzer entry: arbitrary bytes read as two result files (split at the
// first NUL) and compared.
#include "fuzz/study_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sm::fuzz::compare_result_bytes(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
