// Where an evaluation's results go, apart from what is evaluated: every file
// the plan names is named before the runs (and refused then, when it must
// be) and written after them, all together or not at all.
#pragma once

#include <string>

namespace sm {

struct OutputPlan {
  // The figures and the workbook of each indicator, under the request's
  // names, in this folder (the settings' output folder); none when it is
  // empty or blank.
  std::string folder;
  // A CSV of distance histories per run, in a folder per indicator when
  // there are several; none when empty.
  std::string curves;
  // The evaluation's report (HTML), of one indicator; none when empty.
  std::string report;
  std::string report_command;  // the command that reproduces the evaluation
  bool hash_inputs = false;    // the report gives every binout file's SHA-256 too
  int hash_jobs = 1;           // threads that hash them
  // Every indicator's calibration against the observed labels: JSON and figure.
  std::string calibration, calibration_figure;
  // Which design parameters drive the minimal distances (one indicator): JSON and figure.
  std::string design, design_figure;

  bool empty() const;
};

}  // namespace sm
