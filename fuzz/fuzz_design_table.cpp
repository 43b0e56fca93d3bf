// libFuzzer entry: arbitrary bytes read as a design-of-experiments table, as
// CSV and as a workbook, joined to runs and studied.
#include "fuzz/fuzz_input_file.h"
#include "fuzz/study_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sm::fuzz::study_design_table(sm::fuzz::input_file(data, size, ".csv"));
  sm::fuzz::study_design_table(sm::fuzz::input_file(data, size, ".xlsx"));
  return 0;
}
