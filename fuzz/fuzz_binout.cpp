// libFuzzer entry: arbitrary bytes opened as a binout, listed and read whole.
#include <cstdint>

#include "fuzz/binout_reads.h"
#include "fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sm::fuzz::read_binout_every_way(sm::fuzz::input_file(data, size, ".binout"));
  return 0;
}
