// JSON as the study outputs write it: objects one member a line, indented;
// arrays of numbers (a ROC point, an interval, a matrix row) on one line, so
// that a file of hundreds of points stays readable. Numbers read back to the
// same double; what JSON has no number for is null.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace sm {

std::string json_text(const nlohmann::ordered_json& value);

}  // namespace sm
