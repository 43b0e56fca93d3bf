// Pretensioning times per run: typed, or read from a workbook.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sm {

// Run number to pretensioning time (binout time unit); a time may be missing.
using PretensioningMap = std::map<std::int64_t, std::optional<double>>;

// The first sheet's "Simulation Run" and "Pretensioning time" columns; the
// last row of a run wins, run numbers stored as text never match.
// Stops with Cancelled once *cancel turns true.
PretensioningMap read_excel_to_dict(const std::string& file_path,
                                    const std::atomic<bool>* cancel = nullptr);

// First step whose time is strictly after the pretensioning time, else the last step.
std::size_t reference_step(const std::vector<double>& times,
                           std::optional<double> pretensioning_time);

}  // namespace sm
