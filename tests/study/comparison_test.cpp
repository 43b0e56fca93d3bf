// Two evaluations compared: results read back from the JSON and from a
// report, the per-run changes and the summaries against a count made here,
// runs on one side only, labels that differ, and the files refused.
#include "study/comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/errors.h"
#include "results/result_file.h"
#include "results/result_json.h"
#include "stats/mcnemar.h"
#include "study/comparison_csv.h"
#include "study/comparison_json.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

using test::TempDir;
using Json = nlohmann::json;

// Builds a row as an evaluation would hold it: a side is predicted Yes only for a distance
// strictly below zero, so 0 gives No. The labels are taken by value and moved in, which lets the
// shared constants below be passed again and again.
ResultRow row(std::int64_t run, Cell left_label, Cell right_label, double left, double right) {
  ResultRow r;
  r.run = run;
  r.left_observed = std::move(left_label);
  r.right_observed = std::move(right_label);
  r.left_min = left;
  r.right_min = right;
  r.left_prediction = left < 0 ? Prediction::Yes : Prediction::No;
  r.right_prediction = right < 0 ? Prediction::Yes : Prediction::No;
  // The classes come last because they need the stored label and the prediction; the label
  // parameters have already been moved from here.
  r.left_class = classify(r.left_observed, r.left_prediction);
  r.right_class = classify(r.right_observed, r.right_prediction);
  return r;
}

// Uses the program's own writer, so the tests below that read this text back check writer and
// reader against each other.
std::string json_of(const std::string& indicator, const std::vector<ResultRow>& rows) {
  std::ostringstream out;
  write_result_json(out, indicator, rows);
  return out.str();
}

const Cell kYes = std::string("Yes"), kNo = std::string("No");

// A baseline and a variant of 40 runs, labels on both sides, read back from
// the JSON the program writes: every figure against one counted here.
TEST(Comparison, ChangesAndSummariesAgainstACountMadeHere) {
  // The left distances climb from -15 to 14.28, with exactly 0 at i = 20, the boundary that counts
  // as No. A label is Yes where i is a multiple of 3, and every fourth run has no label on the
  // right. The variant moves the left side by up to 5 either way and the right side by 0.2.
  std::vector<ResultRow> base, variant;
  for (int i = 0; i < 40; ++i) {
    const double d = 0.75 * (i - 20) + 0.01 * ((i * 7) % 5);
    const Cell label = (i * 11) % 3 == 0 ? kYes : kNo;
    base.push_back(row(i + 1, label, i % 4 == 0 ? Cell{} : label, d, -d));
    variant.push_back(
        row(i + 1, label, i % 4 == 0 ? Cell{} : label, d + 5 * std::sin(i), -d + 0.2));
  }
  TempDir dir;
  test::write_file(dir.file("b.json"), json_of("Nearest Node Global", base));
  test::write_file(dir.file("v.json"), json_of("Nearest Node Global", variant));
  // No indicator is named here, which is enough for a file holding a single result.
  const ResultFile b = read_result_file(dir.file("b.json"));
  const ResultFile v = read_result_file(dir.file("v.json"));
  EXPECT_EQ(std::string(to_text(b.kind)), "result JSON");
  ASSERT_EQ(b.rows.size(), 40u);
  // Compared without a tolerance: the JSON must carry enough digits to give back the same double,
  // and the exact checks on the deltas below rest on that.
  EXPECT_EQ(b.rows[7].left_min, base[7].left_min);  // to the bit
  const Comparison c = compare_results(b, v);
  ASSERT_EQ(c.runs.size(), 40u);
  EXPECT_TRUE(c.only_in_baseline.empty());
  EXPECT_TRUE(c.warnings.empty());

  // The recount works from the rows built above, not from the files read back, so an error in
  // reading cannot cancel itself out. Both sides go through the same checks, and the trace tells
  // which one failed.
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "left" : "right");
    int to_yes = 0, to_no = 0, labelled = 0, b_only = 0, c_only = 0, tp[2] = {}, fp[2] = {},
        fn[2] = {};
    double sum = 0, largest = -1;
    std::int64_t largest_run = 0;
    for (std::size_t i = 0; i < 40; ++i) {
      const double x = left ? base[i].left_min : base[i].right_min;
      const double y = left ? variant[i].left_min : variant[i].right_min;
      const SideChange& s = left ? c.runs[i].left : c.runs[i].right;
      EXPECT_EQ(s.delta, y - x);
      EXPECT_EQ(s.flipped, (x < 0) != (y < 0));
      // Zero belongs to the No side in both counts: a move from 0 to -1 is a flip to Yes, and one
      // from -1 to 0 a flip to No.
      to_yes += x >= 0 && y < 0;
      to_no += x < 0 && y >= 0;
      sum += y - x;
      // Starting from -1, the first run registers even with no change, and the strict comparison
      // keeps the earliest run on a tie. That matters on the right, where the changes are all 0.2
      // up to rounding and the last bits decide which run is named.
      if (std::abs(y - x) > largest) {
        largest = std::abs(y - x);
        largest_run = static_cast<std::int64_t>(i + 1);
      }
      const Cell& label = left ? base[i].left_observed : base[i].right_observed;
      // A run without a label still counts in the deltas and flips above, but has an empty class
      // and takes no part in the figures below.
      if (is_missing(label)) {
        EXPECT_EQ(std::string(to_text(s.class_baseline)), "");
        continue;
      }
      ++labelled;
      const bool yes = label == kYes;
      // Here "right" means correct, not the right-hand side: a distance of -2 under Yes is
      // correct, and so is 3 under No. Only runs where one file is correct and the other is not
      // enter McNemar's counts.
      const bool right_x = (x < 0) == yes, right_y = (y < 0) == yes;
      b_only += right_x && !right_y;
      c_only += !right_x && right_y;
      // Index 0 is the baseline and 1 the variant. True negatives are not counted, since neither
      // precision nor recall uses them.
      for (const int k : {0, 1}) {
        const bool predicted = (k == 0 ? x : y) < 0;
        tp[k] += predicted && yes;
        fp[k] += predicted && !yes;
        fn[k] += !predicted && yes;
      }
    }
    // All 40 runs count on either side, while the labelled ones are 40 on the left and 30 on the
    // right.
    const SideSummary& s = left ? c.left : c.right;
    EXPECT_EQ(s.runs, 40);
    EXPECT_EQ(s.flips_no_to_yes, to_yes);
    EXPECT_EQ(s.flips_yes_to_no, to_no);
    // The mean has a tolerance because its rounding depends on how the sum is formed; the largest
    // change is a single run's value and must match exactly.
    EXPECT_NEAR(*s.mean_delta, sum / 40, 1e-12);
    EXPECT_EQ(*s.max_abs_delta, largest);
    EXPECT_EQ(*s.max_abs_delta_run, largest_run);
    EXPECT_EQ(s.labelled, labelled);
    EXPECT_EQ(s.mcnemar_b, b_only);
    EXPECT_EQ(s.mcnemar_c, c_only);
    // This calls the library's own function, so it checks which counts are handed over, not the
    // p-value's formula.
    EXPECT_DOUBLE_EQ(s.mcnemar_p, stats::mcnemar_exact_p(b_only, c_only));
    EXPECT_DOUBLE_EQ(*s.precision_baseline, double(tp[0]) / (tp[0] + fp[0]));
    EXPECT_DOUBLE_EQ(*s.recall_variant, double(tp[1]) / (tp[1] + fn[1]));
  }
  // Only the left side can be asked for this. On the right, the negative distance nearest to zero
  // is -0.77, at i = 21, so adding 0.2 turns no prediction there.
  EXPECT_GT(c.left.flips_no_to_yes + c.left.flips_yes_to_no, 0);  // the case is not trivial
  EXPECT_GT(c.left.mcnemar_b + c.left.mcnemar_c, 0);

  // The JSON as the shape, numbers to the bit.
  const Json j = Json::parse(comparison_json(c));
  EXPECT_EQ(j["baseline"]["indicator"], "Nearest Node Global");
  EXPECT_EQ(j["baseline"]["file"], dir.file("b.json"));
  EXPECT_EQ(j["runs"][3]["run"], 4);
  EXPECT_EQ(j["runs"][3]["left"]["delta"].get<double>(), c.runs[3].left.delta);
  for (const char* key : {"baseline", "variant", "delta", "prediction_baseline",
                          "prediction_variant", "flipped", "class_baseline", "class_variant"})
    EXPECT_TRUE(j["runs"][0]["right"].contains(key)) << key;
  // A key with a null value passes this check too: it fixes the shape, not the values.
  for (const char* key :
       {"runs", "flips_no_to_yes", "flips_yes_to_no", "mean_delta", "max_abs_delta",
        "max_abs_delta_run", "mcnemar_b", "mcnemar_c", "mcnemar_p"})
    EXPECT_TRUE(j["sides"]["left"].contains(key)) << key;
  EXPECT_EQ(j["only_in_baseline"], Json::array());
}

// Runs on one side only are listed; repeats, and labels that differ or are
// on one side only, are warned of; the baseline's label counts.
TEST(Comparison, OneSidedRunsAndLabelsThatDiffer) {
  // The results are filled in by hand, without a file, so labels and order can be chosen freely.
  // The file names matter only for the warnings and the refusal.
  ResultFile b, v;
  b.file = "base.json";
  v.file = "variant.json";
  b.indicator = v.indicator = "Vezid Local";
  b.rows = {row(1, kYes, kNo, -2, 3), row(2, kNo, kNo, 1, 1), row(3, kYes, kYes, -1, -1),
            row(5, Cell{}, kNo, 4, 4)};
  // The variant's rows are in another order, so matching by position instead of by run number
  // would pair the wrong runs.
  v.rows = {row(4, kYes, kYes, 0, 0), row(3, kYes, std::string("<b>No</b>"), 2, -1),
            row(1, kNo, kNo, -3, 2), row(5, kYes, kNo, 5, 5), row(2, kNo, kNo, -1, 2)};
  const Comparison c = compare_results(b, v);
  ASSERT_EQ(c.runs.size(), 4u);
  // With run 4 absent from the baseline, the indices below stand for runs 1, 2, 3 and 5: runs[2]
  // is run 3 and runs[3] is run 5.
  EXPECT_EQ(c.runs[0].run, 1);  // in the baseline's order
  EXPECT_EQ(c.only_in_variant, (std::vector<std::int64_t>{4}));
  EXPECT_TRUE(c.only_in_baseline.empty());
  // The whole list is compared, so the order of the warnings is fixed as well as their words. The
  // label with markup in it must appear unchanged.
  EXPECT_EQ(c.warnings,
            (std::vector<std::string>{
                "run 1: the left labels differ, \"Yes\" in base.json and \"No\" in variant.json; "
                "the baseline's counts",
                "run 3: the right labels differ, \"Yes\" in base.json and \"<b>No</b>\" in "
                "variant.json; the baseline's counts",
                "run 5 is labelled on the left side in one file only: it is left out of "
                "McNemar's test"}));
  // Run 1 left: the baseline's "Yes" counts for both; the variant stays TP.
  EXPECT_EQ(std::string(to_text(c.runs[0].left.class_baseline)), "TP");
  // Under the variant's own label, No, its distance of -3 would be a false positive instead.
  EXPECT_EQ(std::string(to_text(c.runs[0].left.class_variant)), "TP");
  // Run 3 left: yes -> no under "Yes": the baseline right, the variant wrong.
  EXPECT_EQ(std::string(to_text(c.runs[2].left.class_variant)), "FN");
  EXPECT_EQ(c.left.flips_yes_to_no, 1);
  EXPECT_EQ(c.left.flips_no_to_yes, 1);  // run 2
  EXPECT_EQ(c.left.labelled, 3);         // run 5 is labelled in the variant only
  // Run 2 goes from 1 to -1 under No, and run 3 from -1 to 2 under Yes; the baseline is correct
  // both times. Run 1 is correct in both files and so counts in neither b nor c.
  EXPECT_EQ(c.left.mcnemar_b, 2);        // runs 2 and 3
  EXPECT_EQ(c.left.mcnemar_c, 0);
  // Run 5's classes come from the variant's label, where the baseline has none.
  EXPECT_EQ(std::string(to_text(c.runs[3].left.class_baseline)), "FN");
  // Its distances 4 and 5 both predict No under the variant's Yes. The classes are shown although
  // the run stays out of the labelled count.
  EXPECT_EQ(std::string(to_text(c.runs[3].left.class_variant)), "FN");
  // CSV: a line per run in both, then the runs on one side with their side named.
  const std::string csv = comparison_csv(c);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "Simulation number,In,Left baseline,Left variant,Left delta,Left prediction baseline,"
            "Left prediction variant,Left flipped,Left class baseline,Left class variant,Right "
            "baseline,Right variant,Right delta,Right prediction baseline,Right prediction "
            "variant,Right flipped,Right class baseline,Right class variant");
  // The search begins and ends with a line break, so it matches a whole line and not the tail of a
  // longer run number.
  EXPECT_NE(csv.find("\n1,both,-2,-3,-1,yes,yes,no,TP,TP,3,2,-1,no,no,no,TN,TN\n"),
            std::string::npos)
      << csv;
  // The variant's distances of 0 for run 4 are not written: a run on one side only leaves the
  // cells after its side empty.
  EXPECT_NE(csv.find("\n4,variant,,,,,,,,,,,,,,,,\n"), std::string::npos) << csv;

  // A copy that differs in nothing but the indicator, so that alone must cause the refusal.
  ResultFile other = v;
  other.indicator = "Vezid Global";
  try {
    compare_results(b, other);
    ADD_FAILURE() << "no error";
  } catch (const ValueError& e) {
    EXPECT_EQ(std::string(e.what()),
              "base.json holds results of the indicator \"Vezid Local\" and variant.json of "
              "\"Vezid Global\": a comparison needs two evaluations of one indicator.");
  }
  // Nothing in both: counts of zero, and no mean to give.
  const Comparison none = compare_results(
      b, ResultFile{"e.json", ResultSource::ResultJson, "Vezid Local", {}, {}, "", ""});
  // The indicator is the same as the baseline's, so the comparison goes through with no run in
  // common. The mean is then absent, and null in the JSON, while the p-value is 1 as for no
  // discordant runs.
  EXPECT_EQ(none.left.runs, 0);
  EXPECT_FALSE(none.left.mean_delta);
  EXPECT_EQ(none.left.mcnemar_p, 1.0);
  EXPECT_TRUE(Json::parse(comparison_json(none))["sides"]["left"]["mean_delta"].is_null());
}

// A report's embedded result, its provenance, the array of --indicator all,
// repeats, and every file that is no result: refused with the file named.
TEST(ResultFile, ReportsArraysAndRefusals) {
  // The first two rows repeat run 2, and the last label would open an HTML comment if it were
  // embedded as it stands.
  const std::vector<ResultRow> rows = {row(2, kYes, kNo, -1.5, 2), row(2, kYes, kNo, -1.5, 2),
                                       row(1, std::string("<!--"), Cell{}, 3, 4)};
  const std::string json = json_of("Nearest Node Local", rows);
  // As a report embeds it: nothing in it can end the element.
  std::string safe;
  for (const char ch : json) safe += ch == '<' ? std::string("\\u003c") : std::string(1, ch);
  const std::string report =
      "<!DOCTYPE html>\n<html><body><p>Written 2026-12-15T10:00:00+01:00 by submarining 0.1.0 "
      "(commit abc). 3 runs.</p>\n<pre id=\"command\">submarining-cli evaluate --key "
      "&#39;a b&#39; &amp;&lt;</pre>\n<script type=\"application/json\" id=\"result-data\">" +
      safe + "</script>\n<script>x</script></body></html>\n";
  const ResultFile r = parse_result_file("r.html", report);
  EXPECT_EQ(std::string(to_text(r.kind)), "report");
  EXPECT_EQ(r.indicator, "Nearest Node Local");
  // Three rows become two because the repeat of run 2 is dropped, which puts run 1 at index 1.
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[1].left_observed, Cell(std::string("<!--")));
  // The command comes back with its HTML entities decoded to the quotes, ampersand and bracket
  // they stand for.
  EXPECT_EQ(r.command, "submarining-cli evaluate --key 'a b' &<");
  EXPECT_EQ(r.written,
            "Written 2026-12-15T10:00:00+01:00 by submarining 0.1.0 (commit abc). 3 runs.");
  EXPECT_EQ(r.warnings, (std::vector<std::string>{"run 2 has 2 rows in r.html: the first counts"}));

  const std::string all = "[" + json_of("Nearest Node Global", rows) + "," + json + "]";
  EXPECT_EQ(parse_result_file("a.json", all, "Nearest Node Local").indicator, "Nearest Node Local");
  // Gives the text of the refusal, or "no error" if the bytes are accepted. An exception of
  // another type is not caught and fails the test.
  const auto message = [](const std::string& bytes, std::optional<std::string> indicator = {}) {
    try {
      parse_result_file("f", bytes, indicator);
    } catch (const ValueError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message(all),
            "f holds the results of 2 indicators (\"Nearest Node Global\", \"Nearest Node "
            "Local\"): choose one with --indicator.");
  EXPECT_EQ(message(all, "Vezid Local"),
            "f holds no result of the indicator \"Vezid Local\"; it holds \"Nearest Node "
            "Global\", \"Nearest Node Local\".");
  // A named indicator is checked even when the file holds just one result and there is nothing to
  // choose.
  EXPECT_EQ(message(json, "Vezid Local"),
            "f holds results of the indicator \"Nearest Node Local\", not \"Vezid Local\".");
  const std::string prefix =
      "f is no result of submarining-cli evaluate (--format json) and no report (--report): ";
  struct Case {
    std::string bytes, why;
  };
  // Each reason is only the beginning of the expected message. The string with a NUL in it is
  // given its length of 8, since it would otherwise end before that byte; its number, 2e444, is
  // beyond the range of a double.
  const Case cases[] = {
      {"", "it is empty."},
      {"PK\x03\x04", "it is neither JSON nor HTML."},
      {"<html><body>hello</body></html>", "it is HTML without the result data of a report."},
      {"{\"indicator\": \"A\", \"rows\": [", "its JSON does not read"},
      {std::string("[2e444'\0", 8), "its JSON does not read"},  // found by fuzzing
      {"{\"rows\": []}", "it names no \"indicator\"."},
      {"{\"indicator\": \"A\"}", "it has no \"rows\"."},
      {"{\"indicator\": \"A\", \"rows\": [1]}", "its row 1 is no object."},
      {"[{\"indicator\": \"A\", \"rows\": []}, 3]", "its JSON is no result object."},
  };
  for (const Case& c : cases) {
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the prefix and the reason.
    EXPECT_EQ(message(c.bytes).rfind(prefix + c.why, 0), 0u) << message(c.bytes);
  }
  // A row without its columns, or with a wrong kind of value in one.
  Json good = Json::parse(json);
  const std::pair<const char*, Json> damaged[] = {
      {"Simulation number", 2.5},
      {"Minimal left x distance", "near"},
      {"Change in sign of X distance on right side", "maybe"},
      {"Submarining occurence observed on left side", Json::array()},
      {"Left classification correct?", 3},
  };
  // Run numbers are those a run list can name: no wrap of 2^64 - 1 to -1.
  const std::pair<Json, std::string> runs[] = {
      {Json(18446744073709551615ull),
       "\"Simulation number\" 18446744073709551615 is beyond the run numbers this program "
       "represents."},
      {Json(-3), "\"Simulation number\" -3 is negative, and no run number."},
      {Json(-3.0), "\"Simulation number\" is no whole number."},
  };
  // The -3.0 is written with its decimal point and so read back as a floating-point number: it is
  // refused for its kind before its sign is considered. The messages count rows from 1, so index 1
  // is row 2.
  for (const auto& [run, why] : runs) {
    Json bad = good;
    bad["rows"][1]["Simulation number"] = run;
    EXPECT_EQ(message(bad.dump()), prefix + "in its row 2, " + why);
  }
  // Texts from the file are shown as texts: a NUL does not cut the message.
  Json nul = good;
  // The length of 7 keeps the NUL inside the name; the message must show it as a backslash and a
  // zero.
  nul["indicator"] = std::string("Near\0st", 7);
  EXPECT_EQ(message(nul.dump(), "Vezid Local"),
            "f holds results of the indicator \"Near\\0st\", not \"Vezid Local\".");
  EXPECT_EQ(message("{\"indicator\": \"A\", \"rows\": ["),
            prefix + "its JSON does not read: it ends before it is complete.");
  // The stray brace has 28 characters before it, so the offset counts from 0.
  EXPECT_EQ(message("{\"indicator\": \"A\", \"rows\": [}"),
            prefix + "its JSON does not read: a syntax error at offset 28.");
  // Each column is tried twice, first with a wrong kind of value and then removed. Row 2 repeats
  // run 2, so these cases also show that a repeated row is checked and not skipped unread.
  for (const auto& [column, value] : damaged) {
    Json bad = good;
    bad["rows"][1][column] = value;
    EXPECT_NE(message(bad.dump()).find("in its row 2, \"" + std::string(column) + "\""),
              std::string::npos)
        << message(bad.dump());
    bad["rows"][1].erase(column);
    EXPECT_NE(message(bad.dump()).find("in its row 2, it has no \"" + std::string(column) + "\""),
              std::string::npos)
        << message(bad.dump());
  }
  TempDir dir;
  EXPECT_THROW(read_result_file(dir.file("missing.json")), FileNotFoundError);
  // Blanks and a byte order mark are not an empty file, so the message is the one for unknown
  // content.
  EXPECT_EQ(message("  \xEF\xBB\xBF"), prefix + "it is neither JSON nor HTML.");
  // A folder exists, so it is refused with a ValueError and not as a file that was not found.
  std::filesystem::create_directory(dir.file("folder"));
  EXPECT_THROW(read_result_file(dir.file("folder")), ValueError);
}

}  // namespace
}  // namespace sm
