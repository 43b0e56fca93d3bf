// Every row of the indicator table through everything that names an
// indicator: the evaluation, the command that reproduces it, the report's
// settings, its default file names, and both shell completions' choices.
#include "indicators/indicator_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "demo_batch/demo_batch.h"
#include "indicators/evaluation.h"
#include "report/command_line.h"
#include "report/html_report.h"
#include "tests/batch_settings.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

// The tests check that each indicator's row is found by kind, key and name, and then use the table
// as the expected value for everything that mentions an indicator. A small demo batch is evaluated
// once per row, and the request kept in the result is turned into a shell command and a report
// whose options and settings must match the row's flags. The shell completion files are searched
// for the same keys in table order, so a new or renamed row must be carried over to them too.
TEST(IndicatorTable, EveryKindHasOneRowOfItsOwnNames) {
  std::set<std::string> keys, names, stems;
  // The kinds are listed by hand. A row added to the table but not here makes the sizes below
  // differ, as does a key, name or stem used twice.
  for (const IndicatorKind kind : {IndicatorKind::NNGlobal, IndicatorKind::NNLocal,
                                   IndicatorKind::VezidLocal, IndicatorKind::VezidGlobal}) {
    const IndicatorInfo& row = indicator_info(kind);
    EXPECT_EQ(row.kind, kind);
    // Addresses are compared, so the lookup must return the table's own row and not an equal copy.
    EXPECT_EQ(indicator_by_key(row.key), &row);
    EXPECT_EQ(indicator_by_name(row.name), &row);
    keys.insert(row.key);
    names.insert(row.name);
    stems.insert(row.stem);
  }
  EXPECT_EQ(keys.size(), indicator_table().size());
  EXPECT_EQ(names.size(), indicator_table().size());
  EXPECT_EQ(stems.size(), indicator_table().size());
  EXPECT_EQ(indicator_by_key("all"), nullptr);  // the command line's word for every row
}

TEST(IndicatorTable, EveryRowThroughEvaluationCommandAndReport) {
  test::TempDir dir;
  DemoOptions o;
  o.runs = 2;
  o.states = 20;
  o.nodes = 40;
  // Written once, before the loop: every indicator is evaluated on the same two runs.
  write_demo_batch(dir.file("demo"), o);
  for (const IndicatorInfo& row : indicator_table()) {
    SCOPED_TRACE(row.key);
    EvaluationRequest r;
    r.kind = row.kind;
    r.settings = test::batch_settings(dir.file("demo"), {1, 2}, 1);
    // As the window gives them: only to the indicators that need them.
    if (row.needs_pretensioning) r.pretensioning_time = PretensioningMap{{1, 0.2}, {2, 0.2}};
    r.names = default_output_names(row.kind);
    EXPECT_EQ(r.names.superplot, std::string(row.stem) + "_Superplot.png");
    EXPECT_EQ(r.names.workbook, std::string(row.stem) + "_Detail_Output.xlsx");

    const Evaluation e = evaluate(r);
    EXPECT_EQ(e.indicator_name, row.name);
    EXPECT_EQ(e.request.kind, row.kind);

    const std::string command = shell_command(equivalent_command(e.request));
    // The space after the key keeps a longer key that begins with this one from matching.
    EXPECT_NE(command.find(std::string("--indicator ") + row.key + " "), std::string::npos)
        << command;
    // Two truth values are compared, so the test fails when the option is missing and also when it
    // appears for an indicator that has no use for it.
    EXPECT_EQ(command.find("--z-select") != std::string::npos, row.has_z_selection) << command;
    EXPECT_EQ(command.find("--pretensioning-time") != std::string::npos, row.needs_pretensioning)
        << command;

    ReportContent content;
    // The content holds a pointer to e, so e must outlive the call of html_report.
    content.indicators.push_back({&e, {}, nullptr, nullptr});
    const std::string html = html_report(content);
    EXPECT_NE(html.find(std::string("<tr><th>Indicator</th><td>") + row.name + "</td></tr>"),
              std::string::npos);
    EXPECT_EQ(html.find("<th>Z-selection</th>") != std::string::npos, row.has_z_selection);
    EXPECT_EQ(html.find("<th>Pretensioning times</th>") != std::string::npos,
              row.needs_pretensioning);
  }
}

// The completions list the choices of --indicator as the table does, in its order.
TEST(IndicatorTable, BothShellCompletionsOfferEveryRow) {
  // Joined with single spaces and no space at the end: keys nn-global and nn-local would give
  // "nn-global nn-local".
  std::string keys;
  for (const IndicatorInfo& row : indicator_table())
    keys += (keys.empty() ? "" : " ") + std::string(row.key);
  const std::string folder = std::string(SUBMARINING_SOURCE_DIR) + "/packaging/completion/";
  const std::string bash = test::read_file(folder + "submarining-cli.bash");
  // The closing quote directly after the last key makes this match only the list without "all";
  // the next check needs the list with it.
  EXPECT_NE(bash.find("compgen -W \"" + keys + "\""), std::string::npos);      // compare
  EXPECT_NE(bash.find("compgen -W \"" + keys + " all\""), std::string::npos);  // evaluate
  const std::string zsh = test::read_file(folder + "_submarining-cli");
  // In the zsh file the closing parenthesis does the same job, telling the plain list from the one
  // that ends in "all".
  EXPECT_NE(zsh.find(":indicator:(" + keys + ")"), std::string::npos);
  EXPECT_NE(zsh.find(":indicator:(" + keys + " all)"), std::string::npos);
}

}  // namespace
}  // namespace sm
