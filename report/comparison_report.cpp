/*
 * Builds the HTML page of a comparison by streaming its sections in reading order into one string
 * stream. comparison_report opens the page, calls a helper for each larger section, writes the
 * warnings and the figure itself, and ends with the comparison's data as JSON. The helpers only
 * append, so the order of the calls is the order on the page. The figure and the run table are
 * tied together by the table's id and by the run number on each row, which the page's script uses.
 */
#include "report/comparison_report.h"

#include <fmt/format.h>

#include <sstream>

#include "base/version.h"
#include "report/html_page.h"
#include "results/shown_number.h"
#include "study/comparison_json.h"

namespace sm {

namespace {

// A missing value shows as n/a, so that it cannot be taken for a zero.
std::string optional_number(const std::optional<double>& v) {
  return v ? shown_number(*v) : std::string("n/a");
}

std::string p_value(double p) { return p < 0.001 ? fmt::format("{:.2e}", p) : shown_number(p); }

// A side without a file is the evaluation open in the window, so there is no path or kind to show.
void input_line(std::ostringstream& h, const char* role, const ComparedSide& s) {
  h << "<li>" << role << ": "
    << (s.file.empty() ? std::string("the evaluation in the window")
                       : "<code>" + escaped(s.file) + "</code> (" + escaped(to_text(s.kind)) + ")")
    << ", " << s.runs << (s.runs == 1 ? " run" : " runs") << "</li>\n";
}

// Reads the comparison through the content's pointer, which must not be null.
void summary(std::ostringstream& h, const ComparisonReportContent& content) {
  const Comparison& c = *content.comparison;
  h << "<section id=\"summary\">\n<h1>Submarining comparison: " << escaped(c.baseline.indicator)
    << "</h1>\n<p>Written " << escaped(content.written_at) << " by submarining "
    << escaped(program_version()) << " (commit " << escaped(program_commit()) << "). "
    << c.runs.size() << (c.runs.size() == 1 ? " run" : " runs")
    << " in both; the delta is the variant's minimal distance less the baseline's.</p>\n<ul>\n";
  input_line(h, "Baseline", c.baseline);
  input_line(h, "Variant", c.variant);
  h << "</ul>\n<table class=\"counts\">\n<tr><th></th><th>Left</th><th>Right</th></tr>\n";
  // Writes one table row by applying the same function to the left and the right summary, so both
  // columns show the same quantity.
  const auto line = [&](const char* name, const auto& of) {
    h << "<tr><th>" << name << "</th><td class=\"num\">" << of(c.left) << "</td><td class=\"num\">"
      << of(c.right) << "</td></tr>\n";
  };
  line("Runs in both", [](const SideSummary& s) { return std::to_string(s.runs); });
  line("Flipped no to yes", [](const SideSummary& s) { return std::to_string(s.flips_no_to_yes); });
  line("Flipped yes to no", [](const SideSummary& s) { return std::to_string(s.flips_yes_to_no); });
  line("Mean delta", [](const SideSummary& s) { return optional_number(s.mean_delta); });
  // The run number is read whenever the largest delta is set, so the two must be set together.
  line("Largest |delta|", [](const SideSummary& s) {
    return s.max_abs_delta
               ? fmt::format("{} (run {})", shown_number(*s.max_abs_delta), *s.max_abs_delta_run)
               : std::string("n/a");
  });
  line("Precision, baseline",
       [](const SideSummary& s) { return optional_number(s.precision_baseline); });
  line("Precision, variant",
       [](const SideSummary& s) { return optional_number(s.precision_variant); });
  line("Recall, baseline", [](const SideSummary& s) { return optional_number(s.recall_baseline); });
  line("Recall, variant", [](const SideSummary& s) { return optional_number(s.recall_variant); });
  line("Labelled in both", [](const SideSummary& s) { return std::to_string(s.labelled); });
  line("Right in the baseline only (b)",
       [](const SideSummary& s) { return std::to_string(s.mcnemar_b); });
  line("Right in the variant only (c)",
       [](const SideSummary& s) { return std::to_string(s.mcnemar_c); });
  line("McNemar's exact p", [](const SideSummary& s) { return p_value(s.mcnemar_p); });
  h << "</table>\n</section>\n";
}

// Writes one row per run in both evaluations. Heading and body are built by separate loops that
// must agree: after the run number come, for each side, three numbers and five texts, 17 columns
// in all. The page's script sorts by column position, so a column added to one loop only would
// sort by the wrong cells.
void runs(std::ostringstream& h, const Comparison& c) {
  h << "<section id=\"runs\">\n<h2>Runs</h2>\n"
       "<input id=\"filter\" type=\"search\" placeholder=\"Show rows with, e.g. flipped\" "
       "aria-label=\"Show only rows that contain\">\n<div class=\"wide\"><table "
       "id=\"result-table\" class=\"result-table\" data-filter=\"filter\">\n<thead><tr>"
       "<th data-type=\"number\">Simulation number</th>";
  for (const char* side : {"Left", "Right"}) {
    // The number type makes the script compare these columns as numbers; the text columns below
    // have no type and sort as text.
    for (const char* what : {"baseline", "variant", "delta"})
      h << "<th data-type=\"number\">" << side << " " << what << "</th>";
    for (const char* what : {"prediction baseline", "prediction variant", "flipped",
                             "class baseline", "class variant"})
      h << "<th>" << side << " " << what << "</th>";
  }
  h << "</tr></thead>\n<tbody>\n";
  // data-run is what a click on a point of the figure looks for. A flip on either side is enough
  // to mark the whole row.
  for (const RunChange& r : c.runs) {
    h << "<tr data-run=\"" << r.run << "\""
      << (r.left.flipped || r.right.flipped ? " class=\"miss\">" : ">") << "<td class=\"num\">"
      << r.run << "</td>";
    for (const SideChange* s : {&r.left, &r.right}) {
      // number_cell also stores the full value, so sorting is not affected by the rounding shown.
      for (const double v : {s->baseline, s->variant, s->delta}) h << number_cell(v);
      // The word flipped is ordinary cell text, which lets the filter box find these rows; an
      // unflipped side leaves the cell empty.
      for (const std::string& t :
           {std::string(to_text(s->prediction_baseline)),
            std::string(to_text(s->prediction_variant)), std::string(s->flipped ? "flipped" : ""),
            std::string(to_text(s->class_baseline)), std::string(to_text(s->class_variant))})
        h << "<td>" << escaped(t) << "</td>";
    }
    h << "</tr>\n";
  }
  h << "</tbody>\n</table></div>\n</section>\n";
}

void only(std::ostringstream& h, const Comparison& c) {
  h << "<section id=\"only\">\n<h2>Runs on one side only</h2>\n";
  // An empty list is written as none, so the reader sees that the question was asked.
  const auto list = [&h](const char* where, const std::vector<std::int64_t>& runs) {
    h << "<p>Only in the " << where << ": ";
    if (runs.empty()) h << "none";
    for (std::size_t k = 0; k < runs.size(); ++k) h << (k == 0 ? "" : ", ") << runs[k];
    h << ".</p>\n";
  };
  list("baseline", c.only_in_baseline);
  list("variant", c.only_in_variant);
  h << "</section>\n";
}

void inputs(std::ostringstream& h, const ComparisonReportContent& content) {
  const Comparison& c = *content.comparison;
  h << "<section id=\"inputs\">\n<h2>Inputs</h2>\n<table>\n<tr><th>Side</th><th>Path</th>"
       "<th>Bytes</th><th>Modified (UTC)</th><th>SHA-256</th></tr>\n";
  const char* roles[] = {"baseline", "variant"};
  // Roles go by position, the baseline first, and the bound of two keeps the index within roles.
  // With one input only the baseline's row is written.
  for (std::size_t k = 0; k < content.inputs.size() && k < 2; ++k) {
    const FileFacts& f = content.inputs[k];
    // A file without a digest gets a dash.
    h << "<tr><td>" << roles[k] << "</td><td>" << escaped(f.path) << "</td><td class=\"num\">"
      << f.size << "</td><td>" << escaped(f.modified) << "</td><td><code>"
      << (f.sha256.empty() ? "-" : escaped(f.sha256)) << "</code></td></tr>\n";
  }
  h << "</table>\n";
  // What the reports compared say of themselves.
  for (const auto& [role, side] : {std::pair{"baseline", &c.baseline}, {"variant", &c.variant}}) {
    // A side that tells neither when it was written nor by what command gets no paragraph.
    if (side->written.empty() && side->command.empty()) continue;
    h << "<p>The " << role << " report: " << escaped(side->written) << "</p>\n";
    if (!side->command.empty())
      h << "<pre class=\"command\">" << escaped(side->command) << "</pre>\n";
  }
  if (!content.command.empty())
    h << "<p>Reproduced by:</p>\n<pre id=\"command\">" << escaped(content.command) << "</pre>\n";
  h << "</section>\n";
}

}  // namespace

std::string comparison_report(const ComparisonReportContent& content) {
  const Comparison& c = *content.comparison;
  std::ostringstream h;
  // Must come before anything else is streamed, since it writes the head with the page's policy
  // and style.
  page_start(h, "Submarining comparison: " + c.baseline.indicator);
  summary(h, content);
  h << "<section id=\"warnings\">\n<h2>Warnings</h2>\n";
  // The section is there even without warnings, so its absence is not mistaken for a check that
  // was not made.
  if (c.warnings.empty()) {
    h << "<p>None</p>\n";
  } else {
    h << "<ul>\n";
    for (const std::string& w : c.warnings) h << "<li>" << escaped(w) << "</li>\n";
    h << "</ul>\n";
  }
  h << "</section>\n";
  runs(h, c);
  only(h, c);
  h << "<section id=\"figures\">\n<h2>Figure</h2>\n";
  // The last argument must be the id that runs() gives its table: the script follows it from a
  // clicked point to the row. Without a drawing the figure says so instead.
  svg_figure(h, content.figure_svg, "Variant against baseline", "result-table");
  h << "</section>\n";
  inputs(h, content);
  // Closes the body, so nothing may be appended after it. The JSON carries the same comparison for
  // programs to read.
  page_end(h, "comparison-data", comparison_json(c));
  return h.str();
}

}  // namespace sm
