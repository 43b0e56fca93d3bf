#include "indicators/base_indicator.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/errors.h"
#include "base/output_transaction.h"
#include "figures/scatter_figure.h"
#include "formats/keyword_file.h"
#include "indicators/batch_runner.h"
#include "results/detail_workbook.h"
#include "results/evaluation_warnings.h"
#include "runs/run_folders.h"
#include "runs/run_keyword_nodes.h"

namespace sm {

BaseIndicator::BaseIndicator(AnalysisSettings settings) : s_(std::move(settings)) {
  // Settings of the other mode are not kept.
  const bool one = s_.one_sim_run.value_or(false);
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
  if (!s_.has_critical_area) {
    s_.pos_threshold.reset();
    s_.neg_threshold.reset();
  }
  if (s_.true_data_file) {
    labels_ = LabelTable::from_file(*s_.true_data_file);
  } else if (s_.true_data) {
    labels_ = *s_.true_data;
  } else {
    labels_ = LabelTable::empty_for(s_.multi_sim_indices.value_or(std::vector<std::int64_t>{}));
  }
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

RunRecord BaseIndicator::evaluate_in(std::int64_t run, const std::string& folder,
                                     const KeyFileNodes& common, const Binout* opened) const {
  std::vector<std::string> warnings;
  KeyFileNodes own;
  const KeyFileNodes* nodes = &common;
  if (!s_.has_same_keyfile.value_or(false)) {
    own = run_keyword_nodes(run, folder, *s_.diff_keyfile_common_name, warnings);
    nodes = &own;
  }
  RunContext ctx;
  ctx.run = run;
  ctx.folder_path = folder;
  ctx.l_ASIS = nodes->left_asis;
  ctx.r_ASIS = nodes->right_asis;
  ctx.belt_node_ids = &nodes->belt;
  ctx.opened = opened;
  RunRecord record = evaluate_run(ctx);
  record.warnings.insert(record.warnings.begin(), warnings.begin(), warnings.end());
  return record;
}

Figure BaseIndicator::run_analysis(const std::function<void(int done, int total)>& progress,
                                   const std::atomic<bool>* cancel) {
  Figure fig = prepare_plot();
  records_.clear();
  table_.clear();
  KeyFileNodes common;
  if (s_.has_same_keyfile.value_or(false)) {
    if (!s_.same_keyfile_path) throw ValueError("No keyword file was given.");
    common = extract_nodes_ids_from_key_file(*s_.same_keyfile_path);
  } else if (!s_.diff_keyfile_common_name) {
    throw ValueError("No common name part of the keyword files was given.");
  }

  std::vector<RunRecord> records;
  if (s_.one_sim_run.value_or(false)) {
    if (!s_.one_sim_direc) throw ValueError("No run folder was given.");
    if (cancel != nullptr && cancel->load()) throw Cancelled("Evaluation cancelled.");
    records.push_back(evaluate_in(0, *s_.one_sim_direc, common));
    if (progress) progress(1, 1);
  } else {
    const int n = num_of_sim();
    // A general error, as the window has always shown it ("Analysis Error").
    if (n == 0) throw Error("No simulation run numbers were given for the batch.");
    if (!s_.multi_sim_direc) throw ValueError("No parent folder of the run folders was given.");
    const RunFolders folders(*s_.multi_sim_direc);
    const auto& runs = *s_.multi_sim_indices;
    BatchJob job;
    job.runs = n;
    job.jobs = s_.jobs;
    job.evaluate = [&](int i, const Binout* opened) {
      const std::int64_t run = runs[static_cast<std::size_t>(i)];
      return evaluate_in(run, folders.find(run), common, opened);
    };
    job.folder = [&](int i) { return folders.find(runs[static_cast<std::size_t>(i)]); };
    job.progress = progress;
    job.cancel = cancel;
    records = run_batch(job);
  }
  for (std::size_t i = 0; i < records.size(); ++i) draw_cell(fig.cells[i], records[i]);
  records_ = std::move(records);
  table_ = rows_of(records_);
  return fig;
}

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
  const auto colour = [](const std::string& prediction) {
    return prediction == "yes" ? Color::rgb(1, 0, 0) : Color::rgb(0, 0.5, 0);
  };
  return {colour(row.left_prediction), colour(row.right_prediction)};
}

Figure BaseIndicator::create_four_scatter_plots() const {
  ScatterLook look;
  look.name = name;
  look.side_title = SIDE_SCATTER_PLOT_TITLE;
  look.band = s_.has_critical_area;
  if (s_.x_min && s_.x_max) look.x_limits = std::pair{*s_.x_min, *s_.x_max};
  return four_scatter_plots(table_, look);
}

void BaseIndicator::save_data_frame_to_excel(const std::string& full_path) const {
  OutputTransaction out;
  write_detail_workbook(table_, out.add(full_path, "the workbook"));
  out.commit();
}

std::vector<std::string> BaseIndicator::warnings() const { return evaluation_warnings(records_); }

namespace {

// Times stored in single precision read as the solver wrote them (1.9, not
// 1.899999976158142), others in full.
std::string time_text(double t) {
  const auto f = static_cast<float>(t);
  if (static_cast<double>(f) == t) return fmt::format("{}", f);
  return fmt::format("{}", t);
}

}  // namespace

RunData BaseIndicator::load_run(const RunContext& ctx, RunRecord& record) const {
  // The indicators look at these nodes only: reading no other coordinates
  // keeps a run's arrays small.
  std::vector<std::int64_t> wanted = {ctx.l_ASIS, ctx.r_ASIS, kOriginId, kYEndId, kZEndId};
  if (ctx.belt_node_ids != nullptr)
    wanted.insert(wanted.end(), ctx.belt_node_ids->begin(), ctx.belt_node_ids->end());
  RunData run = load_simulation_data(ctx.folder_path, *s_.max_time, &wanted, ctx.opened);
  std::vector<std::string>& warnings = record.warnings;
  if (run.last_stored_time < *s_.max_time) {
    warnings.push_back(fmt::format(
        "run {} ends at time {}, before the max time {}: it is evaluated up to {} only", ctx.run,
        time_text(run.last_stored_time), time_text(*s_.max_time), time_text(run.last_stored_time)));
  }
  if (const std::string gap = binout_numbering_gap(run.files); !gap.empty()) {
    warnings.push_back(fmt::format("run {}: {}", ctx.run, gap));
  }
  return run;
}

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
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  constexpr std::ptrdiff_t k = 2 * std::ptrdiff_t{nm};
  std::nth_element(order.begin(), order.begin() + k, order.end(),
                   [&](std::size_t a, std::size_t b) { return gaps[a] < gaps[b]; });
}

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
