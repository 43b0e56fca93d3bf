// The report's parts without a browser: its sections and table, the JSON it
// embeds, the files it lists with their SHA-256, the command it gives, and
// figures drawn smaller for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "base/errors.h"
#include "demo_batch/demo_batch.h"
#include "report/command_line.h"
#include "report/comparison_report.h"
#include "report/html_report.h"
#include "report/input_facts.h"
#include "report/sha256.h"
#include "results/result_json.h"
#include "study/calibration.h"
#include "study/comparison_json.h"
#include "study/design_study.h"
#include "tests/batch_settings.h"
#include "tests/refused_threads.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

namespace fs = std::filesystem;

class Report : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    DemoOptions o;
    o.runs = 3;
    o.states = 30;
    o.nodes = 40;
    write_demo_batch(dir_->file("demo"), o);
  }
  static void TearDownTestSuite() { delete dir_; }
  static EvaluationRequest request() {
    EvaluationRequest r;
    r.settings = test::batch_settings(dir_->file("demo"), {3, 1, 2}, 1);
    AnalysisSettings& s = r.settings;
    // Typed labels, one of them text that must not become markup.
    s.true_data = LabelTable::typed({3, 1, 2}, {{"1", "0"}, {"0", "<b>x</b>"}, {"", ""}});
    return r;
  }
  static test::TempDir* dir_;
};
test::TempDir* Report::dir_ = nullptr;

TEST(Sha256, KnownDigestsOfBytesAndFiles) {
  EXPECT_EQ(sha256_of_bytes(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_of_bytes("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  test::TempDir dir;
  // Larger than one read: the chunks add up to the digest of the whole.
  const std::string big(3 << 20, 'q');
  test::write_file(dir.file("big"), big);
  EXPECT_EQ(sha256_of_file(dir.file("big")), sha256_of_bytes(big));
  EXPECT_THROW(sha256_of_file(dir.file("missing")), IOError);
}

TEST_F(Report, SectionsTableAndTheEmbeddedJson) {
  const Evaluation e = evaluate(request());
  ReportContent c;
  c.indicators.push_back({&e, {{ReportFigure::Superplot, "\x89PNG fake"}}, nullptr, nullptr});
  c.inputs = gather_input_facts(e.request, false);
  c.command = "submarining-cli evaluate --runs 3,1,2";
  c.written_at = "2026-12-15T10:00:00+01:00";
  const std::string html = html_report(c);
  for (const char* id : {"summary", "warnings", "results", "figures", "settings", "inputs"})
    EXPECT_NE(html.find(std::string("<section id=\"") + id + "\">"), std::string::npos) << id;
  // The calibration only when there is one to show (labels were observed).
  EXPECT_EQ(html.find("<section id=\"calibration\">"), std::string::npos);
  const IndicatorCalibration calibration = calibrate(e);
  ReportContent with = c;
  with.indicators[0].calibration = &calibration;
  with.indicators[0].figures[ReportFigure::Calibration] = "<svg viewBox=\"0 0 1 1\"></svg>";
  const std::string calibrated = html_report(with);
  const std::size_t section = calibrated.find("<section id=\"calibration\">");
  ASSERT_NE(section, std::string::npos);
  // Three runs: too few observed of each kind on every side, said so in the table.
  EXPECT_NE(calibrated.find("not enough observed runs of both kinds", section), std::string::npos);
  EXPECT_NE(calibrated.find("aria-label=\"Calibration\"", section), std::string::npos);
  EXPECT_NE(html.find("http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"),
            std::string::npos);
  // Nothing is fetched: no address outside data: URIs.
  EXPECT_FALSE(std::regex_search(html, std::regex("(src|href)=\"(https?:|//|file:)")));
  // One row per run, in evaluation order; the label text shown as text.
  const std::size_t body = html.find("<tbody>");
  const std::string rows = html.substr(body, html.find("</tbody>") - body);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 4);
  EXPECT_LT(rows.find(">3<"), rows.find(">1<"));
  EXPECT_NE(html.find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(html.find("<b>x</b>"), std::string::npos);
  // Run 1's right label is not Yes or No: a warning, and no FN/FP mark.
  EXPECT_NE(html.find("<li>1 label cell other than"), std::string::npos);
  // The embedded JSON is --format json's.
  const std::string open = "<script type=\"application/json\" id=\"result-data\">";
  const std::size_t at = html.find(open) + open.size();
  const std::string embedded = html.substr(at, html.find("</script>", at) - at);
  std::ostringstream json;
  write_result_json(json, e.indicator_name, e.rows);
  EXPECT_EQ(nlohmann::json::parse(embedded), nlohmann::json::parse(json.str()));
  // No text in it can end the element, open a comment or end a script's line.
  for (const char* unsafe : {"<", ">", "&", "\u2028", "\u2029"})
    EXPECT_EQ(embedded.find(unsafe), std::string::npos) << unsafe;
  // The one inline script runs by its digest; no other may.
  const std::string script_open = "</script>\n<script>";
  const std::size_t script_at = html.find(script_open) + script_open.size();
  const std::string script = html.substr(script_at, html.find("</script>", script_at) - script_at);
  const std::string policy = content_security_policy();
  EXPECT_NE(html.find(policy), std::string::npos);
  EXPECT_EQ(policy.find("script-src 'unsafe-inline'"), std::string::npos);
  const std::string hex = sha256_of_bytes(script);
  std::string digest;
  for (std::size_t k = 0; k < hex.size(); k += 2)
    digest += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
  static const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;  // the digest in base64, counted out here
  for (std::size_t k = 0; k < digest.size(); k += 3) {
    const auto byte = [&](std::size_t j) {
      return j < digest.size() ? static_cast<unsigned char>(digest[j]) : 0u;
    };
    const unsigned v = byte(k) << 16 | byte(k + 1) << 8 | byte(k + 2);
    for (int q = 0; q < 4; ++q)
      b64 += k + static_cast<std::size_t>(q) <= digest.size() ? kBase64[(v >> (18 - 6 * q)) & 63]
                                                              : '=';
  }
  EXPECT_NE(policy.find("script-src 'sha256-" + b64 + "'"), std::string::npos) << policy;
  // The figure as a data: URI, the missing one said so.
  EXPECT_NE(html.find("src=\"data:image/png;base64,iVBORyBmYWtl\""), std::string::npos);
  EXPECT_NE(html.find("<p>(not drawn)</p><figcaption>Scatter plots"), std::string::npos);
}

// With a parameter table: its columns in the results table and the embedded
// JSON, the "parameters" section, the settings and inputs naming the file.
TEST_F(Report, DesignParametersSectionAndColumns) {
  test::TempDir dir;
  test::write_file(dir.file("doe.csv"),
                   "Simulation run,<i>angle</i>,seat\n1,10,<b>A</b>\n2,12.5,B\n3,11,A\n");
  EvaluationRequest r = request();
  r.design_file = dir.file("doe.csv");
  const Evaluation e = evaluate(r);
  const DesignStudy design = study_design(e);
  ReportContent c;
  c.indicators.push_back(
      {&e, {{ReportFigure::Design, "<svg viewBox=\"0 0 1 1\"></svg>"}}, nullptr, &design});
  c.inputs = gather_input_facts(e.request, false);
  const std::string html = html_report(c);
  const std::size_t section = html.find("<section id=\"parameters\">");
  ASSERT_NE(section, std::string::npos);
  EXPECT_LT(html.find("<section id=\"results\">"), section);
  for (const char* id : {"parameters-left", "parameters-right"})
    EXPECT_NE(html.find(std::string("id=\"") + id + "\"", section), std::string::npos) << id;
  EXPECT_NE(html.find("Not fitted (not numbers): seat.", section), std::string::npos);
  // Run 3 of the demo stops by error: left out.
  EXPECT_NE(html.find("2 runs are too few for a surface", section), std::string::npos);
  EXPECT_NE(html.find("aria-label=\"Design parameters\"", section), std::string::npos);
  // The parameter and the text columns after the result columns, as text.
  const std::string head =
      html.substr(html.find("<thead>"), html.find("</thead>") - html.find("<thead>"));
  EXPECT_NE(head.find("&lt;i&gt;angle&lt;/i&gt;</th><th>seat</th>"), std::string::npos) << head;
  EXPECT_NE(html.find("&lt;b&gt;A&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(html.find("<b>A</b>"), std::string::npos);
  EXPECT_EQ(html.find("<i>angle</i>"), std::string::npos);
  const std::string open = "<script type=\"application/json\" id=\"result-data\">";
  const std::size_t at = html.find(open) + open.size();
  const auto data = nlohmann::json::parse(html.substr(at, html.find("</script>", at) - at));
  EXPECT_EQ(data["rows"][1]["<i>angle</i>"], 10);  // run 1, second in the evaluation's order
  EXPECT_EQ(data["rows"][1]["seat"], "<b>A</b>");
  EXPECT_NE(html.find("<th>Parameter table</th><td>" + dir.file("doe.csv")), std::string::npos);
}

// A comparison report of files whose texts are hostile (an indicator name,
// labels, a path): every text shown as text, the embedded JSON whole.
TEST(ComparisonReport, HostileTextsStayText) {
  const std::string hostile = "</script><script>alert(1)</script><!--\u2028";
  const auto row = [](std::int64_t run, const std::string& label, double left) {
    ResultRow r;
    r.run = run;
    r.left_observed = label;
    r.left_min = left;
    r.right_min = 1;
    r.left_prediction = left < 0 ? Prediction::Yes : Prediction::No;
    r.right_prediction = Prediction::No;
    return r;
  };
  ResultFile b, v;
  b.file = "/tmp/<b>base</b>.json";
  v.file = "v&.html";
  v.kind = b.kind = ResultSource::ResultJson;
  b.indicator = v.indicator = hostile;
  b.command = "submarining-cli evaluate --labels '" + hostile + "'";
  b.written = "Written <i>then</i>";
  b.rows = {row(1, "Yes", -1), row(2, hostile, 2), row(3, "No", 1)};
  v.rows = {row(1, "Yes", 1), row(2, "No", 2), row(4, "No", 0)};
  const Comparison c = compare_results(b, v);
  ComparisonReportContent content;
  content.comparison = &c;
  content.figure_svg =
      "<?xml version=\"1.0\"?><svg width=\"10mm\" height=\"5mm\" viewBox=\"0 0 10 "
      "5\"><title>t</title></svg>";
  content.command = "submarining-cli compare " + hostile;
  content.written_at = "2026-12-16T10:00:00+01:00";
  const std::string html = comparison_report(content);
  for (const char* id : {"summary", "warnings", "runs", "only", "figures", "inputs"})
    EXPECT_NE(html.find(std::string("<section id=\"") + id + "\">"), std::string::npos) << id;
  EXPECT_NE(html.find("content=\"" + content_security_policy() + "\""), std::string::npos);
  // The data and the page's own script; no other came in.
  std::size_t scripts = 0;
  for (std::size_t at = html.find("<script"); at != std::string::npos;
       at = html.find("<script", at + 1))
    ++scripts;
  EXPECT_EQ(scripts, 2u);
  EXPECT_EQ(html.find("<b>base</b>"), std::string::npos);
  EXPECT_EQ(html.find("<i>then</i>"), std::string::npos);
  EXPECT_EQ(html.find("<!--"), std::string::npos);
  EXPECT_NE(html.find("&lt;/script&gt;&lt;script&gt;alert(1)"), std::string::npos);
  // Run 1 flipped yes to no: marked; run 4 only in the variant.
  EXPECT_NE(html.find("<tr data-run=\"1\" class=\"miss\"><td class=\"num\">1</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<p>Only in the variant: 4.</p>"), std::string::npos);
  const std::string open = "<script type=\"application/json\" id=\"comparison-data\">";
  const std::size_t at = html.find(open) + open.size();
  const std::string embedded = html.substr(at, html.find("</script>", at) - at);
  EXPECT_EQ(nlohmann::json::parse(embedded), nlohmann::json::parse(comparison_json(c)));
  EXPECT_EQ(nlohmann::json::parse(embedded)["baseline"]["indicator"], hostile);
}

TEST(ScriptSafeJson, TheSameJsonWithNothingAScriptElementReads) {
  const nlohmann::json value = {{"label", "<!--<script></script>& a\u2028b\u2029c é"}, {"n", 1.5}};
  const std::string safe = script_safe_json(value.dump());
  EXPECT_EQ(nlohmann::json::parse(safe), value);
  EXPECT_EQ(
      safe,
      R"({"label":"\u003c!--\u003cscript\u003e\u003c/script\u003e\u0026 a\u2028b\u2029c é","n":1.5})");
}

TEST_F(Report, InputFactsListEveryFileWithItsDigest) {
  const EvaluationRequest r = request();
  const InputFacts plain = gather_input_facts(r, false);
  int seen = 0;
  const InputFacts hashed = gather_input_facts(r, true, 3, [&](int, int) { ++seen; });
  ASSERT_EQ(hashed.run_inputs.size(), 3u);
  EXPECT_EQ(hashed.runs, (std::vector<std::int64_t>{3, 1, 2}));
  EXPECT_EQ(hashed.run_inputs[0].run, 3);
  std::size_t files = 0;
  for (std::size_t i = 0; i < hashed.run_inputs.size(); ++i) {
    const RunInputs& run = hashed.run_inputs[i];
    ASSERT_FALSE(run.binout.empty());
    for (std::size_t k = 0; k < run.binout.size(); ++k) {
      const FileFacts& f = run.binout[k];
      EXPECT_EQ(f.size, fs::file_size(f.path));
      EXPECT_EQ(f.sha256, sha256_of_file(f.path));
      EXPECT_TRUE(std::regex_match(f.modified, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
      EXPECT_TRUE(plain.run_inputs[i].binout[k].sha256.empty());
      ++files;
    }
  }
  EXPECT_EQ(seen, static_cast<int>(files));
  ASSERT_EQ(plain.keyword_files.size(), 1u);  // always with its digest
  EXPECT_EQ(plain.keyword_files[0].sha256, sha256_of_file(dir_->file("demo/model.key")));
}

// A thread the system refuses while the binout files are hashed is an error
// with the system's reason, not an abort with the other threads running.
TEST_F(Report, ARefusedHashingThreadIsAnError) {
  // The child runs as an ordinary user: it must read the batch.
  for (const auto& e : fs::recursive_directory_iterator(dir_->path()))
    fs::permissions(e.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
  fs::permissions(dir_->path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  // No thread at all: a started worker could hash every file before the
  // next is asked for, and end, and so leave room for it.
  const std::string outcome = test::with_more_threads_refused_after(
      0, [] { (void)gather_input_facts(request(), true, 4); });
  EXPECT_EQ(outcome, "cannot start a thread: Resource temporarily unavailable");
}

TEST(CommandLine, WordsQuotedForTheShell) {
  EXPECT_EQ(shell_command({"a", "b c", "it's", "", "x=1,2", "$HOME"}),
            "a 'b c' 'it'\\''s' '' x=1,2 '$HOME'");
  EvaluationRequest r;
  r.kind = IndicatorKind::VezidLocal;
  r.settings.one_sim_run = false;
  r.settings.multi_sim_direc = "/runs";
  r.settings.multi_sim_indices = std::vector<std::int64_t>{5, 2};
  r.settings.has_same_keyfile = false;
  r.settings.diff_keyfile_common_name = "model";
  r.settings.max_time = 0.15;
  r.settings.has_critical_area = true;
  r.settings.neg_threshold = -2.5;
  r.settings.pos_threshold = 4;
  r.settings.true_data = LabelTable::typed({5, 2}, {{"1", ""}, {"", ""}});
  r.pretensioning_time = PretensioningMap{{2, 0.01}, {5, 0.02}};
  r.settings.save_direc = "out dir";
  r.names = {"s.png", "c.png", "w.xlsx"};
  EXPECT_EQ(shell_command(equivalent_command(r)),
            "submarining-cli evaluate --indicator vezid-local --parent-dir /runs --runs 5,2 "
            "--keep-order --key-name model --max-time 0.15 --label 5=Yes, --neg-threshold -2.5 "
            "--pos-threshold 4 --pretensioning-time 2=0.01 --pretensioning-time 5=0.02 --out "
            "'out dir' --superplot-name s.png --scatterplot-name c.png --workbook-name w.xlsx");
}

}  // namespace
}  // namespace sm
