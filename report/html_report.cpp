/*
 * Builds the whole HTML report as one string, in a layout for one indicator or for several. The
 * section writers append to one shared stream, so the order of calls in html_report is the order
 * of the page, with page_start first and page_end last. An Ids value made by ids_of ties an
 * indicator's result table to its filter box and its inline figures and keeps ids distinct between
 * indicators. Warnings, run health, settings and inputs are written once per report. The results
 * are written a second time as JSON at the end of the page.
 */
#include "report/html_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include "base/version.h"
#include "report/html_page.h"
#include "results/detail_workbook.h"
#include "results/health_table.h"
#include "results/result_columns.h"
#include "results/result_json.h"
#include "results/shown_number.h"
#include "study/study_runs.h"

namespace sm {

namespace {

// A figure missing from the part comes back as an empty string, which figure and svg_figure turn
// into "(not drawn)", so callers need not ask first whether it was drawn.
std::string bytes_of(const IndicatorPart& part, ReportFigure figure) {
  const auto it = part.figures.find(figure);
  return it == part.figures.end() ? std::string() : it->second;
}

// Ids of one indicator's sections: as they are in a report of one, prefixed
// by the indicator's key in a report of several.
struct Ids {
  std::string prefix;  // "" or "nn-global-"
  std::string table;   // "result-table" or "result-table-nn-global"
  // The id of the filter box. results also writes it into the table's data-filter, which links the
  // two.
  std::string filter;
  std::string of(const char* name) const { return prefix + name; }
};

// With several indicators and the key "nn-global", of("results") gives "nn-global-results", the
// table is "result-table-nn-global" and the box "filter-nn-global". With one indicator the ids
// stay bare. The key has to differ between the indicators of a report, or ids would repeat in the
// page.
Ids ids_of(const IndicatorPart& part, bool several) {
  if (!several) return {"", "result-table", "filter"};
  const std::string key = indicator_info(part.evaluation->request.kind).key;
  return {key + "-", "result-table-" + key, "filter-" + key};
}

// A figure in its format: a PNG as an image, an SVG inline.
void report_figure_html(std::ostringstream& h, const std::string& bytes, ReportFigure which,
                        const std::string& name, const std::string& table) {
  // The bytes carry no mark of their format here: report_figure_format alone decides how they are
  // read, so whoever fills the figures has to draw them in that format. The table id matters only
  // to the SVG branch, whose points lead to rows of that table.
  if (report_figure_format(which) == FigureFormat::Png) {
    figure(h, bytes, name);
  } else {
    svg_figure(h, bytes, name, table);
  }
}

// The head of a report of one indicator: it takes the first indicator only and writes the page's
// h1, a job overview does in a report of several.
void summary(std::ostringstream& h, const ReportContent& c) {
  const Evaluation& e = *c.indicators.front().evaluation;
  const auto& rows = e.rows;
  h << "<section id=\"summary\">\n<h1>Submarining report: " << escaped(e.indicator_name)
    << "</h1>\n<p>Written " << escaped(c.written_at) << " by submarining "
    << escaped(program_version()) << " (commit " << escaped(program_commit()) << "). "
    << rows.size() << (rows.size() == 1 ? " run" : " runs") << ".</p>\n";
  // One entry per side, in the order of kBothSides. Entry 0 is printed under "Left" and entry 1
  // under "Right", so that array has to list left first.
  struct Counts {
    int predicted = 0, observed = 0, tp = 0, fn = 0, fp = 0;
    double precision = 0, recall = 0;
  } sides[2];
  for (const ResultRow& r : rows) {
    for (int k = 0; k < 2; ++k) {
      const Side side = kBothSides[k];
      // Each comparison adds 1 when true and 0 when false. A run whose prediction or label is
      // anything but Yes adds nothing to these two counts.
      sides[k].predicted += r.prediction(side) == Prediction::Yes;
      sides[k].observed += observed_label(r.observed(side)) == Observed::Yes;
      sides[k].tp += r.score(side) == Score::TP;
      sides[k].fn += r.score(side) == Score::FN;
      sides[k].fp += r.score(side) == Score::FP;
    }
  }
  // Precision and recall come from calculate_precision_recall, not from the counts above, so this
  // table and the overview table share one definition of them.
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
  line("Precision", shown_number(sides[0].precision), shown_number(sides[1].precision));
  line("Recall", shown_number(sides[0].recall), shown_number(sides[1].recall));
  h << "</table>\n</section>\n";
}

// Writes the filter box and the result table: the fixed columns of result_columns() first, then
// the joined ones. The heading is the bare tag name, "h2" or "h3", used for both the opening and
// the closing tag.
void results(std::ostringstream& h, const std::vector<ResultRow>& rows, const JoinedColumns& joined,
             const Ids& ids, const char* heading) {
  h << "<section id=\"" << ids.of("results") << "\">\n<" << heading << ">Results</" << heading
    << ">\n<input id=\"" << ids.filter
    << "\" type=\"search\" placeholder=\"Show rows with, e.g. FN\" "
       "aria-label=\"Show only rows that contain\">\n<div class=\"wide\"><table id=\""
    << ids.table << "\" class=\"result-table\" data-filter=\"" << ids.filter << "\">\n<thead><tr>";
  for (const ResultColumnInfo& c : result_columns()) {
    h << "<th" << (is_numeric(c.kind) ? " data-type=\"number\"" : "") << ">" << escaped(c.header)
      << "</th>";
  }
  for (std::size_t c = 0; c < joined.names.size(); ++c) {
    // The first row decides whether a joined column is marked as a number. With no rows there is
    // no cell to look at and the column stays unmarked.
    const bool number = !joined.cells.empty() && number_of(joined.cells.front()[c]) != nullptr;
    h << "<th" << (number ? " data-type=\"number\"" : "") << ">" << escaped(joined.names[c])
      << "</th>";
  }
  h << "</tr></thead>\n<tbody>\n";
  // The index pairs a row with joined.cells[i], so the joined cells have to be in the order of the
  // evaluation's rows.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ResultRow& r = rows[i];
    // A miss on either side marks the whole row, since a row holds both sides of a run.
    const bool miss = is_miss(r.left_class) || is_miss(r.right_class);
    const bool unhealthy =
        r.health.verdict == Verdict::Failed || r.health.verdict == Verdict::Suspect;
    h << "<tr data-run=\"" << r.run << "\"";
    // The class is "miss", "unhealthy" or, with a space between, "miss unhealthy". A row that is
    // neither gets no class attribute.
    if (miss || unhealthy)
      h << " class=\"" << (miss ? "miss" : "") << (miss && unhealthy ? " " : "")
        << (unhealthy ? "unhealthy" : "") << "\"";
    h << ">";
    // The same walk over result_columns() as for the headings, which keeps cells under their
    // headings. A new ColumnKind needs a case here: without one its cell would be left out and the
    // later cells of the row would move one column to the left.
    for (const ResultColumnInfo& c : result_columns()) {
      const ResultValue v = result_value(r, c.id);
      switch (c.kind) {
        case ColumnKind::RunNumber:
          h << "<td class=\"num\">" << v.run << "</td>";
          break;
        case ColumnKind::Label:
          // The label is dereferenced without a test, so result_value has to set it for each
          // column of kind Label.
          h << "<td>" << escaped(cell_text(*v.label)) << "</td>";
          break;
        case ColumnKind::Word:
          h << "<td>" << escaped(v.word) << "</td>";
          break;
        case ColumnKind::Distance:
          h << number_cell(v.distance);
          break;
      }
    }
    // A row past the end of joined.cells ends after the fixed columns.
    if (i < joined.cells.size()) {
      for (const Cell& c : joined.cells[i]) {
        // Decided per cell, not by the heading: a text cell in a column marked as a number is
        // written as plain escaped text, without the data-value that number_cell adds.
        if (const double* v = number_of(c)) {
          h << number_cell(*v);
        } else {
          h << "<td>" << escaped(cell_text(c)) << "</td>";
        }
      }
    }
    h << "</tr>\n";
  }
  h << "</tbody>\n</table></div>\n</section>\n";
}

// Every run that is not ok, with its reasons; the limits; the runs the studies left out.
void health(std::ostringstream& h, const Evaluation& e) {
  const AnalysisSettings& s = e.request.settings;
  std::vector<CheckedRun> runs;
  // Copies run and health out of the rows, because health_counts takes a list of checked runs and
  // not result rows.
  for (const ResultRow& r : e.rows) runs.push_back({r.run, r.health});
  h << "<section id=\"health\">\n<h2>Run health</h2>\n<p>" << escaped(health_counts(runs))
    << ". A run is checked against its solver record: glstat up to the evaluated time and the "
       "solver's text files (d3hsp, messag).</p>\n";
  // Counted beforehand so that the table is left out when all runs are ok, instead of standing
  // there with a heading and no rows.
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
  // Takes the runs from study_runs with the health exclusion of the settings, so the sentence
  // below names what that rule leaves out. No line from left_out_line means the sentence that
  // every run is used.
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

// Writes one row each for left, right and both sides together, then the figure. The table has
// twelve columns, and the colspans below have to be changed along with them.
void calibration(std::ostringstream& h, const IndicatorCalibration& c, const std::string& svg,
                 const Ids& ids, const char* heading) {
  h << "<section id=\"" << ids.of("calibration") << "\">\n<" << heading
    << ">Calibration against the observed labels</" << heading
    << ">\n"
       "<p>Per side, the runs with an observed label: how well the minimal distance separates "
       "observed submarining (ROC, AUC with its 95 % bootstrap interval), the best threshold "
       "(the rule \"yes when the distance is at most it\" with the largest Youden index) beside "
       "the indicator's own rule, and the risk curve by Firth's logistic regression with the "
       "distance at 50 % risk.</p>\n<table id=\""
    << ids.of("calibration-table")
    << "\">\n<thead><tr><th>Side</th>"
       "<th>Runs</th><th>Yes</th><th>AUC</th><th>95 % interval</th><th>Best threshold</th>"
       "<th>Sensitivity</th><th>Specificity</th><th>Rule: sensitivity</th>"
       "<th>Rule: specificity</th><th>d50</th><th>95 % interval</th></tr></thead>\n<tbody>\n";
  for (const CalibrationSide side :
       {CalibrationSide::Left, CalibrationSide::Right, CalibrationSide::Both}) {
    const SideCalibration& s = c.side(side);
    h << "<tr><td>" << side_key(side) << "</td><td class=\"num\">" << s.runs
      << "</td><td class=\"num\">" << s.positives << "</td>";
    // Without a ROC curve there is nothing to show beyond the counts. Side, Runs and Yes are
    // already written, so the note spans the other 12 - 3 = 9 columns.
    if (s.roc.empty()) {
      h << "<td colspan=\"9\">" << escaped(s.note.value_or("")) << "</td></tr>\n";
      continue;
    }
    h << number_cell(s.auc) << interval_cell(s.auc_interval.low, s.auc_interval.high);
    // Sensitivity and specificity appear twice: first at the best threshold, then for the
    // indicator's own rule. The order follows the headings.
    h << number_cell(s.best.threshold) << number_cell(s.best.sensitivity)
      << number_cell(s.best.specificity) << number_cell(s.rule.sensitivity)
      << number_cell(s.rule.specificity);
    // The distance at 50 % risk can be missing although there is a ROC curve. The text then spans
    // the last two columns, d50 and its interval, and falls back to "flat risk curve" when the
    // side has no note.
    if (s.d50) {
      h << number_cell(s.d50->d50) << interval_cell(s.d50->interval.low, s.d50->interval.high);
    } else {
      h << "<td colspan=\"2\">" << escaped(s.note.value_or("flat risk curve")) << "</td>";
    }
    h << "</tr>\n";
  }
  h << "</tbody>\n</table>\n";
  report_figure_html(h, svg, ReportFigure::Calibration, "Calibration", ids.table);
  h << "</section>\n";
}

// Writes the shared introduction, then for the left and the right side a line on the surface and a
// parameter table, and at the end one figure for both sides.
void parameters(std::ostringstream& h, const DesignStudy& d, const std::string& svg, const Ids& ids,
                const char* heading) {
  h << "<section id=\"" << ids.of("parameters") << "\">\n<" << heading << ">Design parameters</"
    << heading
    << ">\n<p>Which parameters of the "
       "design drive the minimal distances: per parameter Spearman's rank correlation with its "
       "95 % interval, and its total-effect share of the chosen model's variance (its "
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
  // Gives "n/a" without a correlation, rho alone without an interval, else "rho (low – high)". The
  // cell is text for reading and carries no data-value.
  const auto interval = [](const std::optional<stats::RankCorrelation>& r) {
    if (!r) return std::string("n/a");
    std::string text = shown_number(r->rho);
    if (r->interval)
      text += " (" + shown_number(r->interval->low) + " – " + shown_number(r->interval->high) + ")";
    return text;
  };
  for (const bool left : {true, false}) {
    const DesignSide& s = left ? d.left : d.right;
    h << "<h3>" << (left ? "Left" : "Right") << " side</h3>\n";
    // Each Q² is optional by itself, so one that is missing is named in words. A missing quadratic
    // one reads "not considered", the other two "n/a".
    if (s.surface) {
      const stats::Surface& f = *s.surface;
      h << "<p>Surface: " << stats::to_text(f.kind) << ", R² " << shown_number(f.r2)
        << ", adjusted R² " << (f.r2_adjusted ? shown_number(*f.r2_adjusted) : "n/a") << ", Q² "
        << (f.q2 ? shown_number(*f.q2) : "n/a") << " (linear "
        << (s.q2_linear ? shown_number(*s.q2_linear) : "n/a") << ", quadratic "
        << (s.q2_quadratic ? shown_number(*s.q2_quadratic) : "not considered") << ", kriging "
        << (s.q2_kriging ? shown_number(*s.q2_kriging) : "n/a")
        << "). Chosen by Q²: " << to_text(s.model) << ".</p>\n";
    } else {
      h << "<p>" << escaped(s.note.value_or("no surface")) << ".</p>\n";
    }
    h << "<table class=\"parameter-table\" id=\"" << ids.of("parameters-")
      << (left ? "left" : "right")
      << "\">\n<thead><tr><th>Rank</th><th>Parameter</th><th>Spearman ρ (95 % interval)</th>"
         "<th>Sensitivity</th></tr></thead>\n<tbody>\n";
    // By rank when there is a surface, else in the table's order.
    std::vector<std::size_t> order;
    // Turns ranked names into positions in d.parameters, because spearman and sensitivity are
    // indexed in that order. With parameters A, B, C and the ranking C, A, order becomes 2, 0: C
    // is written with rank 1 and A with rank 2, and B gets no row.
    for (const std::string& name : s.ranking)
      order.push_back(static_cast<std::size_t>(
          std::find(d.parameters.begin(), d.parameters.end(), name) - d.parameters.begin()));
    // Without a ranking the parameters are listed with "-" as their rank, so the correlations can
    // still be read.
    if (order.empty())
      for (std::size_t j = 0; j < d.parameters.size(); ++j) order.push_back(j);
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t j = order[k];
      // The rank is the position in order plus one, while the values are taken at j, the position
      // in d.parameters. The sensitivity is read only when there is a surface, else the cell says
      // "n/a".
      h << "<tr><td class=\"num\">"
        << (s.ranking.empty() ? std::string("-") : std::to_string(k + 1)) << "</td><td>"
        << escaped(d.parameters[j]) << "</td><td class=\"num\">" << interval(s.spearman[j])
        << "</td><td class=\"num\">"
        << (s.surface ? shown_number(s.sensitivity[j]) : std::string("n/a")) << "</td></tr>\n";
    }
    h << "</tbody>\n</table>\n";
  }
  report_figure_html(h, svg, ReportFigure::Design, "Design parameters", ids.table);
  h << "</section>\n";
}

// Shows one request for the whole report. In a report of several it is the first indicator's, and
// kinds supplies the names and decides which optional rows appear.
void settings(std::ostringstream& h, const EvaluationRequest& r,
              const std::vector<IndicatorKind>& kinds) {
  const AnalysisSettings& s = r.settings;
  h << "<section id=\"settings\">\n<h2>Settings</h2>\n<table>\n";
  // Escapes the value but not the name, so names have to be text that can stand in markup as it
  // is.
  const auto row = [&](const char* name, const std::string& value) {
    h << "<tr><th>" << name << "</th><td>" << escaped(value) << "</td></tr>\n";
  };
  // Only an absent value becomes "-". A value that is set but empty gives an empty cell.
  const auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string("-"); };
  // fmt's "{}" writes the shortest digits that read back as the same double, so 0.1 shows as 0.1
  // and no digit of a setting is lost, unlike with shown_number.
  const auto real = [](const std::optional<double>& v) {
    return v ? fmt::format("{}", *v) : std::string("-");
  };
  std::string names;
  // One indicator that uses a setting is enough for its row to appear. Otherwise the row is left
  // out, not shown as "-".
  bool z_selection = false, pretensioning = false;
  for (const IndicatorKind k : kinds) {
    names += (names.empty() ? "" : ", ") + std::string(indicator_info(k).name);
    z_selection = z_selection || indicator_info(k).has_z_selection;
    pretensioning = pretensioning || indicator_info(k).needs_pretensioning;
  }
  row(kinds.size() > 1 ? "Indicators" : "Indicator", names);
  // A run mode that was never set is shown as "Multiple Simulation Runs", the same as one set to
  // false.
  row("Run mode",
      s.one_sim_run.value_or(false) ? "One Simulation Run" : "Multiple Simulation Runs");
  row("Run folder", text(s.one_sim_direc));
  row("Parent folder", text(s.multi_sim_direc));
  // The run numbers are joined as they are stored and not sorted, since the row promises the order
  // of evaluation: 3, 1, 2 stays "3, 1, 2".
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
  if (z_selection) row("Z-selection", r.use_max_z ? "max (most inferior)" : "min (closest in z)");
  if (pretensioning) {
    row("Pretensioning-time workbook", text(r.pretensioning_time_excel_file));
    std::string times;
    // Times given directly are listed only when no workbook is named. Run 1 with 0.01 and run 2
    // without a time give "1 = 0.01, 2 = -".
    if (!r.pretensioning_time_excel_file && r.pretensioning_time) {
      for (const auto& [run, t] : *r.pretensioning_time)
        times += fmt::format("{}{} = {}", times.empty() ? "" : ", ", run,
                             t ? fmt::format("{}", *t) : std::string("-"));
    }
    row("Pretensioning times", times.empty() ? "-" : times);
  }
  // An empty folder counts as not set here, unlike in the rows that use text().
  row("Output folder", s.save_direc && !s.save_direc->empty() ? *s.save_direc : "-");
  row("Superplot file", r.names.superplot);
  row("Scatter-plot file", r.names.scatterplot);
  row("Workbook file", r.names.workbook);
  // Each entry of the table brings its name and a pointer to its member of health_limits, so a
  // limit added to the table appears here without a change to this function.
  for (const HealthLimitInfo& l : health_limit_table())
    row(l.name, fmt::format("{}", s.health_limits.*l.member));
  row("Runs the studies leave out", to_text(s.health_exclusion));
  h << "</table>\n</section>\n";
}

// Adds one row per file and nothing for an empty list, so a kind of input that was not used leaves
// no trace. The word for the kind goes in unescaped and has to be plain text. An empty hash is
// shown as "-".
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
  // The run numbers are part of this paragraph, so without a parent folder they are not listed
  // here either.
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
  // The text made by fmt::format is a temporary that lives until the file_rows call ends. That is
  // long enough, as file_rows only writes the pointer's text and does not keep it.
  for (const RunInputs& run : in.run_inputs)
    file_rows(h, fmt::format("run {} binout", run.run).c_str(), run.binout);
  h << "</table>\n<p>Reproduced by:</p>\n<pre id=\"command\">" << escaped(c.command)
    << "</pre>\n</section>\n";
}

// Per indicator and side: what the calibration says of it and how its own
// rule did; the first table of a report of several.
void overview(std::ostringstream& h, const ReportContent& c) {
  // The number of runs in the introduction is the first indicator's. This relies on the indicators
  // being evaluated over the same runs.
  const Evaluation& first = *c.indicators.front().evaluation;
  h << "<section id=\"overview\">\n<h1>Submarining report: every indicator</h1>\n<p>Written "
    << escaped(c.written_at) << " by submarining " << escaped(program_version()) << " (commit "
    << escaped(program_commit()) << "). " << first.rows.size()
    << (first.rows.size() == 1 ? " run" : " runs") << ", " << c.indicators.size()
    << " indicators from one reading of each.</p>\n<nav><ul>\n";
  // Each link points to "#" plus the indicator's key, the id html_report gives to that indicator's
  // section. Both have to use the same key.
  for (const IndicatorPart& part : c.indicators) {
    const IndicatorInfo& info = indicator_info(part.evaluation->request.kind);
    h << "<li><a href=\"#" << info.key << "\">" << escaped(info.name) << "</a></li>\n";
  }
  h << "<li><a href=\"#health\">Run health</a></li>\n<li><a href=\"#settings\">Settings</a></li>"
       "\n<li><a href=\"#inputs\">Inputs</a></li>\n</ul></nav>\n"
       "<p>Per indicator and side: the runs with an observed label, the AUC of the minimal "
       "distance with its 95 % interval, the best threshold (largest Youden index), the distance "
       "at 50 % risk, and the precision and recall of the indicator's own rule.</p>\n"
       "<div class=\"wide\"><table id=\"overview-table\">\n<thead><tr><th>Indicator</th>"
       "<th>Side</th><th data-type=\"number\">Runs</th><th data-type=\"number\">AUC</th>"
       "<th>95 % interval</th><th data-type=\"number\">Best threshold</th>"
       "<th data-type=\"number\">d50</th><th data-type=\"number\">Precision</th>"
       "<th data-type=\"number\">Recall</th></tr></thead>\n<tbody>\n";
  for (const IndicatorPart& part : c.indicators) {
    const Evaluation& e = *part.evaluation;
    const IndicatorInfo& info = indicator_info(e.request.kind);
    for (const Side side : kBothSides) {
      h << "<tr data-indicator=\"" << info.key << "\" data-side=\"" << side_key(side)
        << "\"><td><a href=\"#" << info.key << "\">" << escaped(info.name) << "</a></td><td>"
        << side_key(side) << "</td>";
      // Stays null when the indicator has no calibration. The row is still written: it shows "-"
      // for the runs and "no observed labels" in place of the figures.
      const SideCalibration* s = nullptr;
      if (part.calibration != nullptr)
        s = &part.calibration->side(side == Side::Left ? CalibrationSide::Left
                                                       : CalibrationSide::Right);
      if (s != nullptr) {
        h << "<td class=\"num\">" << s->runs << "</td>";
      } else {
        h << "<td class=\"num\">-</td>";
      }
      // The three cases differ in what is known: no calibration, a calibration without a ROC curve
      // (its note is shown), or full numbers. The colspan of 4 covers AUC, interval, best
      // threshold and d50, so precision and recall stay under their headings.
      if (s != nullptr && !s->roc.empty()) {
        h << number_cell(s->auc) << interval_cell(s->auc_interval.low, s->auc_interval.high)
          << number_cell(s->best.threshold);
        if (s->d50) {
          h << number_cell(s->d50->d50);
        } else {
          h << "<td>-</td>";
        }
      } else {
        h << "<td colspan=\"4\">"
          << escaped(s != nullptr ? s->note.value_or("") : "no observed labels") << "</td>";
      }
      // Computed from the rows and not from the calibration, so these two cells are filled in all
      // three cases.
      const auto [precision, recall] = calculate_precision_recall(e.rows, side);
      h << number_cell(precision) << number_cell(recall) << "</tr>\n";
    }
  }
  h << "</tbody>\n</table></div>\n</section>\n";
}

// Every indicator's warnings, each once: the runs are read once for all.
void warnings(std::ostringstream& h, const ReportContent& c) {
  // The vector keeps the order of first appearance and the set only tells whether a text was seen.
  // Warnings a, b from one indicator and b, c from the next give a, b, c. Two texts count as the
  // same only when they match exactly.
  std::vector<std::string> all;
  std::set<std::string> seen;
  for (const IndicatorPart& part : c.indicators)
    for (const std::string& w : part.evaluation->warnings)
      if (seen.insert(w).second) all.push_back(w);
  h << "<section id=\"warnings\">\n<h2>Warnings</h2>\n";
  if (all.empty()) {
    h << "<p>None</p>\n";
  } else {
    h << "<ul>\n";
    for (const std::string& w : all) h << "<li>" << escaped(w) << "</li>\n";
    h << "</ul>\n";
  }
  h << "</section>\n";
}

// One indicator's results, figures and studies.
void indicator_sections(std::ostringstream& h, const IndicatorPart& part, const Ids& ids,
                        const char* heading) {
  // Used in a report of several. A report of one writes the same parts in html_report itself,
  // because run health stands between its results and its figures. A change to these sections
  // usually has to be made in both places.
  const Evaluation& e = *part.evaluation;
  const JoinedColumns joined = design_columns(e);
  results(h, e.rows, joined, ids, heading);
  h << "<section id=\"" << ids.of("figures") << "\">\n<" << heading << ">Figures</" << heading
    << ">\n";
  report_figure_html(h, bytes_of(part, ReportFigure::Superplot), ReportFigure::Superplot,
                     "Superplot", ids.table);
  report_figure_html(h, bytes_of(part, ReportFigure::Scatter), ReportFigure::Scatter,
                     "Scatter plots", ids.table);
  h << "</section>\n";
  // Calibration and design study are optional, and without one its section is left out, heading
  // included.
  if (part.calibration)
    calibration(h, *part.calibration, bytes_of(part, ReportFigure::Calibration), ids, heading);
  if (part.design) parameters(h, *part.design, bytes_of(part, ReportFigure::Design), ids, heading);
}

}  // namespace

// The one place that sets the format of a figure. report_figure_html embeds the bytes by this
// answer, so changing it changes what the drawing side has to deliver.
FigureFormat report_figure_format(ReportFigure figure) {
  return figure == ReportFigure::Superplot ? FigureFormat::Png : FigureFormat::Svg;
}

// Needs at least one indicator, each with its evaluation set, as the first is read before anything
// is written. Two or more switch to the layout with an overview table and one section per
// indicator.
std::string html_report(const ReportContent& c) {
  const bool several = c.indicators.size() > 1;
  // The first evaluation stands for the whole report where a section is written once: run health
  // and settings are taken from it.
  const Evaluation& e = *c.indicators.front().evaluation;
  std::vector<IndicatorKind> kinds;
  for (const IndicatorPart& part : c.indicators) kinds.push_back(part.evaluation->request.kind);
  std::ostringstream h;
  page_start(h, several ? std::string("Submarining report: every indicator")
                        : "Submarining report: " + e.indicator_name);
  if (several) {
    overview(h, c);
    warnings(h, c);
    health(h, e);
    for (const IndicatorPart& part : c.indicators) {
      const IndicatorInfo& info = indicator_info(part.evaluation->request.kind);
      // The key is the section's id and the target of the links in the overview. The name is an h2
      // here, so the sections inside are given "h3".
      h << "<section id=\"" << info.key << "\" class=\"indicator\">\n<h2>" << escaped(info.name)
        << "</h2>\n";
      indicator_sections(h, part, ids_of(part, true), "h3");
      h << "</section>\n";
    }
  } else {
    summary(h, c);
    warnings(h, c);
    const JoinedColumns joined = design_columns(e);
    results(h, e.rows, joined, ids_of(c.indicators.front(), false), "h2");
    health(h, e);
    const IndicatorPart& part = c.indicators.front();
    const Ids ids = ids_of(part, false);
    h << "<section id=\"figures\">\n<h2>Figures</h2>\n";
    report_figure_html(h, bytes_of(part, ReportFigure::Superplot), ReportFigure::Superplot,
                       "Superplot", ids.table);
    report_figure_html(h, bytes_of(part, ReportFigure::Scatter), ReportFigure::Scatter,
                       "Scatter plots", ids.table);
    h << "</section>\n";
    if (part.calibration)
      calibration(h, *part.calibration, bytes_of(part, ReportFigure::Calibration), ids, "h2");
    if (part.design) parameters(h, *part.design, bytes_of(part, ReportFigure::Design), ids, "h2");
  }
  settings(h, e.request, kinds);
  inputs(h, c);
  std::ostringstream json;
  // One indicator gives its result as it is, several give an array, "[first,\nsecond]", in the
  // order of the indicators. A reader of the JSON has to expect both forms.
  if (several) json << "[";
  for (std::size_t k = 0; k < c.indicators.size(); ++k) {
    const Evaluation& each = *c.indicators[k].evaluation;
    // Joined again for each indicator, so that the JSON holds the same extra columns as the result
    // table.
    const JoinedColumns joined = design_columns(each);
    if (k > 0) json << ",\n";
    write_result_json(json, each.indicator_name, each.rows, &joined);
  }
  if (several) json << "]";
  // Has to come last: it closes the page, so anything written to the stream after it would fall
  // outside.
  page_end(h, "result-data", json.str());
  return h.str();
}

}  // namespace sm
