// One run's evaluation as plain data: the superplot's cell, the result
// table, the distance-history files and the warnings are all built from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "results/result_row.h"

namespace sm {

// Input that counted for less than the user may think; no result changes.
struct RunWarning {
  std::string text;  // the sentence about this run
  // Runs with a warning of one group are told in one line when there are
  // many: "5 runs <group>: <item>, <item>, <item>, … (2 more)".
  std::string group;
  std::string item;  // this run in that line ("3", or "3 (at 60)")
};

struct RunRecord {
  ResultRow row;
  std::vector<double> times;        // the evaluated steps, time unit of the binout
  std::vector<double> left, right;  // x distance of each side's ASIS to its belt node, per step
  // Per step, the ID of the belt node each side's distance is taken to.
  std::vector<std::int64_t> left_nodes, right_nodes;
  const std::vector<double>& distances(Side s) const { return s == Side::Left ? left : right; }
  const std::vector<std::int64_t>& nodes(Side s) const {
    return s == Side::Left ? left_nodes : right_nodes;
  }
  std::vector<RunWarning> warnings;
  // The files it was read from: its binout files, and its own keyword files.
  std::vector<std::string> files;
};

// The rows of the records, in their order.
std::vector<ResultRow> rows_of(const std::vector<RunRecord>& records);

}  // namespace sm
