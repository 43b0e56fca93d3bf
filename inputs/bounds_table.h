// The box the next runs are proposed in, read like the parameter table
// (.csv or a workbook's first sheet): a row per parameter with columns
// "Parameter", "Min", "Max" and an optional "Step" the values snap to.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sm {

struct ParameterBound {
  std::string parameter;
  double min = 0, max = 0;
  std::optional<double> step;
};

// Errors name the file and the row: a missing column, a parameter given
// twice, a bound that is no finite number, Min not below Max, a Step not
// above 0 or wider than its range.
std::vector<ParameterBound> read_bounds_table(const std::string& path);

// The bounds of `parameters`, in their order: an error naming the file when
// one has no row or a row names no parameter of them.
std::vector<ParameterBound> bounds_of(const std::vector<ParameterBound>& table,
                                      const std::vector<std::string>& parameters,
                                      const std::string& path);

}  // namespace sm
