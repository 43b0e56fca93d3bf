#include "report/html_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "base/version.h"
#include "report/html_page.h"
#include "results/detail_workbook.h"
#include "results/health_table.h"
#include "results/result_columns.h"
#include "results/result_json.h"
#include "study/study_runs.h"

namespace sm {

namespace {

std::string png_of(const ReportContent& c, ReportFigure figure) {
  const auto it = c.png.find(figure);
  return it == c.png.end() ? std::string() : it->second;
}

void summary(std::ostringstream& h, const ReportContent& c) {
  const Evaluation& e = *c.evaluation;
  const auto& rows = e.rows;
  h << "<section id=\"summary\">\n<h1>Submarining report: " << escaped(e.indicator_name)
    << "</h1>\n<p>Written " << escaped(c.written_at) << " by submarining "
    << escaped(program_version()) << " (commit " << escaped(program_commit()) << "). "
    << rows.size() << (rows.size() == 1 ? " run" : " runs") << ".</p>\n";
  struct Counts {
    int predicted = 0, observed = 0, tp = 0, fn = 0, fp = 0;
    double precision = 0, recall = 0;
  } sides[2];
  for (const ResultRow& r : rows) {
    for (int k = 0; k < 2; ++k) {
      const Side side = kBothSides[k];
      sides[k].predicted += r.prediction(side) == Prediction::Yes;
      sides[k].observed += observed_label(r.observed(side)) == Observed::Yes;
      sides[k].tp += r.score(side) == Score::TP;
      sides[k].fn += r.score(side) == Score::FN;
      sides[k].fp += r.score(side) == Score::FP;
    }
  }
  for (int k = 0; k < 2; ++k)
    std::tie(sides[k].precision, sides[k].recall) = calculate_precision_recall(rows, kBothSides[k]);
  h << "<table class=\"counts\">\n<tr><th></th><th>Left</th><th>Right</th></tr>\n";
  const auto line = [&](const char* name, const std::string& l, const std::string& r) {
    h << "<tr><th>" << name << "</th><td class=\"num\">" << l << "</td><td class=\"num\">" << r
      << "</td></tr>\n";
  };
  line("Predicted submarining", std::to_string(sides[0].predicted),
       std::to_string(sides[1].predicted));
  line("Observed submarining", std::to_string(sides[0].observed),
       std::to_string(sides[1].observed));
  line("TP", std::to_string(sides[0].tp), std::to_string(sides[1].tp));
  line("FN", std::to_string(sides[0].fn), std::to_string(sides[1].fn));
  line("FP", std::to_string(sides[0].fp), std::to_string(sides[1].fp));
  line("Precision", ratio(sides[0].precision), ratio(sides[1].precision));
  line("Recall", ratio(sides[0].recall), ratio(sides[1].recall));
  h << "</table>\n</section>\n";
}

void results(std::ostringstream& h, const std::vector<ResultRow>& rows,
             const JoinedColumns& joined) {
  h << "<section id=\"results\">\n<h2>Results</h2>\n"
       "<input id=\"filter\" type=\"search\" placeholder=\"Show rows with, e.g. FN\" "
       "aria-label=\"Show only rows that contain\">\n<table id=\"result-table\">\n<thead><tr>";
  for (const ResultColumnInfo& c : result_columns()) {
    h << "<th" << (is_numeric(c.kind) ? " data-type=\"number\"" : "") << ">" << escaped(c.header)
      << "</th>";
  }
  for (std::size_t c = 0; c < joined.names.size(); ++c) {
    const bool number = !joined.cells.empty() && number_of(joined.cells.front()[c]) != nullptr;
    h << "<th" << (number ? " data-type=\"number\"" : "") << ">" << escaped(joined.names[c])
      << "</th>";
  }
  h << "</tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ResultRow& r = rows[i];
    const bool miss = is_miss(r.left_class) || is_miss(r.right_class);
    const bool unhealthy =
        r.health.verdict == Verdict::Failed || r.health.verdict == Verdict::Suspect;
    h << "<tr";
    if (miss || unhealthy)
      h << " class=\"" << (miss ? "miss" : "") << (miss && unhealthy ? " " : "")
        << (unhealthy ? "unhealthy" : "") << "\"";
    h << ">";
    for (const ResultColumnInfo& c : result_columns()) {
      const ResultValue v = result_value(r, c.id);
      switch (c.kind) {
        case ColumnKind::RunNumber:
          h << "<td class=\"num\">" << v.run << "</td>";
          break;
        case ColumnKind::Label:
          h << "<td>" << escaped(cell_text(*v.label)) << "</td>";
          break;
        case ColumnKind::Word:
          h << "<td>" << escaped(v.word) << "</td>";
          break;
        case ColumnKind::Distance:
          h << "<td class=\"num\">" << fmt::format("{}", v.distance) << "</td>";
          break;
      }
    }
    if (i < joined.cells.size()) {
      for (const Cell& c : joined.cells[i]) {
        if (const double* v = number_of(c)) {
          h << "<td class=\"num\">" << fmt::format("{}", *v) << "</td>";
        } else {
          h << "<td>" << escaped(cell_text(c)) << "</td>";
        }
      }
    }
    h << "</tr>\n";
  }
  h << "</tbody>\n</table>\n</section>\n";
}

// Every run that is not ok, with its reasons; the limits; the runs the studies left out.
void health(std::ostringstream& h, const Evaluation& e) {
  const AnalysisSettings& s = e.request.settings;
  std::vector<CheckedRun> runs;
  for (const ResultRow& r : e.rows) runs.push_back({r.run, r.health});
  h << "<section id=\"health\">\n<h2>Run health</h2>\n<p>" << escaped(health_counts(runs))
    << ". A run is checked against its solver record: glstat up to the evaluated time and the "
       "solver's text files (d3hsp, messag).</p>\n";
  std::size_t shown = 0;
  for (const CheckedRun& r : runs) shown += r.health.verdict != Verdict::Ok ? 1 : 0;
  if (shown > 0) {
    h << "<table id=\"health-table\">\n<thead><tr><th data-type=\"number\">Run</th>"
         "<th>Health</th><th>Reasons</th></tr></thead>\n<tbody>\n";
    for (const CheckedRun& r : runs) {
      if (r.health.verdict == Verdict::Ok) continue;
      h << "<tr><td class=\"num\">" << r.run << "</td><td>" << to_text(r.health.verdict)
        << "</td><td>" << escaped(reasons_text(r.health)) << "</td></tr>\n";
    }
    h << "</tbody>\n</table>\n";
  }
  const StudyRuns used = study_runs(e.rows, s.health_exclusion);
  if (const auto line = left_out_line(used.left_out_runs, s.health_exclusion)) {
    h << "<p id=\"health-left-out\">" << escaped(*line)
      << ". The result table above keeps them.</p>\n";
  } else {
    h << "<p id=\"health-left-out\">The studies use every run (health exclusion: "
      << to_text(s.health_exclusion) << ").</p>\n";
  }
  h << "</section>\n";
}

void calibration(std::ostringstream& h, const IndicatorCalibration& c, const std::string& png) {
  h << "<section id=\"calibration\">\n<h2>Calibration against the observed labels</h2>\n"
       "<p>Per side, the runs with an observed label: how well the minimal distance separates "
       "observed submarining (ROC, AUC with its 95 % bootstrap interval), the best threshold "
       "(the rule \"yes when the distance is at most it\" with the largest Youden index) beside "
       "the indicator's own rule, and the risk curve by Firth's logistic regression with the "
       "distance at 50 % risk.</p>\n<table id=\"calibration-table\">\n<thead><tr><th>Side</th>"
       "<th>Runs</th><th>Yes</th><th>AUC</th><th>95 % interval</th><th>Best threshold</th>"
       "<th>Sensitivity</th><th>Specificity</th><th>Rule: sensitivity</th>"
       "<th>Rule: specificity</th><th>d50</th><th>95 % interval</th></tr></thead>\n<tbody>\n";
  for (const CalibrationSide side :
       {CalibrationSide::Left, CalibrationSide::Right, CalibrationSide::Both}) {
    const SideCalibration& s = c.side(side);
    h << "<tr><td>" << side_key(side) << "</td><td class=\"num\">" << s.runs
      << "</td><td class=\"num\">" << s.positives << "</td>";
    if (s.roc.empty()) {
      h << "<td colspan=\"9\">" << escaped(s.note.value_or("")) << "</td></tr>\n";
      continue;
    }
    const auto cell = [&h](const std::string& text) {
      h << "<td class=\"num\">" << text << "</td>";
    };
    cell(number(s.auc));
    cell(number(s.auc_interval.low) + " – " + number(s.auc_interval.high));
    cell(number(s.best.threshold, "{:.4g}"));
    cell(number(s.best.sensitivity));
    cell(number(s.best.specificity));
    cell(number(s.rule.sensitivity));
    cell(number(s.rule.specificity));
    if (s.d50) {
      cell(number(s.d50->d50, "{:.4g}"));
      cell(number(s.d50->interval.low, "{:.4g}") + " – " + number(s.d50->interval.high, "{:.4g}"));
    } else {
      h << "<td colspan=\"2\">" << escaped(s.note.value_or("flat risk curve")) << "</td>";
    }
    h << "</tr>\n";
  }
  h << "</tbody>\n</table>\n";
  figure(h, png, "Calibration");
  h << "</section>\n";
}

void parameters(std::ostringstream& h, const DesignStudy& d, const std::string& png) {
  h << "<section id=\"parameters\">\n<h2>Design parameters</h2>\n<p>Which parameters of the "
       "design drive the minimal distances: per parameter Spearman's rank correlation with its "
       "95 % interval, and its total-effect share of the response surface's variance (its "
       "total Sobol' index, the parameters uniform over the range the runs span), by which they "
       "are ranked. "
    << d.runs.size() << " runs.";
  if (!d.not_fitted.empty()) {
    h << " Not fitted (not numbers):";
    for (std::size_t k = 0; k < d.not_fitted.size(); ++k)
      h << (k == 0 ? " " : ", ") << escaped(d.not_fitted[k]);
    h << ".";
  }
  h << "</p>\n";
  const auto interval = [](const std::optional<stats::RankCorrelation>& r) {
    if (!r) return std::string("n/a");
    std::string text = number(r->rho);
    if (r->interval)
      text += " (" + number(r->interval->low) + " – " + number(r->interval->high) + ")";
    return text;
  };
  for (const bool left : {true, false}) {
    const DesignSide& s = left ? d.left : d.right;
    h << "<h3>" << (left ? "Left" : "Right") << " side</h3>\n";
    if (s.surface) {
      const stats::Surface& f = *s.surface;
      h << "<p>Surface: " << (f.kind == stats::SurfaceKind::Quadratic ? "quadratic" : "linear")
        << ", R² " << number(f.r2) << ", adjusted R² "
        << (f.r2_adjusted ? number(*f.r2_adjusted) : "n/a") << ", Q² "
        << (f.q2 ? number(*f.q2) : "n/a") << " (linear "
        << (s.q2_linear ? number(*s.q2_linear) : "n/a") << ", quadratic "
        << (s.q2_quadratic ? number(*s.q2_quadratic) : "not considered") << ").</p>\n";
    } else {
      h << "<p>" << escaped(s.note.value_or("no surface")) << ".</p>\n";
    }
    h << "<table class=\"parameter-table\" id=\"parameters-" << (left ? "left" : "right")
      << "\">\n<thead><tr><th>Rank</th><th>Parameter</th><th>Spearman ρ (95 % interval)</th>"
         "<th>Sensitivity</th></tr></thead>\n<tbody>\n";
    // By rank when there is a surface, else in the table's order.
    std::vector<std::size_t> order;
    for (const std::string& name : s.ranking)
      order.push_back(static_cast<std::size_t>(
          std::find(d.parameters.begin(), d.parameters.end(), name) - d.parameters.begin()));
    if (order.empty())
      for (std::size_t j = 0; j < d.parameters.size(); ++j) order.push_back(j);
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t j = order[k];
      h << "<tr><td class=\"num\">"
        << (s.ranking.empty() ? std::string("-") : std::to_string(k + 1)) << "</td><td>"
        << escaped(d.parameters[j]) << "</td><td class=\"num\">" << interval(s.spearman[j])
        << "</td><td class=\"num\">" << (s.surface ? number(s.sensitivity[j]) : std::string("n/a"))
        << "</td></tr>\n";
    }
    h << "</tbody>\n</table>\n";
  }
  figure(h, png, "Design parameters");
  h << "</section>\n";
}

void settings(std::ostringstream& h, const EvaluationRequest& r) {
  const AnalysisSettings& s = r.settings;
  h << "<section id=\"settings\">\n<h2>Settings</h2>\n<table>\n";
  const auto row = [&](const char* name, const std::string& value) {
    h << "<tr><th>" << name << "</th><td>" << escaped(value) << "</td></tr>\n";
  };
  const auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string("-"); };
  const auto real = [](const std::optional<double>& v) {
    return v ? fmt::format("{}", *v) : std::string("-");
  };
  const IndicatorInfo& indicator = indicator_info(r.kind);
  row("Indicator", indicator.name);
  row("Run mode",
      s.one_sim_run.value_or(false) ? "One Simulation Run" : "Multiple Simulation Runs");
  row("Run folder", text(s.one_sim_direc));
  row("Parent folder", text(s.multi_sim_direc));
  std::string runs;
  for (const std::int64_t run : s.multi_sim_indices.value_or(std::vector<std::int64_t>{}))
    runs += (runs.empty() ? "" : ", ") + std::to_string(run);
  row("Run numbers (evaluation order)", runs.empty() ? "-" : runs);
  row("Same keyword file for all runs", s.has_same_keyfile.value_or(false) ? "Yes" : "No");
  row("Keyword file", text(s.same_keyfile_path));
  row("Common name of the keyword files", text(s.diff_keyfile_common_name));
  row("Label file", text(s.true_data_file));
  row("Parameter table", r.design_file.empty() ? "-" : r.design_file);
  row("Max time", real(s.max_time));
  row("Critical area", s.has_critical_area ? "Yes" : "No");
  row("Negative threshold", real(s.neg_threshold));
  row("Positive threshold", real(s.pos_threshold));
  row("x_min", real(s.x_min));
  row("x_max", real(s.x_max));
  if (indicator.has_z_selection)
    row("Z-selection", r.use_max_z ? "max (most inferior)" : "min (closest in z)");
  if (indicator.needs_pretensioning) {
    row("Pretensioning-time workbook", text(r.pretensioning_time_excel_file));
    std::string times;
    if (!r.pretensioning_time_excel_file && r.pretensioning_time) {
      for (const auto& [run, t] : *r.pretensioning_time)
        times += fmt::format("{}{} = {}", times.empty() ? "" : ", ", run,
                             t ? fmt::format("{}", *t) : std::string("-"));
    }
    row("Pretensioning times", times.empty() ? "-" : times);
  }
  row("Output folder", s.save_direc && !s.save_direc->empty() ? *s.save_direc : "-");
  row("Superplot file", r.names.superplot);
  row("Scatter-plot file", r.names.scatterplot);
  row("Workbook file", r.names.workbook);
  for (const HealthLimitInfo& l : health_limit_table())
    row(l.name, fmt::format("{}", s.health_limits.*l.member));
  row("Runs the studies leave out", to_text(s.health_exclusion));
  h << "</table>\n</section>\n";
}

void file_rows(std::ostringstream& h, const char* what, const std::vector<FileFacts>& files) {
  for (const FileFacts& f : files) {
    h << "<tr><td>" << what << "</td><td>" << escaped(f.path) << "</td><td class=\"num\">" << f.size
      << "</td><td>" << escaped(f.modified) << "</td><td><code>"
      << (f.sha256.empty() ? "-" : f.sha256) << "</code></td></tr>\n";
  }
}

void inputs(std::ostringstream& h, const ReportContent& c) {
  const InputFacts& in = c.inputs;
  h << "<section id=\"inputs\">\n<h2>Inputs</h2>\n";
  if (!in.parent_folder.empty()) {
    std::string runs;
    for (const std::int64_t run : in.runs) runs += (runs.empty() ? "" : ", ") + std::to_string(run);
    h << "<p>Parent folder <code>" << escaped(in.parent_folder) << "</code>, runs " << runs
      << ".</p>\n";
  }
  h << "<table>\n<tr><th>File</th><th>Path</th><th>Bytes</th><th>Modified (UTC)</th>"
       "<th>SHA-256</th></tr>\n";
  file_rows(h, "keyword file", in.keyword_files);
  file_rows(h, "label file", in.label_files);
  file_rows(h, "pretensioning times", in.pretensioning_files);
  file_rows(h, "parameter table", in.design_files);
  for (const RunInputs& run : in.run_inputs)
    file_rows(h, fmt::format("run {} binout", run.run).c_str(), run.binout);
  h << "</table>\n<p>Reproduced by:</p>\n<pre id=\"command\">" << escaped(c.command)
    << "</pre>\n</section>\n";
}

}  // namespace

std::string html_report(const ReportContent& c) {
  const Evaluation& e = *c.evaluation;
  std::ostringstream h;
  page_start(h, "Submarining report: " + e.indicator_name);
  summary(h, c);
  h << "<section id=\"warnings\">\n<h2>Warnings</h2>\n";
  if (e.warnings.empty()) {
    h << "<p>None</p>\n";
  } else {
    h << "<ul>\n";
    for (const std::string& w : e.warnings) h << "<li>" << escaped(w) << "</li>\n";
    h << "</ul>\n";
  }
  h << "</section>\n";
  const JoinedColumns joined = design_columns(e);
  results(h, e.rows, joined);
  health(h, e);
  h << "<section id=\"figures\">\n<h2>Figures</h2>\n";
  figure(h, png_of(c, ReportFigure::Superplot), "Superplot");
  figure(h, png_of(c, ReportFigure::Scatter), "Scatter plots");
  h << "</section>\n";
  if (c.calibration) calibration(h, *c.calibration, png_of(c, ReportFigure::Calibration));
  if (c.design) parameters(h, *c.design, png_of(c, ReportFigure::Design));
  settings(h, e.request);
  inputs(h, c);
  std::ostringstream json;
  write_result_json(json, e.indicator_name, e.rows, &joined);
  page_end(h, "result-data", json.str());
  return h.str();
}

}  // namespace sm
