// libFuzzer entry: arbitrary bytes read as a workbook (zip and XML), as a
// label table and as a pretensioning-time map.
#include "base/errors.h"
#include "fuzz/fuzz_input_file.h"
#include "indicators/pretensioning.h"
#include "inputs/true_labels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = sm::fuzz::input_file(data, size, ".xlsx");
  try {
    (void)sm::LabelTable::from_file(path);
  } catch (const sm::Error&) {
  }
  try {
    (void)sm::read_excel_to_dict(path);
  } catch (const sm::Error&) {
  }
  return 0;
}
