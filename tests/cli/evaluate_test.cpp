// "submarining-cli evaluate" end to end on a small generated batch.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "demo_batch/demo_energies.h"
#include "formats/tabular_input.h"
#include "tests/cli/cli_run.h"

namespace sm {
namespace {

using test::Result;
using test::run;
using Evaluate = test::DemoBatchTest;

// Follows one evaluation through its outputs: the table on standard output, the workbook in the
// --out folder and the lines on standard error. The runs are given out of order and as a mix of a
// number and a range, "4, 1-2", and must come out as 1, 2, 4.
TEST_F(Evaluate, BatchWritesWorkbookAndPrintsTheTable) {
  test::TempDir out;
  const Result r = run("evaluate --parent-dir " + demo() + " --runs '4, 1-2' --key " +
                       demo("/model.key") + " --max-time 2 --labels " + demo("/labels.csv") +
                       " --out '" + out.file("o") + "' --jobs 2");
  // An ASSERT, since the rest takes the output apart and would mean nothing after a failed run;
  // err shows why it failed.
  ASSERT_EQ(r.status, 0) << r.err;
  // Short headers, a legend below, and a terminal's width.
  EXPECT_EQ(
      r.out.substr(0, r.out.find('\n')),
      "Run  Obs L  Obs R  Pred L  Pred R  Band L  Band R  Class L  Class R     Min L    Min R  "
      "Health");
  std::vector<std::string> lines;
  // Each pass takes the text up to the next newline and goes on behind it. The table ends in a
  // newline, so the last find hits the final character, at becomes the size and the loop ends.
  for (std::size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1)
    lines.push_back(r.out.substr(at, r.out.find('\n', at) - at));
  // The header, three runs and the legend.
  ASSERT_EQ(lines.size(), 5u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 120u) << line;
  // rfind with position 0 can match at the start alone, so this asks whether the line begins with
  // the text; the tests below use the same form.
  EXPECT_EQ(lines.back().rfind("Obs: observed, Pred: predicted", 0), 0u);
  // Ascending, duplicates kept as "Confirm" does.
  std::vector<std::string> first_column;
  // Leaves out the first line, the header, and the last, the legend: with 5 lines i goes from 1 to
  // 3.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::string run;
    // Extraction skips the padding in front of the run number.
    fields >> run;
    first_column.push_back(run);
  }
  EXPECT_EQ(first_column, (std::vector<std::string>{"1", "2", "4"}));
  const Table t = read_xlsx(out.file("o/Nearest_Node_Global_Detail_Output.xlsx"));
  // Compared as a whole, so standard error holds the two figure lines and nothing else: the
  // workbook is written without being announced.
  EXPECT_EQ(r.err, "saved " + out.file("o/Nearest_Node_Global_Superplot.png") + "\nsaved " +
                       out.file("o/Nearest_Node_Global_Scatterplot.png") + "\n");
  // Three runs and the summary row that closes the sheet.
  EXPECT_EQ(t.rows.size(), 4u);
  // No progress lines: standard error is no terminal here.
}

// A run given by its folder has the number 0, whatever the folder is called: 2_run is addressed as
// 0 by --pretensioning-time and --label, and its table row starts with 0. The options are the same
// for the four indicators, so each must also accept those it may have no need of.
TEST_F(Evaluate, EveryIndicatorRunsOneRunWithoutLabels) {
  for (const char* indicator : {"nn-global", "nn-local", "vezid-local", "vezid-global"}) {
    const Result r = run(std::string("evaluate --indicator ") + indicator + " --run-dir " +
                         demo("/2_run") + " --key " + demo("/model.key") +
                         " --max-time 1 --pretensioning-time 0=0.5 --z-select min" +
                         " --neg-threshold -1 --pos-threshold 1 --label 0=1,0");
    EXPECT_EQ(r.status, 0) << indicator << ": " << r.err;
    EXPECT_NE(r.out.find("\n  0  "), std::string::npos) << r.out;
  }
}

// Failures met while working give status 1 and a line that starts with the kind of error; a
// command line that makes no sense gives status 2.
TEST_F(Evaluate, FailuresByKindAndUsage) {
  const std::string common = " --key " + demo("/model.key") + " --max-time 1";
  // The batch has runs 1 to 4, so run 9 has no folder.
  const Result missing_run = run("evaluate --parent-dir " + demo() + " --runs 9" + common);
  EXPECT_EQ(missing_run.status, 1);
  EXPECT_EQ(missing_run.err.rfind("Analysis Error: No run folder for run 9", 0), 0u)
      << missing_run.err;
  // Has to be empty for the first command, which looks for binout files in it; the key file and
  // the blocking file are put there afterwards.
  test::TempDir empty;
  const Result no_binout = run("evaluate --run-dir '" + empty.path().string() + "'" + common);
  EXPECT_EQ(no_binout.status, 1);
  EXPECT_EQ(no_binout.err,
            "Analysis Error: No binout file found in " + empty.path().string() + ".\n");
  // A keyword file with its opening line but no node sets: it can be read, and the belt's nodes
  // are what is missing.
  test::write_file(empty.file("bad.key"), "*KEYWORD\n");
  const Result bad_key = run("evaluate --run-dir " + demo("/1_run") + " --key '" +
                             empty.file("bad.key") + "' --max-time 1");
  EXPECT_EQ(bad_key.err, "Value Error: Can not find lab belt node ids in the key file.\n");
  // A plain file at the path given to --out, so no folder can be made there.
  test::write_file(empty.file("taken"), "");
  const Result taken =
      run("evaluate --run-dir " + demo("/1_run") + common + " --out '" + empty.file("taken") + "'");
  EXPECT_EQ(taken.status, 1);
  EXPECT_EQ(taken.err.rfind("File Error: ", 0), 0u);
  // In turn: no run given, no --max-time, an empty entry in the run list, one threshold without
  // the other, a label for one side alone and an unknown indicator. The folder x is a mere
  // placeholder: status 2 rather than 1 shows that the command line is judged before the folder is
  // looked at.
  for (const std::string& usage :
       std::vector<std::string>{std::string("evaluate") + common, "evaluate --run-dir x --key k",
                                "evaluate --parent-dir x --runs 1,,2" + common,
                                "evaluate --run-dir x --neg-threshold 1" + common,
                                "evaluate --run-dir x --label 1" + common,
                                "evaluate --run-dir x --indicator y" + common}) {
    EXPECT_EQ(run(usage).status, 2) << usage;
  }
}

// A JSON scalar as the workbook has it: null as empty text.
Cell json_cell(const nlohmann::json& value) {
  // Has to come first: get<std::string> throws on null.
  if (value.is_null()) return Cell(std::string());
  // Covers integers as well as fractions, so a run number 3 becomes the double 3.0 and compares
  // equal to the workbook's cell.
  if (value.is_number()) return Cell(value.get<double>());
  return Cell(value.get<std::string>());
}

// --format csv and json give the workbook's rows, numbers to the bit, for every indicator.
TEST_F(Evaluate, CsvAndJsonOutputsEqualTheWorkbook) {
  // Three forms of one evaluation are compared for each indicator: the workbook serves as the
  // reference, the JSON and the CSV are read back and checked against it cell by cell. Each run
  // has a pretensioning time because the Vezid indicators need one.
  for (const char* indicator : {"nn-global", "nn-local", "vezid-local", "vezid-global"}) {
    test::TempDir out;
    const std::string common =
        std::string("evaluate --indicator ") + indicator + " --parent-dir " + demo() +
        " --runs 1-4 --key " + demo("/model.key") + " --max-time 1.7 --labels " +
        demo("/labels.csv") +
        " --pretensioning-time 1=0.5 --pretensioning-time 2=0.5 --pretensioning-time 3=0.6"
        " --pretensioning-time 4=0.5";
    // This command writes the workbook as well, since --out goes together with --format json; the
    // CSV comes from a second evaluation with the same options.
    const Result json = run(common + " --format json --out '" + out.file("o") + "'");
    const Result csv = run(common + " --format csv");
    ASSERT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(csv.status, 0) << csv.err;
    // The indicator is a character pointer; making a string of one side compares the letters
    // instead of the addresses.
    const std::string workbook = indicator == std::string("nn-global")     ? "Nearest_Node_Global"
                                 : indicator == std::string("nn-local")    ? "Nearest_Node_Local"
                                 : indicator == std::string("vezid-local") ? "Vezid_Local"
                                                                           : "Vezid_Global";
    const Table book = read_xlsx(out.file("o/" + workbook + "_Detail_Output.xlsx"));
    test::write_file(out.file("t.csv"), csv.out);
    const Table table = read_csv(out.file("t.csv"));
    ASSERT_EQ(table.rows.size(), book.rows.size());

    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_TRUE(parsed.at("indicator").is_string());
    const nlohmann::json& rows = parsed.at("rows");
    const nlohmann::json& summary = parsed.at("summary");
    // The JSON keeps the summary under its own key, while the workbook has it as a last row: 4
    // rows there against 5 here.
    ASSERT_EQ(rows.size() + 1, book.rows.size());
    for (std::size_t i = 0; i + 1 < book.rows.size(); ++i) {
      // The first nine columns belong to the single runs; the four after them are filled in the
      // summary row and checked below.
      for (std::size_t c = 0; c < 9; ++c) {
        const Cell& expected = book.rows[i][c];
        // The JSON writes null for a missing cell and json_cell turns that into empty text, so the
        // workbook's side is brought to the same form. The CSV needs no such step, as its reader
        // gives missing cells back as missing.
        const Cell missing_as_empty = is_missing(expected) ? Cell(std::string()) : expected;
        EXPECT_EQ(json_cell(rows[i].at(book.columns[c])), missing_as_empty)
            << indicator << " row " << i << " " << book.columns[c];
        // Looked up by name because the CSV does not have the columns at the workbook's positions.
        // The result is dereferenced unchecked, so each of these names must exist in the CSV.
        const std::size_t in_csv = *table.column(book.columns[c]);
        EXPECT_EQ(table.rows[i][in_csv], expected) << indicator << " row " << i;
      }
      // The eleven columns, and the health with its reasons and figures.
      EXPECT_EQ(rows[i].size(), 14u);
      // The expected health comes from the demo's own list of faults instead of a fixed run
      // number, so the two cannot drift apart.
      EXPECT_EQ(rows[i].at("health"), demo_fault(rows[i].at("Simulation number").get<int>()) ==
                                              DemoFault::ErrorTermination
                                          ? "failed"
                                          : "ok");
    }
    // Columns 9 to 12 are the summary's figures, found in the last row of both tables and under
    // "summary" in the JSON.
    for (std::size_t c = 9; c < 13; ++c) {
      EXPECT_EQ(json_cell(summary.at(book.columns[c])), book.rows.back()[c]);
      EXPECT_EQ(table.rows.back()[*table.column(book.columns[c])], book.rows.back()[c]);
    }
  }
}

// A full disk behind standard output or standard error fails the command.
TEST_F(Evaluate, WriteFailuresOnTheStandardStreamsAreErrors) {
  // Holds the program too and is handed to std::system below, since run() adds redirections of its
  // own and these cases need others.
  const std::string args = std::string(SUBMARINING_CLI) + " evaluate --parent-dir " + demo() +
                           " --runs 1-2 --key " + demo("/model.key") + " --max-time 1";
  test::TempDir io;
  for (const char* format : {"csv", "json", "table"}) {
    // On Linux every write to /dev/full fails for want of space. Standard error goes to a file so
    // that the message can be read.
    const int status =
        std::system((args + " --format " + format + " >/dev/full 2>" + io.file("err")).c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1) << format;
    // The same single line for the three formats, so no format may report success or add a message
    // of its own.
    EXPECT_EQ(test::read_file(io.file("err")),
              "Analysis Error: cannot write to standard output: No space left on device\n");
  }
  // The runs end before 50, so there is a warning to write, and a warning that cannot be written
  // fails the command. The second --max-time is meant to replace the 1 already in args.
  const int warned = std::system((args + " --max-time 50 >/dev/null 2>/dev/full").c_str());
  EXPECT_EQ(WEXITSTATUS(warned), 1);
  // With a max time of 1 there is nothing to warn of and no file to announce; a full standard
  // error that is not written to must not turn success into failure.
  EXPECT_EQ(WEXITSTATUS(std::system((args + " >/dev/null 2>/dev/full").c_str())), 0);
}

// Figures, workbook and curves are replaced together or not at all.
TEST_F(Evaluate, OutputsAllOrNothing) {
  test::TempDir out;
  test::write_file(out.file("a.png"), "mine");
  test::write_file(out.file("file"), "mine");
  const std::string common = "evaluate --parent-dir " + demo() + " --runs 1-2 --key " +
                             demo("/model.key") + " --max-time 1 --out '" + out.file("") + "'";
  // Both figures under one name: the second would overwrite the first, so the command is refused.
  const Result same = run(common + " --superplot-name a.png --scatterplot-name a.png");
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(same.err,
            "Value Error: the superplot and the scatter-plot figure would both be "
            "written to " +
                out.file("a.png") + ".\n");
  // The curves need a folder where a plain file lies. The superplot could have been written, so an
  // a.png that still reads "mine" proves that it was held back.
  const Result curves = run(common + " --superplot-name a.png --curves '" + out.file("file") + "'");
  EXPECT_EQ(curves.status, 1);
  EXPECT_EQ(curves.err, "File Error: [Errno 17] File exists: '" + out.file("file") + "'\n");
  EXPECT_EQ(test::read_file(out.file("a.png")), "mine");
  // Counts the entries of the folder: a.png and file, so neither outputs nor temporary files are
  // left behind by the two failures.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()),
                          std::filesystem::directory_iterator()),
            2);
  // The same command with a free path for the curves; an existing a.png is no obstacle.
  const Result ok = run(common + " --superplot-name a.png --curves '" + out.file("c") + "'");
  ASSERT_EQ(ok.status, 0) << ok.err;
  // A PNG file starts with one byte that is no letter, followed by "PNG", hence the substring from
  // 1.
  EXPECT_EQ(test::read_file(out.file("a.png")).substr(1, 3), "PNG");
  EXPECT_TRUE(std::filesystem::exists(out.file("c/run_2_distances.csv")));
}

// Under a comma-decimal locale every number written keeps the point.
TEST_F(Evaluate, PointsUnderACommaLocale) {
  test::TempDir out;
  const std::string args = "evaluate --parent-dir " + demo() + " --runs 1-2 --key " +
                           demo("/model.key") + " --max-time 1.5 --labels " + demo("/labels.csv") +
                           " --out '" + out.file("o") + "'";
  // The variable has to stand before the program's name, so the whole command is given and run()
  // is told not to add the program. It holds for this one process, and the plain run below keeps
  // the test's own environment.
  const Result german = run(
      "LC_ALL=de_DE.UTF-8 " + std::string(SUBMARINING_CLI) + " " + args + " --format csv", false);
  const Result plain = run(args + " --format csv");
  ASSERT_EQ(german.status, 0) << german.err;
  EXPECT_EQ(german.out, plain.out);
  // Two outputs without any decimals would be equal as well; this makes sure there is a point to
  // compare.
  EXPECT_NE(german.out.find('.'), std::string::npos);
  const Table book = read_xlsx(out.file("o/Nearest_Node_Global_Detail_Output.xlsx"));
  test::write_file(out.file("t.csv"), plain.out);
  const Table csv = read_csv(out.file("t.csv"));
  // One value in both files, at position 7 in the workbook and 9 in the CSV. With a decimal comma
  // in the CSV, the comma would also split the field.
  EXPECT_EQ(book.rows[0][7], csv.rows[0][9]);
}

// Warnings go to standard error one a line; success keeps status 0 and the table alone on stdout.
TEST_F(Evaluate, WarningsAndCurvesFolder) {
  // Both runs end before the max time of 50, and the command still succeeds: they are evaluated as
  // far as they go and one warning is given for each.
  test::TempDir out;
  const Result r =
      run("evaluate --parent-dir " + demo() + " --runs 2,3 --key " + demo("/model.key") +
          " --max-time 50 --format csv --curves '" + out.file("curves") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  // The batch has 25 states a run, 0.1 apart from 0, so run 2 ends at 24 * 0.1 = 2.4. Run 3 stops
  // at 60 % of them, 15 states, and ends at 14 * 0.1 = 1.4. The saved line comes before the
  // warnings.
  EXPECT_EQ(r.err, "saved 2 distance histories in " + out.file("curves") +
                       "\nwarning: run 2 ends at time 2.4, before the max time "
                       "50: it is evaluated up to 2.4 only\n"
                       "warning: run 3 ends at time 1.4, before the max time 50: "
                       "it is evaluated up to 1.4 only\n");
  // Standard output starts with the header, so neither the saved line nor a warning got into the
  // CSV.
  EXPECT_EQ(r.out.rfind("Simulation number,", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(out.file("curves/run_3_distances.csv")));
  // Run 3 of the demo stops by error, short of the others' end.
  const Result quiet = run("evaluate --parent-dir " + demo() + " --runs 1,2 --key " +
                           demo("/model.key") + " --max-time 2");
  // Runs 1 and 2 reach 2.4, past the max time of 2, and no output file is asked for, so there is
  // nothing to say.
  EXPECT_EQ(quiet.err, "");
}

// The report goes with the other outputs, all or nothing; with --hash-inputs
// it gives every binout file's digest, and the command as typed.
TEST_F(Evaluate, ReportWithTheOtherOutputs) {
  test::TempDir out;
  const std::string common = "evaluate --parent-dir " + demo() + " --runs 1-2 --key " +
                             demo("/model.key") + " --max-time 1 --out '" + out.file("o") + "'";
  // The report lies inside the --out folder, which does not exist yet, so it depends on that
  // folder being made with the other outputs.
  const Result ok = run(common + " --report '" + out.file("o/r.html") + "' --hash-inputs");
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.err.find("saved " + out.file("o/r.html") + "\n"), std::string::npos) << ok.err;
  const std::string html = test::read_file(out.file("o/r.html"));
  EXPECT_NE(html.find("<section id=\"inputs\">"), std::string::npos);
  // --hash-inputs is the last word of the command, so finding it right before the closing tag
  // shows that the command was recorded to its end.
  EXPECT_NE(html.find("--hash-inputs</pre>"), std::string::npos);
  // Counted from the run folders instead of written as a number, so the test holds however many
  // files the demo splits a run into.
  std::size_t binouts = 0;
  for (const char* run : {"/1_run", "/2_run"})
    for (const auto& e : std::filesystem::directory_iterator(dir_->file("demo") + run))
      binouts += e.path().filename().string().find(".binout") != std::string::npos;
  // A digest is 64 lowercase hex digits alone in a table cell; the tags in the pattern keep other
  // hex text in the page from being counted.
  const std::regex digest("<td><code>[0-9a-f]{64}</code></td>");
  // The keyword file's digest and one per binout file.
  EXPECT_EQ(static_cast<std::size_t>(std::distance(
                std::sregex_iterator(html.begin(), html.end(), digest), std::sregex_iterator())),
            binouts + 1);
  // A report that cannot be written leaves the other outputs as they were.
  test::write_file(out.file("file"), "mine");
  // The folder already has a workbook under the usual name from the first command. A new name
  // makes a workbook written by this one visible.
  const Result bad =
      run(common + " --workbook-name new.xlsx --report '" + out.file("file/r.html") + "'");
  EXPECT_EQ(bad.status, 1);
  // The report's parent is a plain file, so the failure is in making the folder and names that
  // path, not the report's.
  EXPECT_EQ(bad.err, "File Error: [Errno 17] File exists: '" + out.file("file") + "'\n");
  EXPECT_FALSE(std::filesystem::exists(out.file("o/new.xlsx")));
}

// --indicator all: the four indicators from one reading of each run give
// exactly what four evaluations give, each with its own outputs; names that
// would be one file for four are refused, as is a report.
TEST_F(Evaluate, AllIndicatorsGiveEachOnesOwnResults) {
  // The same options are used for the joint evaluation and for the four single ones, so their JSON
  // can be compared as a whole. A pretensioning time for each of the runs 1 to 4 is what brings in
  // the two Vezid indicators.
  test::TempDir out;
  const std::string base = "evaluate --parent-dir " + demo() + " --runs 1-4 --key " +
                           demo("/model.key") + " --max-time 2 --labels " + demo("/labels.csv") +
                           " --pretensioning-time 1=0.5 --pretensioning-time 2=0.5 "
                           "--pretensioning-time 3=0.7 --pretensioning-time 4=1 --quiet";
  const Result all = run(base + " --indicator all --format json --out '" + out.file("all") +
                         "' --curves '" + out.file("curves") + "'");
  ASSERT_EQ(all.status, 0) << all.err;
  const auto joint = nlohmann::json::parse(all.out);
  // With several indicators the JSON is an array of the one-indicator objects; with one it is that
  // object itself.
  ASSERT_TRUE(joint.is_array());
  ASSERT_EQ(joint.size(), 4u);
  // The order is that of the joint array: keys[k], stems[k] and joint[k] belong together.
  const char* keys[] = {"nn-global", "nn-local", "vezid-local", "vezid-global"};
  const char* stems[] = {"Nearest_Node_Global", "Nearest_Node_Local", "Vezid_Local",
                         "Vezid_Global"};
  for (std::size_t k = 0; k < 4; ++k) {
    const Result one = run(base + " --indicator " + keys[k] + " --format json");
    ASSERT_EQ(one.status, 0) << one.err;
    // Whole objects are compared, with the numbers exact, so sharing one reading of the runs may
    // not change a single digit.
    EXPECT_EQ(joint[k], nlohmann::json::parse(one.out)) << keys[k];
    for (const char* kind : {"_Superplot.png", "_Scatterplot.png", "_Detail_Output.xlsx"})
      EXPECT_TRUE(std::filesystem::exists(out.file(std::string("all/") + stems[k] + kind)));
    // Each indicator gets a folder of its own for the curves, since the file names carry the run
    // alone and four indicators would write the same run_3_distances.csv.
    EXPECT_TRUE(std::filesystem::exists(
        out.file(std::string("curves/") + stems[k] + "/run_3_distances.csv")));
  }
  // CSV: the indicator's name first in every line.
  const Result csv = run(base + " --indicator all --format csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.rfind("Indicator,Simulation number,", 0), 0u);
  // The summary line also has the indicator in front; the one looked for belongs to the last of
  // the four.
  EXPECT_NE(csv.out.find("\nVezid Global,Summary,"), std::string::npos);
  // Without pretensioning times the Vezid indicators are left out, and it is said.
  const Result two = run("evaluate --parent-dir " + demo() + " --runs 1-4 --key " +
                         demo("/model.key") + " --max-time 2 --indicator all --format json");
  ASSERT_EQ(two.status, 0) << two.err;
  // Leaving out the two indicators is no failure: status 0, two objects in the array and a note on
  // standard error.
  EXPECT_EQ(nlohmann::json::parse(two.out).size(), 2u);
  EXPECT_NE(two.err.find("vezid-local and vezid-global are left out"), std::string::npos);
  // One name for four files: a value error saying why. One report of every indicator.
  const Result named = run(base + " --indicator all --superplot-name s.png");
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err.rfind("Value Error: --superplot-name gives one name", 0), 0u) << named.err;
  const Result report =
      run(base + " --indicator all --quiet --report '" + out.file("r.html") + "'");
  ASSERT_EQ(report.status, 0) << report.err;
  const std::string html = test::read_file(out.file("r.html"));
  // One report holds the four indicators, each in a section whose id is its key, with an overview
  // table besides.
  for (const char* key : {"nn-global", "nn-local", "vezid-local", "vezid-global"})
    EXPECT_NE(html.find(std::string("<section id=\"") + key + "\" class=\"indicator\">"),
              std::string::npos)
        << key;
  EXPECT_NE(html.find("<table id=\"overview-table\">"), std::string::npos);
}

// --calibration and --calibration-figure are written with the other outputs;
// the JSON has the indicators' sides with their figures or a note.
TEST_F(Evaluate, CalibrationJsonAndFigure) {
  // The folder c does not exist beforehand, so writing the first of the two files has to make it.
  test::TempDir out;
  const Result r = run("evaluate --parent-dir " + demo() + " --runs 1-4 --key " +
                       demo("/model.key") + " --max-time 2 --labels " + demo("/labels.csv") +
                       " --indicator all --calibration '" + out.file("c/calibration.json") +
                       "' --calibration-figure '" + out.file("c/cal.svg") + "' --quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(test::read_file(out.file("c/calibration.json")));
  // No pretensioning times are given, so "all" comes down to the two nearest-node indicators.
  ASSERT_EQ(j["indicators"].size(), 2u);
  EXPECT_EQ(j["indicators"][0]["indicator"], "nn-global");
  EXPECT_EQ(j["indicators"][1]["indicator"], "nn-local");
  for (const auto& indicator : j["indicators"]) {
    for (const char* side : {"left", "right", "both"}) {
      const auto& s = indicator["sides"][side];
      // Ends the test before the values are read: indexing a constant JSON object by a key it does
      // not have is not allowed.
      ASSERT_TRUE(s.contains("runs")) << side;
      // Four runs: a side has figures only with two of each kind.
      const int runs = s["runs"];
      const int positives = s["positives"];
      // With 4 runs of which 1 is positive the side gets the note; with 2 positives, 4 - 2 = 2
      // negatives remain and the figures must be there.
      if (positives < 2 || runs - positives < 2) {
        EXPECT_EQ(s["note"], "not enough observed runs of both kinds") << side;
        // A side with the note must not carry figures as well, or a reader of the file could take
        // them for valid.
        EXPECT_FALSE(s.contains("auc"));
      } else {
        for (const char* key : {"auc", "auc_interval", "roc", "best_threshold", "sensitivity",
                                "specificity", "rule", "risk"})
          EXPECT_TRUE(s.contains(key)) << side << " " << key;
      }
    }
  }
  EXPECT_EQ(test::read_file(out.file("c/cal.svg")).substr(0, 5), "<?xml");
  // Saved files are announced even under --quiet.
  EXPECT_NE(r.err.find("saved " + out.file("c/calibration.json")), std::string::npos);
}

// compare: two evaluations of the demo, a JSON and a report, matched by run;
// the deltas are those of the two evaluations' own outputs.
TEST_F(Evaluate, CompareTwoEvaluations) {
  // The baseline has runs 1 to 4 up to time 2.4, the variant runs 2 to 4 up to 0.8. The different
  // ends make the results differ, and run 1 has no partner. The later commands reuse these two
  // files and vary the format, the outputs and the inputs.
  test::TempDir out;
  const std::string base = "evaluate --parent-dir " + demo() + " --key " + demo("/model.key") +
                           " --labels " + demo("/labels.csv") + " --quiet";
  const Result b = run(base + " --runs 1-4 --max-time 2.4 --format json");
  ASSERT_EQ(b.status, 0) << b.err;
  test::write_file(out.file("b.json"), b.out);
  // One evaluation gives the variant twice: as JSON on standard output, from which the expected
  // numbers are taken, and as the report that compare is given to read.
  const Result v =
      run(base + " --runs 2-4 --max-time 0.8 --format json --report '" + out.file("v.html") + "'");
  ASSERT_EQ(v.status, 0) << v.err;
  const auto bj = nlohmann::json::parse(b.out)["rows"];
  const auto vj = nlohmann::json::parse(v.out)["rows"];

  // Run 3 stops by error: left out by default and said so; kept with --health-exclude none.
  const std::string both = "'" + out.file("b.json") + "' '" + out.file("v.html") + "'";
  // Without --health-exclude a run that failed in either input is not compared.
  const Result healthy = run("compare " + both + " --format json");
  ASSERT_EQ(healthy.status, 0) << healthy.err;
  EXPECT_EQ(nlohmann::json::parse(healthy.out)["left_out"], nlohmann::json::array({3}));
  EXPECT_NE(healthy.err.find("warning: 1 run is left out of the studies by its health (failed): 3"),
            std::string::npos)
      << healthy.err;
  const std::string files = both + " --health-exclude none";
  const Result table = run("compare " + files);
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out.rfind("Run ", 0), 0u) << table.out;
  EXPECT_NE(table.out.find("yes->no"), std::string::npos);  // run 3 at 0.8 ms has not slid yet
  // Run 1 was evaluated for the baseline alone; unmatched runs are listed below the table instead
  // of being dropped silently.
  EXPECT_NE(table.out.find("\nOnly in the baseline: 1\nOnly in the variant: none\n"),
            std::string::npos)
      << table.out;

  const Result json = run("compare " + files + " --format json");
  ASSERT_EQ(json.status, 0) << json.err;
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["baseline"]["file"], out.file("b.json"));
  EXPECT_EQ(j["variant"]["kind"], "report");
  EXPECT_EQ(j["only_in_baseline"], nlohmann::json::array({1}));
  ASSERT_EQ(j["runs"].size(), 3u);
  double sum = 0;
  // The baseline starts at run 1 and the variant at run 2, so bj[k + 1] and vj[k] are the same
  // run: k = 0 pairs run 2 with run 2.
  for (std::size_t k = 0; k < 3; ++k) {
    const auto& run = j["runs"][k];
    EXPECT_EQ(run["run"], bj[k + 1]["Simulation number"]);
    const double x = bj[k + 1]["Minimal left x distance"], y = vj[k]["Minimal left x distance"];
    // Exact equality, variant minus baseline: the numbers must come through both the JSON file and
    // the report without losing a bit.
    EXPECT_EQ(run["left"]["delta"].get<double>(), y - x);
    sum += y - x;
    // A side has flipped when its yes or no differs between the two, in either direction.
    EXPECT_EQ(run["left"]["flipped"], bj[k + 1]["Change in sign of X distance on left side"] !=
                                          vj[k]["Change in sign of X distance on left side"]);
  }
  // The mean gets a tolerance, unlike the deltas, because its last digits depend on how the sum is
  // formed.
  EXPECT_NEAR(j["sides"]["left"]["mean_delta"].get<double>(), sum / 3, 1e-12);
  EXPECT_EQ(j["sides"]["left"]["runs"], 3);

  const Result csv = run("compare " + files + " --format csv");
  EXPECT_EQ(csv.out.rfind("Simulation number,In,Left baseline,", 0), 0u);
  // The column "In" tells where a run is found; run 1 keeps a line although there is nothing to
  // compare it with.
  EXPECT_NE(csv.out.find("\n1,baseline,"), std::string::npos);

  const Result outputs = run("compare " + files + " --figure '" + out.file("c/cmp.svg") +
                             "' --report '" + out.file("c/cmp.html") + "'");
  ASSERT_EQ(outputs.status, 0) << outputs.err;
  // The figure is announced before the report, and without --quiet nothing else is said.
  EXPECT_EQ(outputs.err,
            "saved " + out.file("c/cmp.svg") + "\nsaved " + out.file("c/cmp.html") + "\n");
  EXPECT_EQ(test::read_file(out.file("c/cmp.svg")).substr(0, 5), "<?xml");
  const std::string report = test::read_file(out.file("c/cmp.html"));
  EXPECT_NE(report.find("id=\"comparison-data\""), std::string::npos);
  EXPECT_NE(report.find("<pre id=\"command\">"), std::string::npos);
  // The variant report's own command is its provenance.
  EXPECT_NE(report.find("--max-time 0.8"), std::string::npos);

  // Refused: another indicator, a file that is no result, one not there; and
  // a figure that cannot be written takes the report with it.
  const Result local = run(base + " --runs 1-4 --max-time 2 --indicator nn-local --format json");
  test::write_file(out.file("local.json"), local.out);
  // Both files are valid results, but of different indicators; the distances of one cannot be set
  // against the other's, and the message names both files with their indicators.
  const Result mixed = run("compare '" + out.file("b.json") + "' '" + out.file("local.json") + "'");
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(mixed.err.rfind("Value Error: " + out.file("b.json") +
                                " holds results of the indicator \"Nearest Node Global\" and " +
                                out.file("local.json") + " of \"Nearest Node Local\"",
                            0),
            0u)
      << mixed.err;
  // A keyword file exists and can be read but holds no evaluation. demo() quotes the path for the
  // shell, while the message has it bare, hence dir_->file below.
  const Result key = run("compare '" + out.file("b.json") + "' " + demo("/model.key"));
  EXPECT_EQ(key.status, 1);
  EXPECT_NE(key.err.find(dir_->file("demo/model.key") + " is no result of submarining-cli"),
            std::string::npos)
      << key.err;
  EXPECT_EQ(run("compare '" + out.file("b.json") + "' '" + out.file("none.json") + "'").status, 1);
  // A folder with the figure's name: its parent exists and the report beside it could be written,
  // so a missing report shows that the two go together.
  std::filesystem::create_directories(out.file("d/cmp.png"));
  const Result blocked = run("compare " + files + " --figure '" + out.file("d/cmp.png") +
                             "' --report '" + out.file("d/cmp.html") + "'");
  EXPECT_EQ(blocked.status, 1);
  EXPECT_FALSE(std::filesystem::exists(out.file("d/cmp.html")));
}

// --doe joins the parameter table: its columns follow the result columns,
// the study and its figure are written with the other outputs, and every
// disagreement between table and runs is named.
TEST_F(Evaluate, DesignParameters) {
  // The parameter table is tried in three states: with one row too many, which is a warning; with
  // text in a numeric column, an error; and with rows missing, an error too. The good table has a
  // numeric column, angle, and a text column, seat.
  test::TempDir out;
  test::write_file(out.file("doe.csv"),
                   "Simulation run,angle,seat\n1,10,A\n2,12.5,B\n3,11,A\n4,9,B\n");
  // Kept apart from the --doe option so that the faulty tables further down can be given in its
  // place.
  const std::string plain =
      "evaluate --parent-dir " + demo() + " --key " + demo("/model.key") + " --max-time 2";
  const std::string base = plain + " --doe '" + out.file("doe.csv") + "'";
  const Result r = run(base + " --runs 1-3 --format json --doe-json '" + out.file("d/doe.json") +
                       "' --doe-figure '" + out.file("d/doe.png") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: the parameter table " + out.file("doe.csv") +
                       " has a row for run 4, which was not evaluated"),
            std::string::npos)
      << r.err;
  const auto rows = nlohmann::json::parse(r.out)["rows"];
  ASSERT_EQ(rows.size(), 3u);
  // The second row is run 2: its angle arrives as a number and its seat as text, as they stand in
  // the table.
  EXPECT_EQ(rows[1]["angle"], 12.5);
  EXPECT_EQ(rows[1]["seat"], "B");
  const auto j = nlohmann::json::parse(test::read_file(out.file("d/doe.json")));
  // A surface needs numbers, so the text column is named as not fitted instead of being dropped
  // without a word.
  EXPECT_EQ(j["parameters"], nlohmann::json::array({"angle"}));
  EXPECT_EQ(j["not_fitted"], nlohmann::json::array({"seat"}));
  // Run 3 stops by error and is left out: two runs carry no surface, said, not fitted.
  EXPECT_EQ(j["runs"], 2);
  EXPECT_EQ(j["left_out"], nlohmann::json::array({3}));
  // A linear surface in the one parameter, angle, has a constant and a slope, 2 coefficients. Runs
  // 1 and 2 give 2 points where at least 4 are needed.
  EXPECT_EQ(j["left"]["note"],
            "2 runs are too few for a surface: the linear one of 2 coefficients needs at least 4");
  // The rank correlation is given all the same; it does not depend on the surface.
  EXPECT_TRUE(j["left"]["spearman"]["angle"]["rho"].is_number());
  EXPECT_EQ(test::read_file(out.file("d/doe.png")).substr(1, 3), "PNG");

  const Result csv = run(base + " --runs 1-4 --format csv --quiet");
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::string header = csv.out.substr(0, csv.out.find('\n'));
  // ",angle,seat" is 11 characters long, so the header must end with the parameters in the table's
  // order.
  EXPECT_EQ(header.substr(header.size() - 11), ",angle,seat") << header;

  // Unlike seat, which is text throughout, this column starts with a number, so the "x" counts as
  // a mistake and is reported with its run and column.
  test::write_file(out.file("short.csv"), "Simulation run,angle\n1,10\n2,x\n");
  const Result bad = run(plain + " --runs 1-4 --doe '" + out.file("short.csv") + "' --quiet");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("run 2 has the text \"x\" in column \"angle\""), std::string::npos)
      << bad.err;
  // The same file written anew, now with proper numbers but no rows for runs 3 and 4; the first
  // run without a row is the one named.
  test::write_file(out.file("short.csv"), "Simulation run,angle\n1,10\n2,11\n");
  const Result missing = run(plain + " --runs 1-4 --doe '" + out.file("short.csv") + "' --out '" +
                             out.file("o") + "'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Run 3 has no row in the parameter table"), std::string::npos)
      << missing.err;
  EXPECT_FALSE(std::filesystem::exists(out.file("o")));  // refused before any run is read
  const Result all =
      run(base + " --runs 1-4 --indicator all --doe-json '" + out.file("a.json") + "'");
  // Every indicator studied (those needing pretensioning are not, without
  // one): one JSON with a key per indicator, each the one-indicator form.
  ASSERT_EQ(all.status, 0) << all.err;
  const nlohmann::json each = nlohmann::json::parse(test::read_file(out.file("a.json")));
  // Without pretensioning times the two nearest-node indicators are what remains; dump() shows the
  // keys when the count is off.
  ASSERT_EQ(each.size(), 2u) << each.dump();
  EXPECT_TRUE(each.contains("nn-global") && each.contains("nn-local"));
  for (const auto& [key, study] : each.items()) {
    // The key under which a study stands must agree with the indicator named inside it.
    EXPECT_EQ(study["indicator"], key);
    EXPECT_EQ(study["parameters"].at(0), "angle");
  }
  const Result alone = run("evaluate --parent-dir " + demo() + " --runs 1 --doe-json x.json");
  EXPECT_NE(alone.status, 0);
}

}  // namespace
}  // namespace sm
