/*
 * Evaluates a batch of runs, or a single one, and gathers what a derived indicator finds in them.
 * run_analysis lays out the grid, settles each run's node IDs and calls the derived
 * process_simulation, on several threads for a batch. The helpers below serve that call: load_run
 * reads the data, lateral_candidates narrows the belt nodes, fill_row needs the finished
 * distances, score needs the labels and predictions fill_row stored, and draw_cell reads the
 * labels from the same row. Workers fill separate slots per run, and the calling thread moves the
 * results into the members after joining them.
 */
#include "engine/base_indicator.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "base/errors.h"
#include "engine/keyword_file.h"
#include "engine/run_folders.h"
#include "engine/run_prefetcher.h"

namespace sm {

namespace fs = std::filesystem;

// Labels match by exact spelling, "Yes" and "No" with a capital, while predictions are lower case.
// A cell without text or with other text gets an empty class.
std::string classify(const Cell& observed, const std::string& prediction) {
  const std::string* o = text_of(observed);
  if (o == nullptr) return "";
  if (*o == "Yes") return prediction == "yes" ? "TP" : "FN";
  if (*o == "No") return prediction == "no" ? "TN" : "FP";
  return "";
}

BaseIndicator::BaseIndicator(AnalysisSettings settings) : s_(std::move(settings)) {
  // Settings of the other mode are not kept.
  const bool one = s_.one_sim_run.value_or(false);
  // An unset one_sim_run counts as batch mode, here as in num_of_sim and run_analysis.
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
  // With the critical area on, fill_row and draw_cell dereference both thresholds, so both must be
  // set then.
  if (!s_.has_critical_area) {
    s_.pos_threshold.reset();
    s_.neg_threshold.reset();
  }
  // A label file wins over a table passed in the settings. With neither, the table is built from
  // the run numbers that the mode clean-up above has left.
  if (s_.true_data_file) {
    labels_ = LabelTable::from_file(*s_.true_data_file);
  } else if (s_.true_data) {
    labels_ = *s_.true_data;
  } else {
    labels_ = LabelTable::empty_for(s_.multi_sim_indices.value_or(std::vector<std::int64_t>{}));
  }
  has_complete_row_ = labels_.has_complete_row();
}

// Has to run before run_analysis, because prepare_plot copies these texts into the figure.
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

// Picks a nearly square grid and keeps its size in ro and co. The workers of run_analysis read co
// to find their cell, so this must not be called while they run.
Figure BaseIndicator::prepare_plot() {
  // At least one cell, since zero runs would make ro zero and the next division invalid.
  const int n = std::max(num_of_sim(), 1);
  ro = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  // Rounds n / ro up so that every run gets a cell: 12 runs give 4 by 3, and 5 runs give 3 by 2
  // with the last cell left without curves.
  co = (n + ro - 1) / ro;
  Figure fig(ro, co);
  fig.width_in = 5.0 * ro;
  fig.height_in = 3.0 * co;
  fig.dpi = 200;
  fig.share_y = true;
  fig.title = SUPERPLOT_BIG_TITLE;
  fig.title_size_pt = SUPERPLOT_BIG_TITLE_FONTSIZE;
  for (PlotCell& cell : fig.cells) {
    cell.y.label = SUPERPLOT_Y_LABEL;
    cell.x.label = SUPERPLOT_X_LABEL;
    cell.x.label_size_pt = cell.y.label_size_pt = SUPERPLOT_AXIS_LABEL_FONTSIZE;
    cell.x.ticks.label_size_pt = cell.y.ticks.label_size_pt = SUPERPLOT_TICKLABEL_FONTSIZE;
    cell.grid.x = cell.grid.y = true;
  }
  return fig;
}

Figure BaseIndicator::run_analysis(const std::function<void(int done, int total)>& progress,
                                   const std::atomic<bool>* cancel) {
  const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
  Figure fig = prepare_plot();
  // Results of an earlier analysis go first, so a failure below cannot leave them looking current.
  table_.clear();
  notes_.clear();
  KeyFileNodes common;
  const bool same_key = s_.has_same_keyfile.value_or(false);
  if (same_key) {
    if (!s_.same_keyfile_path) throw ValueError("No keyword file was given.");
    common = extract_nodes_ids_from_key_file(*s_.same_keyfile_path);
  } else if (!s_.diff_keyfile_common_name) {
    throw ValueError("No common name part of the keyword files was given.");
  }

  // One run: folder lookup, keyword file, evaluation.
  const auto evaluate = [&](std::int64_t run, const std::string& folder, PlotCell& cell,
                            RunNotes& notes) {
    KeyFileNodes own;
    const KeyFileNodes* nodes = &common;
    if (!same_key) {
      const std::vector<std::string> keys = keyword_files(folder, *s_.diff_keyfile_common_name);
      // Each file replaces the result of the one before, so the last name in the list decides, as
      // the warning below reports.
      for (const std::string& key : keys) own = extract_nodes_ids_from_key_file(key);
      if (keys.size() > 1) {
        std::vector<std::string> names;
        names.reserve(keys.size());
        for (const std::string& key : keys) names.push_back(fs::path(key).filename().string());
        notes.warnings.push_back(fmt::format(
            "run {}: {} keyword files contain \"{}\" ({}); the node IDs come from {}", run,
            keys.size(), *s_.diff_keyfile_common_name, fmt::join(names, ", "), names.back()));
      }
      nodes = &own;
    }
    // The context only borrows the node list and the notes. With a keyword file per run the list
    // lives in the local `own`, so process_simulation must not keep the pointer.
    RunContext ctx;
    ctx.notes = &notes;
    ctx.run = run;
    ctx.folder_path = folder;
    ctx.l_ASIS = nodes->left_asis;
    ctx.r_ASIS = nodes->right_asis;
    ctx.belt_node_ids = &nodes->belt;
    return process_simulation(cell, ctx);
  };

  if (s_.one_sim_run.value_or(false)) {
    if (!s_.one_sim_direc) throw ValueError("No run folder was given.");
    if (cancelled()) throw Cancelled("Evaluation cancelled.");
    // The notes entry must exist before the call, which writes its warnings into it.
    notes_.emplace_back();
    table_.push_back(evaluate(0, *s_.one_sim_direc, fig.at(0, 0), notes_.back()));
    if (progress) progress(1, 1);
    return fig;
  }

  const int n = num_of_sim();
  // A general error, as the window has always shown it ("Analysis Error").
  if (n == 0) throw Error("No simulation run numbers were given for the batch.");
  // The zero check above also covers unset run numbers, for which num_of_sim returns 0, so the
  // dereference of multi_sim_indices below is valid.
  if (!s_.multi_sim_direc) throw ValueError("No parent folder of the run folders was given.");
  const RunFolders folders(*s_.multi_sim_direc);
  const auto& runs = *s_.multi_sim_indices;

  // Runs are computed in parallel; rows, cells and the first error reported
  // stay those of the evaluation order.
  std::vector<ResultRow> rows(static_cast<std::size_t>(n));
  std::vector<RunNotes> notes(static_cast<std::size_t>(n));
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(n));
  std::atomic<int> next{0};
  // Lowest index that has failed so far; n means none has.
  std::atomic<int> first_failed{n};
  std::atomic<int> done{0};
  std::mutex progress_mutex;
  // The upper bound is at least 1 here because n == 0 has already thrown; std::clamp needs its
  // bounds in order.
  const int jobs = std::clamp(s_.jobs, 1, n);
  // With a core to spare, a thread reads the next runs while the workers
  // compute; when every core has a worker, their reads overlap already.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Declared after `folders`, which its callback uses, so it is destroyed first.
  std::optional<RunPrefetcher> prefetcher;
  if (jobs < cores && n > 1)
    prefetcher.emplace(n, jobs + 1,
                       [&](int i) { return folders.find(runs[static_cast<std::size_t>(i)]); });
  const auto worker = [&] {
    // Indices are handed out in rising order, each to one worker. When run i fails, every lower
    // index has therefore been claimed already and is still evaluated, which makes the lowest
    // failure the one reported whatever the timing.
    for (int i = next++; i < n; i = next++) {
      if (prefetcher) prefetcher->taken(i);
      if (cancelled()) return;
      if (i > first_failed.load()) continue;  // an earlier run failed: this one is never reported
      const auto k = static_cast<std::size_t>(i);
      try {
        // Row-major position in the grid: with co = 3, index 7 lands in row 2, column 1.
        rows[k] = evaluate(runs[k], folders.find(runs[k]), fig.at(i / co, i % co), notes[k]);
      } catch (...) {
        // An exception leaving a thread function would end the program, so it is stored and
        // rethrown by the calling thread.
        errors[k] = std::current_exception();
        int seen = first_failed.load();
        // Lowers first_failed to i but never raises it: after failures at 5 and then 3 it is 3,
        // and a later one at 4 changes nothing. A failed exchange reloads `seen`, so the
        // comparison is made afresh.
        while (i < seen && !first_failed.compare_exchange_weak(seen, i)) {
        }
      }
      if (progress) {
        // The count is raised under the lock too, so the callback sees rising numbers and is never
        // entered by two workers at once. Skipped runs are not counted.
        const std::lock_guard<std::mutex> lock(progress_mutex);
        progress(++done, n);
      }
    }
  };
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread is itself a worker.
  for (int j = 1; j < jobs; ++j) threads.emplace_back(worker);
  worker();
  for (std::thread& t : threads) t.join();
  // Comes before the rows are collected, since cancelled workers leave default rows behind. A
  // cancellation thus takes precedence over a stored error.
  if (cancelled()) throw Cancelled("Evaluation cancelled.");
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (errors[k]) std::rethrow_exception(errors[k]);
    table_.push_back(std::move(rows[k]));
  }
  notes_ = std::move(notes);
  return fig;
}

namespace {

// Times stored in single precision read as the solver wrote them (1.9, not
// 1.899999976158142), others in full.
std::string time_text(double t) {
  // The round trip through float is exact only for values that fit single precision. The double
  // 0.1 does not, so it is formatted as a double.
  const auto f = static_cast<float>(t);
  if (static_cast<double>(f) == t) return fmt::format("{}", f);
  return fmt::format("{}", t);
}

}  // namespace

RunData BaseIndicator::load_run(const RunContext& ctx) const {
  // The indicators look at these nodes only: reading no other coordinates
  // keeps a run's arrays small.
  std::vector<std::int64_t> wanted = {ctx.l_ASIS, ctx.r_ASIS, kOriginId, kYEndId, kZEndId};
  if (ctx.belt_node_ids != nullptr)
    wanted.insert(wanted.end(), ctx.belt_node_ids->begin(), ctx.belt_node_ids->end());
  RunData run = load_simulation_data(ctx.folder_path, *s_.max_time, &wanted);
  // Without notes there is nowhere to put warnings, so the checks are skipped and the data is the
  // same.
  if (ctx.notes == nullptr) return run;
  std::vector<std::string>& warnings = ctx.notes->warnings;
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

std::vector<std::string> BaseIndicator::warnings() const {
  std::vector<std::string> out;
  for (const RunNotes& n : notes_) out.insert(out.end(), n.warnings.begin(), n.warnings.end());
  // Label cells that are neither "Yes", "No" nor empty count as not given.
  int odd = 0;
  // One entry per affected row, while `odd` counts cells: run 3 with "maybe" on both sides reads
  // as 2 label cells, run 3.
  std::vector<std::int64_t> runs;
  for (const ResultRow& row : table_) {
    bool seen = false;
    for (const Cell* c : {&row.left_observed, &row.right_observed}) {
      if (is_missing(*c)) continue;
      const std::string* t = text_of(*c);
      if (t != nullptr && (t->empty() || *t == "Yes" || *t == "No")) continue;
      ++odd;
      seen = true;
    }
    if (seen) runs.push_back(row.run);
  }
  if (odd > 0) {
    out.push_back(fmt::format(
        "{} label cell{} other than \"Yes\", \"No\" and empty count{} as not given (run{} {})", odd,
        odd == 1 ? "" : "s", odd == 1 ? "s" : "", runs.size() == 1 ? "" : "s",
        fmt::join(runs, ", ")));
  }
  return out;
}

std::pair<Cell, Cell> BaseIndicator::observed_labels(std::int64_t run) const {
  const std::size_t row = labels_.row_of(run);
  return {labels_.cell(row, kLeftLabelColumn), labels_.cell(row, kRightLabelColumn)};
}

// nm is 7, so 15 entries are the minimum: 14 candidates and one more for the partition position in
// lateral_candidates to point at.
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
  // The previous step left the indices permuted. Starting from 0, 1, 2 again keeps the selection
  // order independent of earlier steps.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  constexpr std::ptrdiff_t k = 2 * std::ptrdiff_t{nm};
  // Only partitions: the first 14 entries hold the smallest gaps but are not sorted among
  // themselves. Needs at least 14 gaps, which require_candidates ensures when given the same
  // count.
  std::nth_element(order.begin(), order.begin() + k, order.end(),
                   [&](std::size_t a, std::size_t b) { return gaps[a] < gaps[b]; });
}

// Both histories must be non-empty, and row.run must be set beforehand because the label lookup
// uses it.
void BaseIndicator::fill_row(ResultRow& row, const std::vector<double>& left,
                             const std::vector<double>& right, bool inclusive_band) const {
  const auto band = [&](double minimum) -> std::string {
    if (!s_.has_critical_area) return inclusive_band ? "no" : "";
    if (minimum < *s_.neg_threshold) return "yes";
    // The flag moves only the upper bound. With thresholds -5 and 10, a minimum of -6 is "yes" and
    // -5 is "critical" either way, while 10 is "critical" if inclusive and "no" if strict.
    if (inclusive_band ? minimum <= *s_.pos_threshold : minimum < *s_.pos_threshold)
      return "critical";
    return "no";
  };
  const auto prediction = [](const std::vector<double>& d) {
    // A distance of exactly 0 still predicts "no".
    return std::any_of(d.begin(), d.end(), [](double v) { return v < 0; }) ? "yes" : "no";
  };
  row.left_min = *std::min_element(left.begin(), left.end());
  row.right_min = *std::min_element(right.begin(), right.end());
  row.left_prediction = prediction(left);
  row.right_prediction = prediction(right);
  row.left_band = band(row.left_min);
  row.right_band = band(row.right_min);
  std::tie(row.left_observed, row.right_observed) = observed_labels(row.run);
}

// Without a complete row of labels the class fields stay as they were.
void BaseIndicator::score(ResultRow& row) const {
  if (!has_complete_row_) return;
  row.left_class = classify(row.left_observed, row.left_prediction);
  row.right_class = classify(row.right_observed, row.right_prediction);
}

void BaseIndicator::draw_cell(PlotCell& cell, const std::vector<double>& times,
                              const ResultRow& row, std::vector<double> left,
                              std::vector<double> right, const Color& left_color,
                              const Color& right_color) const {
  // Left goes first and right second: write_distance_curves takes lines[0] and lines[1] in that
  // order.
  cell.lines.push_back({times, std::move(left), LineStyle::Dotted, left_color, "Left"});
  cell.lines.push_back({times, std::move(right), LineStyle::Solid, right_color, "Right"});
  if (s_.has_critical_area) {
    cell.ref_lines.push_back(
        {true, *s_.pos_threshold, LineStyle::Dashed, Color::named("black"), 1.0});
    cell.ref_lines.push_back(
        {true, *s_.neg_threshold, LineStyle::Dashed, Color::named("black"), 1.0});
  }
  cell.ref_lines.push_back({true, 0.0, LineStyle::Dashed, Color::named("blue"), 1.0});
  cell.title = std::to_string(row.run);
  cell.title_size_pt = SUPERPLOT_SMALL_TITLE_FONTSIZE;
  cell.legend.shown = true;
  cell.legend.place = Legend::LowerLeft;
  cell.legend.shadow = true;
  cell.legend.white_face = true;
  const auto is_yes = [](const Cell& c) { return text_of(c) != nullptr && *text_of(c) == "Yes"; };
  if (is_yes(row.left_observed)) {
    cell.texts.push_back({"*", 0, 1, CornerText::Left, CornerText::Top,
                          SUPERPLOT_ANNOTATION_FONTSIZE, Color::named("black")});
  }
  if (is_yes(row.right_observed)) {
    cell.texts.push_back({"o", 1, 1, CornerText::Right, CornerText::Top,
                          SUPERPLOT_ANNOTATION_FONTSIZE, Color::named("black")});
  }
}

}  // namespace sm
