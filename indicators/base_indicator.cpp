/*
 * Takes one run from its folder to a scored record and keeps the finished records for the figures,
 * the workbook and the warnings. evaluate_run loads the nodal data and passes it to the derived
 * class's compute_run; score is the shared step that turns two distance histories into a row.
 * These steps are const and write to the record they are given, which lets runs go in parallel.
 * take_records then stores the records and derives the table from them, and the scatter plots,
 * workbook and warnings read that stored state, so they come after it.
 */
#include "indicators/base_indicator.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/errors.h"
#include "base/output_transaction.h"
#include "base/time_text.h"
#include "figures/scatter_figure.h"
#include "formats/keyword_file.h"
#include "health/run_health.h"
#include "indicators/joint_analysis.h"
#include "results/detail_workbook.h"
#include "results/evaluation_warnings.h"
#include "runs/local_frame.h"
#include "runs/run_files.h"
#include "runs/run_folders.h"
#include "runs/run_keyword_nodes.h"
#include "runs/solver_termination.h"

namespace sm {

BaseIndicator::BaseIndicator(AnalysisSettings settings) : s_(std::move(settings)) {
  // Settings of the other mode are not kept.
  const bool one = s_.one_sim_run.value_or(false);
  // An unset one_sim_run counts as several runs, so the folder of the single run is dropped then
  // too.
  if (!one) s_.one_sim_direc.reset();
  if (one) {
    s_.multi_sim_direc.reset();
    s_.multi_sim_indices.reset();
  }
  if (s_.has_same_keyfile.value_or(false)) {
    s_.diff_keyfile_common_name.reset();
  } else {
    s_.same_keyfile_path.reset();
  }
  // Without the critical area both thresholds go, so settings() never shows bounds that band()
  // would not apply.
  if (!s_.has_critical_area) {
    s_.pos_threshold.reset();
    s_.neg_threshold.reset();
  }
  // The label file wins over a table given as a value. With neither, the table is made for the run
  // indices, which is an empty list in one-run mode because they were reset above.
  if (s_.true_data_file) {
    labels_ = LabelTable::from_file(*s_.true_data_file);
  } else if (s_.true_data) {
    labels_ = *s_.true_data;
  } else {
    labels_ = LabelTable::empty_for(s_.multi_sim_indices.value_or(std::vector<std::int64_t>{}));
  }
  // Found once for the whole label table: score reads it for each run, so either all runs are
  // classified or none is.
  has_complete_row_ = labels_.has_complete_row();
}

void BaseIndicator::set_texts(const std::string& indicator_name) {
  name = indicator_name;
  SUPERPLOT_BIG_TITLE = name + " - X distance between nearest node and ASIS vs time";
  SUPERPLOT_Y_LABEL = "X distance between nearest node and ASIS";
  SIDE_SCATTER_PLOT_TITLE = name + ": Change in sign of x distance";
}

int BaseIndicator::num_of_sim() const {
  if (s_.one_sim_run.value_or(false)) return 1;
  return static_cast<int>(s_.multi_sim_indices ? s_.multi_sim_indices->size() : 0);
}

// Both thresholds must be set whenever has_critical_area is, since they are dereferenced without a
// test.
Band BaseIndicator::band() const {
  if (!s_.has_critical_area) return std::nullopt;
  return std::pair{*s_.neg_threshold, *s_.pos_threshold};
}

SuperplotLook BaseIndicator::superplot_look() const {
  return {SUPERPLOT_BIG_TITLE, SUPERPLOT_Y_LABEL, band()};
}

Figure BaseIndicator::prepare_plot() {
  Figure fig = superplot_grid(num_of_sim(), superplot_look());
  ro = fig.rows;
  co = fig.columns;
  return fig;
}

// A single indicator is evaluated as a joint analysis of one, whose only figure is front().
Figure BaseIndicator::run_analysis(const std::function<void(int done, int total)>& progress,
                                   const std::atomic<bool>* cancel) {
  return run_joint_analysis({this}, progress, cancel).front();
}

// Records are matched to grid cells by position, so there may be no more of them than the grid
// made from num_of_sim() has cells. They are drawn before the move, and the table is built from
// records_ because the parameter is empty of them by then.
Figure BaseIndicator::take_records(std::vector<RunRecord> records) {
  Figure fig = prepare_plot();
  for (std::size_t i = 0; i < records.size(); ++i) draw_cell(fig.cells[i], records[i]);
  records_ = std::move(records);
  table_ = rows_of(records_);
  return fig;
}

RunRecord BaseIndicator::evaluate_run(const RunContext& ctx) const {
  RunRecord record;
  const RunData data = load_run(ctx, record);
  // Made anew for each run: its cache does not notice a change of run.
  RunDerived derived;
  compute_run(ctx, data, derived, record);
  return record;
}

// Keeps one result, keyed by frame and columns but not by run, so an object must serve a single
// run. The returned reference holds until a call with another frame or other columns replaces the
// points.
const LocalPoints& RunDerived::local_points(const RunData& run,
                                            const std::array<std::size_t, 3>& frame,
                                            const std::vector<std::size_t>& columns) {
  if (!local_ || frame_ != frame || columns_ != columns) {
    // Emptying first frees the old points before the new ones are built. If the transformation
    // throws, the cache stays empty and the next call computes again instead of returning points
    // that belong to another key.
    local_.reset();
    local_ = global_to_local(run, frame, columns);
    frame_ = frame;
    columns_ = columns;
  }
  return *local_;
}

// The record is dropped after drawing, so records() and resframe() do not change.
ResultRow BaseIndicator::process_simulation(PlotCell& cell, const RunContext& run) const {
  const RunRecord record = evaluate_run(run);
  draw_cell(cell, record);
  return record.row;
}

void BaseIndicator::draw_cell(PlotCell& cell, const RunRecord& record) const {
  const auto [left, right] = curve_colours(record.row);
  draw_run_cell(cell, record, superplot_look(), left, right);
}

std::pair<Color, Color> BaseIndicator::curve_colours(const ResultRow& row) const {
  const auto colour = [](Prediction prediction) {
    return prediction == Prediction::Yes ? Color::rgb(1, 0, 0) : Color::rgb(0, 0.5, 0);
  };
  return {colour(row.left_prediction), colour(row.right_prediction)};
}

Figure BaseIndicator::create_four_scatter_plots() const {
  ScatterLook look;
  look.name = name;
  look.side_title = SIDE_SCATTER_PLOT_TITLE;
  look.band = s_.has_critical_area;
  // Limits apply only as a pair; x_min or x_max alone is ignored.
  if (s_.x_min && s_.x_max) look.x_limits = std::pair{*s_.x_min, *s_.x_max};
  return four_scatter_plots(table_, look);
}

void BaseIndicator::save_data_frame_to_excel(const std::string& full_path) const {
  OutputTransaction out;
  write_detail_workbook(table_, out.add(full_path, "the workbook"));
  // Commit comes after the workbook is written, so an exception from the writer skips it.
  out.commit();
}

std::vector<std::string> BaseIndicator::warnings() const {
  std::vector<std::string> out = evaluation_warnings(records_);
  out.insert(out.end(), labels_.warnings.begin(), labels_.warnings.end());
  return out;
}

// Needs max_time set. It fills the record's health and first warnings, so compute_run must add to
// the record's warnings rather than replace them.
RunData BaseIndicator::load_run(const RunContext& ctx, RunRecord& record) const {
  // The indicators look at these nodes only: reading no other coordinates
  // keeps a run's arrays small.
  std::vector<std::int64_t> wanted = {ctx.l_ASIS, ctx.r_ASIS, kOriginId, kYEndId, kZEndId};
  if (ctx.belt_node_ids != nullptr)
    wanted.insert(wanted.end(), ctx.belt_node_ids->begin(), ctx.belt_node_ids->end());
  RunData run = load_simulation_data(ctx.folder_path, *s_.max_time, &wanted, ctx.opened);
  std::vector<RunWarning>& warnings = record.warnings;
  // The comparison is strict: a run whose last stored time equals the max time gets no warning.
  if (run.last_stored_time < *s_.max_time) {
    const std::string end = time_text(run.last_stored_time);
    const std::string max = time_text(*s_.max_time);
    warnings.push_back(
        {fmt::format(
             "run {} ends at time {}, before the max time {}: it is evaluated up to {} only",
             ctx.run, end, max, end),
         fmt::format("end before the max time {} and are evaluated up to their ends only", max),
         fmt::format("{} (at {})", ctx.run, end)});
  }
  // The health check gets the same end time and max time as the warning above, and a null pointer
  // when the run has no glstat.
  record.row.health =
      assess_health(run.glstat ? &*run.glstat : nullptr, read_solver_termination(ctx.folder_path),
                    run.last_stored_time, *s_.max_time, s_.health_limits);
  if (const std::string gap = binout_numbering_gap(run.files); !gap.empty()) {
    warnings.push_back({fmt::format("run {}: {}", ctx.run, gap),
                        "have a gap in the numbering of their binout files",
                        std::to_string(ctx.run)});
  }
  return run;
}

// With nm = 7 the least is 2 * 7 + 1 = 15 entries. lateral_candidates partitions at position 14,
// which is then still an element of the array.
void BaseIndicator::require_candidates(std::size_t belt_entries) {
  if (belt_entries < 2 * nm + 1) {
    throw ValueError(
        fmt::format("The lap-belt node set has {} entries; at least {} are needed to choose the {} "
                    "lateral candidates.",
                    belt_entries, 2 * nm + 1, 2 * nm));
  }
}

void BaseIndicator::lateral_candidates(const std::vector<double>& gaps,
                                       std::vector<std::size_t>& order) {
  order.resize(gaps.size());
  // Refilled at each call, so the selection depends on this step's gaps alone and not on the
  // permutation the last step left.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  constexpr std::ptrdiff_t k = 2 * std::ptrdiff_t{nm};
  // This partitions without sorting: the first 14 indices have the smallest gaps, in no order of
  // size, which costs linear time on average instead of a full sort.
  std::nth_element(order.begin(), order.begin() + k, order.end(),
                   [&](std::size_t a, std::size_t b) { return gaps[a] < gaps[b]; });
}

// row.run must be set before the call, because the observed labels are looked up by it. The
// histories are scored first and moved into the record last, since moving them leaves nothing to
// score.
void BaseIndicator::score(RunRecord& record, std::vector<double> left, std::vector<double> right,
                          bool inclusive_band) const {
  ResultRow& row = record.row;
  fill_scores(row, left, right, band(), inclusive_band);
  const std::size_t label_row = labels_.row_of(row.run);
  row.left_observed = labels_.cell(label_row, kLeftLabelColumn);
  row.right_observed = labels_.cell(label_row, kRightLabelColumn);
  if (has_complete_row_) classify_row(row);
  record.left = std::move(left);
  record.right = std::move(right);
}

}  // namespace sm
