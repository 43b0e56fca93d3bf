// libFuzzer entry: arbitrary bytes read as a keyword file.
#include "base/errors.h"
#include "formats/keyword_file.h"
#include "fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = sm::fuzz::input_file(data, size, ".key");
  try {
    (void)sm::extract_nodes_ids_from_key_file(path);
  } catch (const sm::Error&) {
  }
  return 0;
}
