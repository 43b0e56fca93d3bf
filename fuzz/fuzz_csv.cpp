// libFuzzer entry: arbitrary bytes read as a label file in CSV.
#include "base/errors.h"
#include "fuzz/fuzz_input_file.h"
#include "inputs/true_labels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = sm::fuzz::input_file(data, size, ".csv");
  try {
    const sm::LabelTable labels = sm::LabelTable::from_file(path);
    (void)labels.has_complete_row();
  } catch (const sm::Error&) {
  }
  return 0;
}
