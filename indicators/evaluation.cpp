/*
 * Turns a request into one result per indicator while reading the shared inputs and the runs once.
 * evaluate_each reads the label and pretensioning files, builds the indicators, joins the
 * parameter table and only then starts the joint analysis, so a bad input fails before the long
 * part. Afterwards it moves figures and records out of the indicators into the results. The
 * helpers beside it list the files read and lay the parameter table out as columns.
 */
#include "indicators/evaluation.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "base/errors.h"
#include "indicators/base_indicator.h"
#include "indicators/joint_analysis.h"
#include "inputs/true_labels.h"

namespace sm {

namespace {

// The inputs every indicator shares are read once, before the runs take
// their time (and a cancel is answered while they are read): the
// indicators get them as values.
EvaluationRequest with_inputs_read(const EvaluationRequest& request,
                                   const std::vector<IndicatorKind>& kinds,
                                   const std::atomic<bool>* cancel) {
  EvaluationRequest shared = request;
  if (shared.settings.true_data_file) {
    shared.settings.true_data = LabelTable::from_file(*shared.settings.true_data_file, cancel);
    // Reset because the BaseIndicator constructor prefers the file to the table: left set, it
    // would make each indicator read the file again.
    shared.settings.true_data_file.reset();
  }
  const bool pretensioning = std::any_of(kinds.begin(), kinds.end(), [](IndicatorKind k) {
    return indicator_info(k).needs_pretensioning;
  });
  // The workbook is opened only if at least one of the kinds needs it; otherwise its path stays in
  // the request unread.
  if (shared.pretensioning_time_excel_file && pretensioning) {
    shared.pretensioning_time = read_excel_to_dict(*shared.pretensioning_time_excel_file, cancel);
    shared.pretensioning_time_excel_file.reset();
  }
  return shared;
}

// The run numbers of a request, in evaluation order.
std::vector<std::int64_t> runs_of(const AnalysisSettings& s) {
  // One-run mode has the single run number 0, as in RunContext; without indices the list is empty.
  return s.one_sim_run.value_or(false) ? std::vector<std::int64_t>{0}
                                       : s.multi_sim_indices.value_or(std::vector<std::int64_t>{});
}

}  // namespace

OutputNames default_output_names(IndicatorKind kind) {
  const char* stem = indicator_info(kind).stem;
  return {fmt::format("{}_Superplot.png", stem), fmt::format("{}_Scatterplot.png", stem),
          fmt::format("{}_Detail_Output.xlsx", stem)};
}

// Names and cells follow the same order, numbers before texts: two parameters and one text give
// three names and three cells in each row. values and words are parallel, one entry per row.
JoinedColumns design_columns(const Evaluation& e) {
  JoinedColumns columns;
  if (!e.design) return columns;
  columns.names = e.design->parameters;
  columns.names.insert(columns.names.end(), e.design->texts.begin(), e.design->texts.end());
  for (std::size_t i = 0; i < e.design->values.size(); ++i) {
    std::vector<Cell> row;
    for (const double v : e.design->values[i]) row.emplace_back(v);
    for (const std::string& w : e.design->words[i]) row.emplace_back(w);
    columns.cells.push_back(std::move(row));
  }
  return columns;
}

InputFiles request_inputs(const EvaluationRequest& r) {
  InputFiles inputs;
  const AnalysisSettings& s = r.settings;
  // The keyword file counts only while has_same_keyfile is on, since a path may be set with the
  // option off.
  if (s.has_same_keyfile.value_or(false) && s.same_keyfile_path)
    inputs.add(*s.same_keyfile_path, "the keyword file");
  if (s.true_data_file) inputs.add(*s.true_data_file, "the label file");
  if (!r.design_file.empty()) inputs.add(r.design_file, "the parameter table");
  if (r.pretensioning_time_excel_file)
    inputs.add(*r.pretensioning_time_excel_file, "the pretensioning-time workbook");
  return inputs;
}

void add_run_inputs(const std::vector<RunRecord>& records, InputFiles& inputs) {
  for (const RunRecord& r : records)
    for (const std::string& file : r.files)
      inputs.add(file, fmt::format("a file of run {}", r.row.run));
}

Evaluation evaluate(const EvaluationRequest& request, const EvaluationControl& control) {
  // Moves the only result out of the temporary vector, which spares a copy of its histories.
  return std::move(evaluate_each(request, {request.kind}, control).front());
}

std::vector<Evaluation> evaluate_each(const EvaluationRequest& request,
                                      const std::vector<IndicatorKind>& kinds,
                                      const EvaluationControl& control) {
  const EvaluationRequest shared = with_inputs_read(request, kinds, control.cancel);
  // Each indicator with the settings it keeps; what was evaluated names the
  // files as the user gave them.
  std::vector<std::unique_ptr<BaseIndicator>> indicators;
  // Plain pointers into indicators, which owns the objects; they stay valid while that vector
  // grows because the objects themselves do not move.
  std::vector<BaseIndicator*> joint;
  std::vector<Evaluation> out(kinds.size());
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    EvaluationRequest& r = out[k].request;
    r = shared;
    r.kind = kinds[k];
    // Several indicators under the request's names would all have the same output file names.
    if (kinds.size() > 1) r.names = default_output_names(kinds[k]);
    indicators.push_back(indicator_info(kinds[k]).make(r));
    joint.push_back(indicators.back().get());
    // The indicator already holds the tables that were read, so the result can go back to what the
    // caller gave: the settings as trimmed by mode, but with the file names and the request's own
    // values in place of the tables.
    r.settings = indicators.back()->settings();
    r.settings.true_data_file = request.settings.true_data_file;
    if (r.settings.true_data_file) r.settings.true_data = request.settings.true_data;
    r.pretensioning_time_excel_file = request.pretensioning_time_excel_file;
    if (r.pretensioning_time_excel_file) r.pretensioning_time = request.pretensioning_time;
    out[k].indicator_name = indicators.back()->name;
  }
  // The parameter table, read and joined before the runs take their time.
  std::optional<JoinedDesign> design;
  std::vector<std::string> design_warnings;
  if (!request.design_file.empty()) {
    // The first indicator's run list stands for all, since they were built from the same settings.
    // The warnings are kept aside and added to each result below.
    design = join_design(read_design_table(request.design_file, control.cancel),
                         runs_of(joint.front()->settings()), design_warnings);
  }
  std::vector<Figure> superplots = run_joint_analysis(joint, control.progress, control.cancel);
  // Taken from the caller's request, because the shared copy has lost the names of the files
  // already read.
  InputFiles inputs = request_inputs(request);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    Evaluation& e = out[k];
    // Moved, not copied: a batch's cells and histories are many megabytes.
    e.superplot = std::move(superplots[k]);
    e.scatterplot = indicators[k]->create_four_scatter_plots();
    e.rows = indicators[k]->resframe();
    e.warnings = indicators[k]->warnings();
    // Must follow warnings(), which reads the records that this call moves away.
    e.records = indicators[k]->release_records();
    e.warnings.insert(e.warnings.end(), design_warnings.begin(), design_warnings.end());
    e.design = design;
    // Runs in the first pass, before inputs is copied, so the first result lists the run files as
    // well as the later ones.
    if (k == 0) add_run_inputs(e.records, inputs);  // the same files for every indicator
    e.inputs = inputs;
  }
  // A cancel that arrives after the last run, while the figures are built, still discards the
  // results.
  if (control.cancel != nullptr && control.cancel->load()) throw Cancelled("Evaluation cancelled.");
  return out;
}

}  // namespace sm
