// The result rows as files: every column through CSV, JSON and back, the
// workbook's exact numbers, precision and recall, and warnings told in few lines.
#include <gtest/gtest.h>
#include <zip.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "formats/csv_reader.h"
#include "formats/xlsx_reader.h"
#include "results/detail_workbook.h"
#include "results/evaluation_warnings.h"
#include "results/result_columns.h"
#include "results/result_csv.h"
#include "results/result_file.h"
#include "results/result_json.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Rows whose every column holds a value of its own, texts that need quoting among them.
std::vector<ResultRow> rows_of_every_kind() {
  ResultRow a;
  a.run = 9223372036854775807;  // the largest run number, beyond a double
  a.left_observed = std::string("Yes");
  a.right_observed = 0.5;  // a number as a label
  a.left_prediction = Prediction::Yes;
  a.left_band = BandClass::Critical;
  a.right_band = BandClass::No;
  a.left_class = Score::TP;
  a.right_class = Score::FN;
  a.left_min = -1.0 / 3.0;
  a.right_min = 1e-300;
  ResultRow b;
  b.run = 2;
  b.left_observed = std::string("a, \"quoted\" label");
  b.right_prediction = Prediction::Yes;
  b.right_band = BandClass::Yes;
  b.left_class = Score::FP;
  b.left_min = 0.1 + 0.2;
  b.right_min = -7;
  b.health.verdict = Verdict::Suspect;
  b.health.reasons = {"the history ends at time 1, before the max time 2", "a \"quoted\" reason"};
  return {a, b};
}

bool same(const ResultRow& a, const ResultRow& b) {
  for (const ResultColumnInfo& c : result_columns()) {
    const ResultValue x = result_value(a, c.id), y = result_value(b, c.id);
    if (x.run != y.run || std::string(x.word) != y.word || x.distance != y.distance) return false;
    if ((x.label == nullptr) != (y.label == nullptr)) return false;
    if (x.label != nullptr && *x.label != *y.label) return false;
  }
  return a.health.reasons == b.health.reasons;
}

TEST(ResultColumns, TheTableIsInTheOrderOfItsEnumeration) {
  ASSERT_EQ(result_columns().size(), 12u);
  for (std::size_t k = 0; k < result_columns().size(); ++k) {
    EXPECT_EQ(static_cast<std::size_t>(result_columns()[k].id), k);
    EXPECT_EQ(&result_column(result_columns()[k].id), &result_columns()[k]);
  }
  EXPECT_EQ(std::string(result_column(ResultColumn::RightClass).header),
            "Right classfication correct?");  // as specified
  EXPECT_EQ(std::string(result_column(ResultColumn::Health).key()), "health");
  EXPECT_EQ(std::string(result_column(ResultColumn::Health).header), "Health");
}

// Every column's value written as JSON and read back as a result file is
// the same value, to the last bit; the CSV has the same headers in the same
// order with the summary's after them.
TEST(ResultColumns, EveryColumnThroughJsonAndCsvAndBack) {
  const std::vector<ResultRow> rows = rows_of_every_kind();
  std::ostringstream json;
  write_result_json(json, "Nearest Node Global", rows);
  const ResultFile back = parse_result_file("r.json", json.str());
  ASSERT_EQ(back.rows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(same(back.rows[i], rows[i])) << i;
  const nlohmann::json j = nlohmann::json::parse(json.str());
  std::vector<std::string> keys;
  for (auto it = j["rows"][0].begin(); it != j["rows"][0].end(); ++it) keys.push_back(it.key());
  // The health comes with its reasons and figures, as `health --format json` gives them.
  std::vector<std::string> headers = {"reasons", "figures"};
  for (const ResultColumnInfo& c : result_columns()) headers.emplace_back(c.key());
  std::sort(headers.begin(), headers.end());  // the library orders keys by name
  EXPECT_EQ(keys, headers);
  EXPECT_TRUE(j["rows"][1]["Change in sign of X distance on left side critical"].is_null());

  TempDir dir;
  test::write_file(dir.file("r.csv"), result_table_csv(rows));
  const Table csv = read_csv(dir.file("r.csv"));
  for (std::size_t k = 0; k < result_columns().size(); ++k)
    EXPECT_EQ(csv.columns[k], result_columns()[k].header);
  EXPECT_EQ(csv.columns[result_columns().size()], "Left Precision");
  EXPECT_EQ(csv.rows[1][1], Cell(std::string("a, \"quoted\" label")));
  EXPECT_EQ(csv.rows[0][5], Cell(std::string("critical")));
  EXPECT_EQ(*number_of(csv.rows[1][9]), 0.1 + 0.2);
  EXPECT_EQ(csv.rows.back()[0], Cell(std::string("Summary")));
}

TEST(ResultCsv, FieldsAreQuotedOnlyWhenNeeded) {
  EXPECT_EQ(csv_field("Yes"), "Yes");
  EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
  EXPECT_EQ(csv_field("say \"x\"\n"), "\"say \"\"x\"\"\n\"");
  EXPECT_EQ(real_text(0.1), "0.1");
  EXPECT_EQ(std::stod(real_text(1.0 / 3.0)), 1.0 / 3.0);
}

// More than three runs with a warning of one group are one line; three are
// told one by one, in their order among the others.
TEST(Warnings, ManyRunsOfOneKindAreOneLine) {
  const auto ends = [](std::int64_t run) {
    return RunWarning{"run " + std::to_string(run) + " ends early", "end early",
                      std::to_string(run) + " (at 2)"};
  };
  const RunWarning gap{"run 9: a gap", "have a gap", "9"};
  EXPECT_EQ(warning_lines({ends(1), gap, ends(2), ends(3)}),
            (std::vector<std::string>{"run 1 ends early", "run 9: a gap", "run 2 ends early",
                                      "run 3 ends early"}));
  EXPECT_EQ(warning_lines({gap, ends(1), ends(2), ends(3), ends(4), ends(5)}),
            (std::vector<std::string>{
                "run 9: a gap", "5 runs end early: 1 (at 2), 2 (at 2), 3 (at 2), … (2 more)"}));
}

TEST(Scoring, PrecisionAndRecall) {
  constexpr Prediction yes = Prediction::Yes, no = Prediction::No;
  const auto row = [](const char* observed, Prediction predicted) {
    ResultRow r;
    r.left_observed = std::string(observed);
    r.left_prediction = predicted;
    return r;
  };
  // Only the exact labels "Yes" and "No" count.
  std::vector<ResultRow> rows = {row("Yes", yes), row("Yes", yes), row("Yes", yes), row("No", yes),
                                 row("Yes", no),  row("No", no),   row("yes", yes), row("", yes)};
  rows.emplace_back();  // missing label
  const auto [p, r] = calculate_precision_recall(rows, Side::Left);
  EXPECT_DOUBLE_EQ(p, 0.75);
  EXPECT_DOUBLE_EQ(r, 0.75);
  const auto [p0, r0] = calculate_precision_recall({row("No", no), row("", yes)}, Side::Left);
  EXPECT_EQ(p0, 0);
  EXPECT_EQ(r0, 0);
}

// Numbers that 16 significant digits do not carry read back to the same double.
TEST(Workbook, NumbersReadBackExactly) {
  TempDir out;
  ResultRow r;
  r.run = 9007199254740993;  // beyond 2^53: stored as the nearest double
  r.left_observed = 0.1 + 0.2;
  r.left_min = 0.1 + 0.2;
  r.right_min = -1.0 / 3.0 * 1e-7;
  r.left_prediction = Prediction::Yes;
  write_detail_workbook({r}, out.file("w.xlsx"));
  const Table t = read_xlsx(out.file("w.xlsx"));
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0][0], Cell(static_cast<double>(r.run)));
  EXPECT_EQ(t.rows[0][1], Cell(0.1 + 0.2));
  EXPECT_EQ(t.rows[0][7], Cell(0.1 + 0.2));
  EXPECT_EQ(t.rows[0][8], Cell(-1.0 / 3.0 * 1e-7));
  EXPECT_EQ(t.rows[0][3], Cell(std::string("yes")));
  EXPECT_EQ(t.rows[1][0], Cell(std::string("Summary")));
  EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);
}

// The workbook's numbers and attributes keep the point under a comma-decimal
// locale, and the locale of the rest of the program is left as it was.
TEST(Workbook, PointUnderACommaLocale) {
  const char* was = std::setlocale(LC_ALL, nullptr);
  const std::string saved = was != nullptr ? was : "C";
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locales-all is needed";
  TempDir out;
  ResultRow r;
  r.run = 1;
  r.left_min = 0.25;
  write_detail_workbook({r}, out.file("w.xlsx"));
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 0.5);
  EXPECT_STREQ(text, "0,5");
  std::setlocale(LC_ALL, saved.c_str());
  int error = 0;
  zip_t* z = zip_open(out.file("w.xlsx").c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(z, nullptr);
  zip_file_t* f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0);
  ASSERT_NE(f, nullptr);
  std::string xml(1 << 16, '\0');
  xml.resize(static_cast<std::size_t>(zip_fread(f, xml.data(), xml.size())));
  zip_fclose(f);
  zip_discard(z);
  EXPECT_NE(xml.find("<v>0.25</v>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("left=\"0.7\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find(",7\""), std::string::npos) << xml;
}

}  // namespace
}  // namespace sm
