// The base of every submarining indicator: its settings and observed labels,
// one run's evaluation into a record (what each indicator computes), and the
// entry points that evaluate all runs and build the figures and the workbook
// from the records.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "figures/figure.h"
#include "figures/superplot.h"
#include "formats/keyword_file.h"
#include "indicators/scoring.h"
#include "inputs/analysis_settings.h"
#include "results/result_row.h"
#include "results/run_record.h"
#include "runs/local_frame.h"
#include "runs/simulation_data.h"

namespace sm {

// What more than one indicator derives from a run's data, made by the first
// that needs it: the indicators of one evaluation compute a run one after
// another, and the second local indicator then transforms nothing again.
class RunDerived {
 public:
  // The columns' coordinates in the local frame `frame` of `run`.
  const LocalPoints& local_points(const RunData& run, const std::array<std::size_t, 3>& frame,
                                  const std::vector<std::size_t>& columns);

 private:
  std::array<std::size_t, 3> frame_{};
  std::vector<std::size_t> columns_;
  std::optional<LocalPoints> local_;
};

// What an indicator gets for one run.
struct RunContext {
  std::int64_t run = 0;  // 0 in one-run mode
  std::string folder_path;
  std::int64_t l_ASIS = 0, r_ASIS = 0;
  const std::vector<std::int64_t>* belt_node_ids = nullptr;
  const Binout* opened = nullptr;  // the run's binout when it was opened ahead
};

class BaseIndicator {
 public:
  // The superplot's sizes under the class-wide names indicators are written
  // against; the values belong to the superplot builder (figures/superplot.h).
  static constexpr double SUPERPLOT_BIG_TITLE_FONTSIZE = kSuperplotBigTitleFontsize;
  static constexpr double SUPERPLOT_SMALL_TITLE_FONTSIZE = kSuperplotSmallTitleFontsize;
  static constexpr double SUPERPLOT_AXIS_LABEL_FONTSIZE = kSuperplotAxisLabelFontsize;
  static constexpr double SUPERPLOT_TICKLABEL_FONTSIZE = kSuperplotTicklabelFontsize;
  static constexpr double SUPERPLOT_ANNOTATION_FONTSIZE = kSuperplotAnnotationFontsize;
  static constexpr int nm = 7;  // half the lateral candidate set
  static constexpr const char* SUPERPLOT_X_LABEL = kSuperplotXLabel;

  // Stores the settings by mode and reads a label file when one is given.
  explicit BaseIndicator(AnalysisSettings settings);
  virtual ~BaseIndicator() = default;

  // Evaluates every run; returns the superplot. Afterwards records() and
  // resframe() hold the results. When *cancel turns true, the runs in flight
  // finish and Cancelled is thrown.
  Figure run_analysis(const std::function<void(int done, int total)>& progress = {},
                      const std::atomic<bool>* cancel = nullptr);
  Figure create_four_scatter_plots() const;
  // The indicator interface's own workbook writer; the outputs write workbooks (outputs/).
  void save_data_frame_to_excel(const std::string& full_path) const;

  // Each run's results, in evaluation order.
  const std::vector<RunRecord>& records() const { return records_; }
  // Hands the records over, leaving none: a batch's histories are many
  // megabytes, not worth a copy.
  std::vector<RunRecord> release_records() { return std::move(records_); }
  const std::vector<ResultRow>& resframe() const { return table_; }
  // Every warning of the last analysis: per run in evaluation order, then the labels'.
  std::vector<std::string> warnings() const;
  const AnalysisSettings& settings() const { return s_; }
  const LabelTable& true_data() const { return labels_; }
  int num_of_sim() const;
  // The superplot grid's rows and columns, which prepare_plot sets: named
  // by the indicator interface, read by none of this program.
  int ro = 0, co = 0;

  std::string name, SUPERPLOT_BIG_TITLE, SUPERPLOT_Y_LABEL, SIDE_SCATTER_PLOT_TITLE;

  // The empty superplot grid for this analysis's runs.
  Figure prepare_plot();

  // Evaluates one run into its record: distances, belt nodes, row, warnings.
  // Runs may be evaluated in parallel, so it must only read the indicator.
  // Loads the run's nodal data, then computes on it.
  virtual RunRecord evaluate_run(const RunContext& run) const;
  // The indicator's computation of a run from its nodal data (loaded as
  // load_run loads it), into `record` (which may hold warnings already).
  virtual void compute_run(const RunContext& run, const RunData& data, RunDerived& derived,
                           RunRecord& record) const = 0;
  // The run's nodal data: the nodes every indicator reads. Warnings about
  // it go to the record.
  RunData load_run(const RunContext& ctx, RunRecord& record) const;
  // Takes the records of an analysis made elsewhere (several indicators of
  // one batch): afterwards records() and resframe() hold them. Returns the
  // superplot.
  Figure take_records(std::vector<RunRecord> records);
  // Evaluates one run, draws it into `cell` and returns its row: the
  // interface's per-run operation; batches go through run_joint_analysis.
  ResultRow process_simulation(PlotCell& cell, const RunContext& run) const;
  // Draws a run's record into its superplot cell.
  void draw_cell(PlotCell& cell, const RunRecord& record) const;

 protected:
  // The display texts of an indicator named `indicator_name`.
  void set_texts(const std::string& indicator_name);
  // The checks shared by all indicators: at least 15 lap-belt entries.
  static void require_candidates(std::size_t belt_entries);
  // Leaves in order[0, 2 * nm) the indices of the 2 * nm smallest gaps, in
  // selection order; `order` is reused from step to step.
  static void lateral_candidates(const std::vector<double>& gaps, std::vector<std::size_t>& order);
  // The colours of a run's left and right history in the superplot: red
  // when the distance changes sign, else green.
  virtual std::pair<Color, Color> curve_colours(const ResultRow& row) const;
  // The record's histories, minima, predictions, band classes (bounds
  // inclusive, or strict with "" when the band is off), observed labels and,
  // when every label is given, the classification.
  void score(RunRecord& record, std::vector<double> left, std::vector<double> right,
             bool inclusive_band) const;
  // The critical band's bounds (negative, positive) when it is on.
  Band band() const;

  AnalysisSettings s_;
  LabelTable labels_;
  bool has_complete_row_ = false;
  std::vector<RunRecord> records_;
  std::vector<ResultRow> table_;

 private:
  SuperplotLook superplot_look() const;
};

}  // namespace sm
