// The base of every submarining indicator: settings, observed labels, the loop
// over runs with its superplot grid, the result table, the workbook and the
// scatter-plot figure.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/analysis_settings.h"
#include "engine/figure.h"
#include "engine/result_row.h"
#include "engine/run_notes.h"
#include "engine/simulation_data.h"

namespace sm {

// What process_simulation gets for one run.
struct RunContext {
  std::int64_t run = 0;  // 0 in one-run mode
  std::string folder_path;
  std::int64_t l_ASIS = 0, r_ASIS = 0;
  const std::vector<std::int64_t>* belt_node_ids = nullptr;
  RunNotes* notes = nullptr;  // filled when given
};

class BaseIndicator {
 public:
  static constexpr double SUPERPLOT_BIG_TITLE_FONTSIZE = 10;
  static constexpr double SUPERPLOT_SMALL_TITLE_FONTSIZE = 8;
  static constexpr double SUPERPLOT_AXIS_LABEL_FONTSIZE = 7;
  static constexpr double SUPERPLOT_TICKLABEL_FONTSIZE = 6;
  static constexpr double SUPERPLOT_ANNOTATION_FONTSIZE = 40;
  static constexpr int nm = 7;  // half the lateral candidate set
  static constexpr const char* SUPERPLOT_X_LABEL = "Time";

  // Stores the settings by mode and reads a label file when one is given.
  explicit BaseIndicator(AnalysisSettings settings);
  virtual ~BaseIndicator() = default;

  // Evaluates every run; returns the superplot. Afterwards resframe() holds the rows.
  // When *cancel turns true, the runs in flight finish and Cancelled is thrown.
  Figure run_analysis(const std::function<void(int done, int total)>& progress = {},
                      const std::atomic<bool>* cancel = nullptr);
  Figure create_four_scatter_plots() const;
  void save_data_frame_to_excel(const std::string& full_path) const;

  const std::vector<ResultRow>& resframe() const { return table_; }
  // Beside each row of resframe(), in the same order.
  const std::vector<RunNotes>& run_notes() const { return notes_; }
  // Every warning of the last analysis: per run in evaluation order, then the labels'.
  std::vector<std::string> warnings() const;
  const AnalysisSettings& settings() const { return s_; }
  const LabelTable& true_data() const { return labels_; }
  int num_of_sim() const;
  int ro = 0, co = 0;

  std::string name, SUPERPLOT_BIG_TITLE, SUPERPLOT_Y_LABEL, SIDE_SCATTER_PLOT_TITLE;

  Figure prepare_plot();

  // Evaluates one run: draws into `cell` and returns its row. Runs may be
  // evaluated in parallel, so it must only read the indicator.
  virtual ResultRow process_simulation(PlotCell& cell, const RunContext& run) const = 0;

 protected:
  // The display texts of an indicator named `indicator_name`.
  void set_texts(const std::string& indicator_name);
  // The run's nodal data, with warnings about it noted in ctx.
  RunData load_run(const RunContext& ctx) const;
  // Observed labels of a run (lookup and value errors as the table raises them).
  std::pair<Cell, Cell> observed_labels(std::int64_t run) const;
  // The checks shared by all indicators: at least 15 lap-belt entries.
  static void require_candidates(std::size_t belt_entries);
  // Leaves in order[0, 2 * nm) the indices of the 2 * nm smallest gaps, in
  // selection order; `order` is reused from step to step.
  static void lateral_candidates(const std::vector<double>& gaps, std::vector<std::size_t>& order);
  // Draws the shared parts of a cell: both histories, reference lines, title,
  // legend and observed-label marks.
  void draw_cell(PlotCell& cell, const std::vector<double>& times, const ResultRow& row,
                 std::vector<double> left, std::vector<double> right, const Color& left_color,
                 const Color& right_color) const;
  void score(ResultRow& row) const;
  // Minima, predictions ("yes" when a distance drops below zero), band
  // classes (bounds inclusive, or strict with "" when the band is off) and the
  // run's observed labels.
  void fill_row(ResultRow& row, const std::vector<double>& left, const std::vector<double>& right,
                bool inclusive_band) const;

  AnalysisSettings s_;
  LabelTable labels_;
  bool has_complete_row_ = false;
  std::vector<ResultRow> table_;
  std::vector<RunNotes> notes_;
};

}  // namespace sm
