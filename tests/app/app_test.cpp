// The window driven as a user would, headless: frames, rebuilders, Confirm,
// the run action with its dialogs, result buttons, renaming.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>
#include <tuple>

#include "app/application.h"
#include "app/calibration_window.h"
#include "app/comparison_window.h"
#include "app/design_window.h"
#include "app/main_application.h"
#include "app/result_table_window.h"
#include "app/run_view_window.h"
#include "app/tabs.h"
#include "base/errors.h"
#include "demo_batch/demo_batch.h"
#include "plot/plot_window.h"
#include "results/detail_workbook.h"
#include "results/result_csv.h"
#include "results/result_json.h"
#include "tests/app/fake_dialogs.h"
#include "tests/batch_settings.h"
#include "tests/file_size_limit.h"
#include "tests/temp_dir.h"

namespace sm {
// Answers the dialogs of the application object (exceptions escaping slots).
std::shared_ptr<Dialogs> app_dialogs;
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh, visible tab whose dialogs are answered by FakeDialogs. What the tab
// shows is recorded in dialogs->shown as "title|text", and dialogs->chosen is the path the next
// file dialog returns. Save dialogs leave an entry of their own there, open dialogs do not, which
// the counts in the tests rely on.
class Tab : public testing::Test {
 public:
  // The dialogs come first because the tab takes them in its constructor. The tab is shown since
  // several tests ask isVisible(), which is false for children of a hidden window.
  void SetUp() override {
    dialogs = std::make_shared<FakeDialogs>();
    tab = std::make_unique<NN3GlobalTab>(nullptr, dialogs);
    tab->resize(1100, 900);
    tab->show();
  }
  template <typename W>
  W* find(const QString& name) const {
    // Widgets are looked up by object name. The check is an EXPECT because the fatal ASSERT form
    // can only be used in functions returning void; a missing widget is reported by name and null
    // is returned.
    W* w = tab->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }
  void click(const QString& name) {
    // A press and release at the button's centre, sent as mouse events, so a disabled button does
    // not react, just as for a user.
    QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton);
  }
  // Start Evaluation, then the event loop turns until the worker has reported.
  void run_and_wait() {
    click("run_button");
    // qWaitFor keeps the event loop turning, which the worker's report needs to arrive. A timeout
    // of 60 s ends only this helper: the test is marked as failed but goes on with its next line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->evaluation_running(); }, 60000));
  }
  void type(const QString& entry, const QString& text) {
    QLineEdit* e = tab->entry(entry);
    ASSERT_NE(e, nullptr) << entry.toStdString();
    // Emptied first, because typed keys are added to what is there. The keys go in one by one, as
    // from a keyboard, so whatever listens to edits sees them.
    e->clear();
    QTest::keyClicks(e, text);
  }
  std::shared_ptr<FakeDialogs> dialogs;
  std::unique_ptr<NN3GlobalTab> tab;
};

// Pins what a user meets on opening the tab: the frames and their order, the welcome line, the
// default file names, and a name for each entry that a screen reader can tell.
TEST_F(Tab, FramesInOrderAndInitialState) {
  QStringList titles;
  // Direct children only, so that a group box nested inside a frame is not taken for a frame of
  // its own.
  for (QGroupBox* box : tab->findChild<QWidget*>("content_frame")
                            ->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
    titles << box->title();
  }
  EXPECT_EQ(titles,
            (QStringList{"Simulation numbers", "Simulation Data", "Key File", "Max time",
                         "Critical area", "True Label (optional)",
                         "Save results (optional, recommended if more than 9 simulation runs)",
                         "X range (optional)",
                         "Z-selection: belt node choice within lateral candidate set", "Run health",
                         "Start Evaluation", "Result"}));
  EXPECT_EQ(tab->status_text(), "Welcome!");
  EXPECT_EQ(tab->status_role(), "secondary");
  EXPECT_NE(tab->entry("one_sim_direc_entry"), nullptr);
  EXPECT_NE(tab->entry("key_file_entry"), nullptr);
  // An entry that belongs to a choice not made is null rather than hidden: the thresholds exist
  // only once "critical_area_Yes" is clicked.
  EXPECT_EQ(tab->entry("pos_thresholdy_entry"), nullptr);
  EXPECT_EQ(tab->entry("superplot_name_entry")->text(), "Nearest_Node_Global_Superplot.png");
  EXPECT_EQ(tab->entry("excel_file_name_entry")->text(), "Nearest_Node_Global_Detail_Output.xlsx");
  EXPECT_EQ(tab->entry("left_true_label")->accessibleName(), "left_true_label");
  // Every entry has its field name and a label that names it for screen readers.
  for (QLineEdit* e : tab->findChildren<QLineEdit*>()) {
    EXPECT_FALSE(e->accessibleName().isEmpty());
    bool labelled = false;
    // A label names an entry for assistive tools through its buddy, so each entry needs one label
    // pointing at it; standing beside it is not enough.
    for (QLabel* l : tab->findChildren<QLabel*>()) labelled = labelled || l->buddy() == e;
    EXPECT_TRUE(labelled) << e->accessibleName().toStdString();
  }
  EXPECT_TRUE(tab->findChild<QLabel*>("status_label")->accessibleName().isEmpty());
}

// Clicking a choice builds its entries anew, even when it was already chosen. Text typed before is
// therefore gone, and pointers to the old entries must not be kept across a click; the test asks
// for each entry again by name.
TEST_F(Tab, RunTypeAndKeyFileChoicesRebuildEmpty) {
  type("one_sim_direc_entry", "/some/run");
  click("One Simulation Run");  // the chosen one again: rebuilt, emptied
  EXPECT_EQ(tab->entry("one_sim_direc_entry")->text(), "");
  click("Multiple Simulation Runs");
  EXPECT_EQ(tab->entry("one_sim_direc_entry"), nullptr);
  type("multi_sim_direc_entry", "/parent");
  click("One Simulation Run");
  click("Multiple Simulation Runs");
  EXPECT_EQ(tab->entry("multi_sim_direc_entry")->text(), "");
  type("key_file_entry", "a.key");
  click("same_keyfile_No");
  EXPECT_NE(tab->entry("diff_key_files_common_name_entry"), nullptr);
  click("same_keyfile_Yes");
  EXPECT_EQ(tab->entry("key_file_entry")->text(), "");
  click("critical_area_Yes");
  type("pos_thresholdy_entry", "5");
  // The same choice a second time: the threshold typed above has to be gone, not carried over.
  click("critical_area_Yes");
  EXPECT_EQ(tab->entry("pos_thresholdy_entry")->text(), "");
  click("critical_area_No");
  EXPECT_EQ(tab->entry("pos_thresholdy_entry"), nullptr);
}

// Follows the simulation numbers from typed text to the form and the label table, for good input,
// for input that cannot be read and for ranges at the edge of 64 bits.
TEST_F(Tab, ConfirmBuildsTheLabelTable) {
  click("Multiple Simulation Runs");
  type("sim_indices_entry", "3,1,3");
  click("Confirm");
  // Sorted, with the duplicate kept: "3,1,3" gives 1, 3, 3 and so three label rows, where a set
  // would give two.
  EXPECT_EQ(tab->form().sim_indices, (std::vector<std::int64_t>{1, 3, 3}));
  ASSERT_EQ(tab->true_label_entries().size(), 3u);
  // In each tuple, element 1 is the left entry and element 2 the right one. Typed "1" and "0" are
  // read as "Yes" and "No", while other text such as "yes" stays as typed.
  QTest::keyClicks(std::get<1>(tab->true_label_entries()[0]), "1");
  QTest::keyClicks(std::get<2>(tab->true_label_entries()[0]), "0");
  QTest::keyClicks(std::get<1>(tab->true_label_entries()[1]), "yes");
  const auto labels = tab->get_true_label_data();
  ASSERT_TRUE(labels);
  EXPECT_EQ(labels->cell(0, kLeftLabelColumn), Cell(std::string("Yes")));
  EXPECT_EQ(labels->cell(0, kRightLabelColumn), Cell(std::string("No")));
  EXPECT_EQ(labels->cell(1, kLeftLabelColumn), Cell(std::string("yes")));
  // Label entries carry the run's number in their name, not the row's, so run 3 is found by
  // "left_true_label_3" although it stands in the second row.
  EXPECT_EQ(tab->findChild<QLineEdit*>("left_true_label_3")->accessibleName(), "left_true_label_3");
  type("sim_indices_entry", " 1 , 2 - 4");
  click("Confirm");
  EXPECT_EQ(tab->form().sim_indices, (std::vector<std::int64_t>{1, 2, 3, 4}));
  // Each of these leaves the confirmed numbers as they were but drops the label table. The last
  // one is well formed, yet its 2^63 runs are one more than a signed 64-bit count can hold, so it
  // must be refused before a list is built.
  for (const char* bad : {"1,,2", "2.5", "-3", "3-", "1-2-3", "", "0-9223372036854775807"}) {
    type("sim_indices_entry", bad);
    click("Confirm");
    EXPECT_EQ(tab->form().sim_indices, (std::vector<std::int64_t>{1, 2, 3, 4})) << bad;
    EXPECT_FALSE(tab->get_true_label_data()) << bad;  // the table was discarded
  }
  // The range ends at the largest 64-bit value, where a loop that steps past its end would
  // overflow; exactly two runs are expected.
  type("sim_indices_entry", "9223372036854775806-9223372036854775807");
  click("Confirm");
  EXPECT_EQ(tab->form().sim_indices,
            (std::vector<std::int64_t>{9223372036854775806, 9223372036854775807}));
  // A descending range is not an error like those above: it replaces the numbers with an empty
  // list.
  type("sim_indices_entry", "7-5");
  click("Confirm");
  EXPECT_TRUE(tab->form().sim_indices.empty());
  // Bad numbers are refused without a dialog, so nothing may have been recorded through the whole
  // test.
  EXPECT_TRUE(dialogs->shown.empty());
}

// Standard error while it lives.
class CapturedErrors {
 public:
  // The members are initialised in the order they are declared, so text_ exists before its buffer
  // is handed to std::cerr. Swapping the two declarations would hand over the buffer of a stream
  // not yet made.
  CapturedErrors() : saved_(std::cerr.rdbuf(text_.rdbuf())) {}
  // Runs before the members are destroyed, so std::cerr has its own buffer back before text_ goes.
  // Without it, later output would go to freed memory.
  ~CapturedErrors() { std::cerr.rdbuf(saved_); }
  std::string take() {
    std::string t = text_.str();
    // Emptied after reading, so each case sees only its own line and not those of the cases
    // before.
    text_.str("");
    return t;
  }

 private:
  std::ostringstream text_;
  std::streambuf* saved_;
};

// Settings that do not convert end the action without a dialog; a line on
// the error stream and in the status line (in the error colour) says why.
TEST_F(Tab, SettingsReachTheRequestAndConversionFailuresAreSilent) {
  // Blanks around the number and an exponent are both accepted: " 1e2 " has to arrive as 100.
  type("max_time_entry", " 1e2 ");
  click("critical_area_Yes");
  type("pos_thresholdy_entry", "5");
  type("neg_thresholdy_entry", "-5.5");
  type("x_max_entry", "-5");
  click("z_selection_min");
  // The health limits start at their defaults; a typed one and the exclusion reach the request.
  EXPECT_EQ(tab->entry("health_added_mass_entry")->text(), "5");
  type("health_energy_ratio_entry", "0.2");
  click("health_exclude_suspect");
  // Collects the settings without starting a run, so the conversions can be checked value by
  // value.
  auto r = tab->gather_request();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->settings.health_limits.energy_ratio, 0.2);
  EXPECT_EQ(r->settings.health_limits.hourglass_share, HealthLimits{}.hourglass_share);
  EXPECT_EQ(r->settings.health_exclusion, HealthExclusion::Suspect);
  EXPECT_EQ(r->settings.max_time, 100);
  EXPECT_EQ(r->settings.neg_threshold, -5.5);
  // The x_min entry was left empty, which is no limit at all, not a limit of 0.
  EXPECT_FALSE(r->settings.x_min);
  EXPECT_EQ(r->settings.x_max, -5);
  EXPECT_FALSE(r->use_max_z);
  // One row although no label was typed, since the form is at its single run.
  EXPECT_EQ(r->settings.true_data->rows.size(), 1u);
  CapturedErrors errors;
  for (const auto& [entry, text, report] : std::vector<std::tuple<QString, QString, std::string>>{
           // Each one is converted before the ones above it, which stay as typed.
           {"health_time_step_entry", "-1",
            "the Time step share is not a number of at least 0: \"-1\""},
           {"x_min_entry", "5.0", "x_min is not a whole number: \"5.0\""},
           {"pos_thresholdy_entry", "", "the positive threshold is not a number: \"\""},
           {"max_time_entry", "abc", "the max time is not a number: \"abc\""}}) {
    // The cases add up: an entry once spoilt stays so while the next is typed. A report naming the
    // new entry thus proves that it is converted before the earlier ones.
    type(entry, text);
    run_and_wait();
    EXPECT_EQ(tab->status_text().toStdString(), "Start Evaluation: " + report);
    EXPECT_EQ(tab->status_role(), "danger");
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(errors.take(), "Start Evaluation: " + report + "\n");
  }
  click("Multiple Simulation Runs");  // no Confirm yet: labels cannot be read
  // The four entries spoilt in the loop get good values again, so that the unconfirmed indices are
  // the only thing left to complain about.
  type("max_time_entry", "1");
  type("x_min_entry", "");
  type("pos_thresholdy_entry", "5");
  type("health_time_step_entry", "0.1");
  run_and_wait();
  EXPECT_EQ(tab->status_text(),
            "Start Evaluation: the typed labels cannot be read: confirm the simulation indices "
            "with \"Confirm\"");
  EXPECT_EQ(errors.take(),
            "Start Evaluation: the typed labels cannot be read: confirm the simulation indices "
            "with \"Confirm\"\n");
}

// Before a first evaluation the three result buttons share one answer and open no window; the
// vector holds that text three times, one per click.
TEST_F(Tab, ResultButtonsBeforeAnyRun) {
  click("Get Superplot");
  click("Get Scatterplots");
  click("Get Result Table");
  EXPECT_EQ(dialogs->shown, std::vector<QString>(3, "No Results|Please run the evaluation first."));
}

// Adds a small demo batch that the tests of this suite share. The name hides the result type of
// the same name in the enclosing namespace, so tests that mean the latter write sm::Evaluation.
class Evaluation : public Tab {
 protected:
  // Runs once for the suite, as writing the batch is far dearer than reading it. A test that moves
  // or replaces a file in the folder has to put it back before it ends.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    DemoOptions o;
    o.runs = 3;
    o.states = 20;
    o.nodes = 40;
    write_demo_batch(dir_->file("demo"), o);
  }
  static void TearDownTestSuite() { delete dir_; }
  // The order counts: the batch choice builds the folder and number entries, and "Confirm" turns
  // the typed numbers into the label table that a run needs.
  void fill_batch(const QString& runs) {
    click("Multiple Simulation Runs");
    type("multi_sim_direc_entry", QString::fromStdString(dir_->file("demo")));
    type("sim_indices_entry", runs);
    click("Confirm");
    type("key_file_entry", QString::fromStdString(dir_->file("demo/model.key")));
    // Lies before the time of about 1.9 at which runs 1 and 2 of the demo end, so these two give
    // no warning about ending early.
    type("max_time_entry", "1.5");
  }
  static test::TempDir* dir_;
};
// A static member needs this definition outside the class; it is null until SetUpTestSuite has
// run.
test::TempDir* Evaluation::dir_ = nullptr;

// One pass from the form to the files on disk, then a failing run to show that the earlier results
// stay available.
TEST_F(Evaluation, ABatchClickedThroughWritesTheFiles) {
  fill_batch("1-3");
  QTest::keyClicks(std::get<1>(tab->true_label_entries()[0]), "1");
  test::TempDir out;
  // Neither "new" nor "results" exists yet; the evaluation has to make both levels.
  type("save_direc_entry", QString::fromStdString(out.file("new/results")));
  // An ending in capitals must be understood as PDF and kept as typed in the file's name.
  type("superplot_name_entry", "super.PDF");
  type("excel_file_name_entry", "book.xlsx");
  run_and_wait();
  EXPECT_EQ(tab->status_text(),
            "Analysis complete. Results are ready. Use the result buttons to open plots.");
  EXPECT_EQ(tab->status_role(), "success");
  EXPECT_TRUE(dialogs->shown.empty()) << dialogs->shown.front().toStdString();
  EXPECT_TRUE(fs::exists(out.file("new/results/super.PDF")));
  // Its name was not typed, so this file shows that an untouched entry falls back to its default.
  EXPECT_TRUE(fs::exists(out.file("new/results/Nearest_Node_Global_Scatterplot.png")));
  EXPECT_TRUE(fs::exists(out.file("new/results/book.xlsx")));
  click("Get Superplot");
  click("Get Superplot");
  // Two clicks give two windows: a superplot opens anew each time, unlike a run view, of which
  // there is one per run.
  EXPECT_EQ(tab->findChildren<PlotWindow*>().size(), 2);

  // A failed run afterwards keeps the figures of the successful one.
  const int cells = tab->latest_superplot()->rows * tab->latest_superplot()->columns;
  // Only the keyword file changes, to a name that does not exist, so everything else that worked a
  // moment ago still would.
  type("key_file_entry", QString::fromStdString(out.file("missing.key")));
  run_and_wait();
  EXPECT_EQ(tab->status_text(), "Analysis failed. Check error message.");
  EXPECT_EQ(tab->status_role(), "danger");
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_TRUE(dialogs->shown[0].startsWith("Analysis Error|An error occurred during analysis:\n"));
  // The count of grid cells was taken before the failure; an equal count shows that the failed run
  // did not replace the figure.
  EXPECT_EQ(tab->latest_superplot()->rows * tab->latest_superplot()->columns, cells);
}

// One failing setting per case, each ending in a dialog with a different title: "Value Error",
// "File Error:" or "Analysis Error". The title depends on the kind of exception, so the whole text
// is compared.
TEST_F(Evaluation, ErrorKindsReachTheirDialogs) {
  test::TempDir other;
  test::write_file(other.file("bad.key"), "*KEYWORD\n");
  test::write_file(other.file("taken"), "");
  const struct {
    // Applied after fill_batch, so each case spoils a form that would otherwise run.
    std::function<void(Evaluation&)> setup;
    QString shown;
  } cases[] = {
      {[&](Evaluation& t) {
         t.type("key_file_entry", QString::fromStdString(other.file("bad.key")));
       },
       "Value Error|Can not find lab belt node ids in the key file."},
      {[&](Evaluation& t) {
         t.type("save_direc_entry", QString::fromStdString(other.file("taken")));
       },
       QString::fromStdString("File Error:|[Errno 17] File exists: '" + other.file("taken") + "'")},
      {[&](Evaluation& t) {
         t.click("One Simulation Run");
         t.type("one_sim_direc_entry", QString::fromStdString(other.path().string()));
         // fill_batch does not touch this entry, which still holds the second case's file. Left
         // there, it could fail this case for the wrong reason.
         t.type("save_direc_entry", "");
       },
       QString::fromStdString(
           "Analysis Error|An error occurred during analysis:\nNo binout file found in " +
           other.path().string() + ".")},
  };
  for (const auto& c : cases) {
    // The list is kept across cases, so it is emptied for the count of one below to hold each
    // time.
    dialogs->shown.clear();
    fill_batch("1");
    c.setup(*this);
    run_and_wait();
    ASSERT_EQ(dialogs->shown.size(), 1u) << c.shown.toStdString();
    EXPECT_EQ(dialogs->shown[0], c.shown);
    EXPECT_EQ(tab->status_text(), "Analysis failed. Check error message.");
  }
}

// Follows the numbers through the result table: shown rounded, sorted and copied in full, and
// saved to files that must not replace an input.
TEST_F(Evaluation, ResultTableWindowSortsCopiesAndSaves) {
  fill_batch("3, 1-2");
  run_and_wait();
  ASSERT_TRUE(dialogs->shown.empty()) << dialogs->shown.front().toStdString();
  // Run 3 of the demo stops by error before the max time.
  EXPECT_TRUE(find<QPushButton>("warnings")->isVisible());
  click("Get Result Table");
  auto* window = tab->findChild<ResultTableWindow*>();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Result Table");
  QTableWidget* table = window->table();
  ASSERT_EQ(table->columnCount(), 12);
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->horizontalHeaderItem(10)->text(), "Minimal right x distance");
  EXPECT_EQ(table->horizontalHeaderItem(11)->text(), "Health");
  const std::vector<ResultRow>& rows = tab->latest_evaluation()->rows;
  // Returns precision first, then recall; the summary shows them in columns 0 and 1 in that order.
  const auto [lp, lr] = calculate_precision_recall(rows, Side::Left);
  EXPECT_EQ(window->summary()->horizontalHeaderItem(1)->text(), "Left Recall");
  EXPECT_EQ(window->summary()->item(0, 1)->text().toStdString(), fmt::format("{:.3f}", lr));
  EXPECT_EQ(window->summary()->item(0, 0)->text().toStdString(), fmt::format("{:.3f}", lp));

  // Numbers shown with three decimals, sorted by their full value, told in
  // full on hover; the copy follows the order shown and keeps every digit.
  table->sortItems(9, Qt::DescendingOrder);
  std::vector<double> full;
  for (int r = 0; r < 3; ++r) {
    // The cell shows three decimals, and the first line of its tooltip holds the whole number.
    // Reading that back gives the values the sort really went by.
    full.push_back(table->item(r, 9)->toolTip().section('\n', 0, 0).toDouble());
    EXPECT_EQ(table->item(r, 9)->text().toStdString(), fmt::format("{:.3f}", full.back()));
  }
  std::vector<double> expected;
  for (const ResultRow& r : rows) expected.push_back(r.left_min);
  // Sorting through reverse iterators puts the largest first, to match the descending order asked
  // of the table.
  std::sort(expected.rbegin(), expected.rend());
  EXPECT_EQ(full, expected);
  // Rows 0 and 1, columns 8 and 9: a column copied as its shown text beside a distance copied with
  // each of its digits.
  table->setRangeSelected(QTableWidgetSelectionRange(0, 8, 1, 9), true);
  table->setFocus();
  QTest::keySequence(table, QKeySequence::Copy);
  const QString copied = QApplication::clipboard()->text();
  const auto digits = [](double v) { return QString::fromStdString(fmt::format("{}", v)); };
  // After sorting, a row of the table is no longer the same row of the evaluation, so the run is
  // found again by its left minimum. This needs the minima of the demo runs to differ.
  const auto row_of = [&](int r) {
    return *std::find_if(rows.begin(), rows.end(), [&](const ResultRow& x) {
      return x.left_min == full[static_cast<std::size_t>(r)];
    });
  };
  EXPECT_EQ(copied, table->item(0, 8)->text() + "\t" + digits(row_of(0).left_min) + "\n" +
                        table->item(1, 8)->text() + "\t" + digits(row_of(1).left_min) + "\n");

  test::TempDir out;
  // Not onto a file the evaluation read (here a name of its own for the keyword file).
  fs::create_hard_link(dir_->file("demo/model.key"), out.file("key.csv"));
  dialogs->chosen = QString::fromStdString(out.file("key.csv"));
  dialogs->shown.clear();
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (b->text() == "Save CSV") QTest::mouseClick(b, Qt::LeftButton);
  }
  // Entry 0 is the save dialog itself and entry 1 the refusal. The link has another name than the
  // keyword file, so comparing paths as text would not have noticed that they are one file.
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_EQ(dialogs->shown[1].toStdString(),
            "Value Error|the result table would be written to " + out.file("key.csv") +
                ", which is the keyword file " + dir_->file("demo/model.key") +
                " read as an input: nothing was written.");
  EXPECT_EQ(test::read_file(out.file("key.csv")), test::read_file(dir_->file("demo/model.key")));
  dialogs->chosen = QString::fromStdString(out.file("table.csv"));
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (b->text() == "Save CSV") QTest::mouseClick(b, Qt::LeftButton);
  }
  // The saved table is in the evaluation's order with full numbers, whatever order the window was
  // sorted to above.
  EXPECT_EQ(test::read_file(out.file("table.csv")), result_table_csv(rows));
  dialogs->chosen = QString::fromStdString(out.file("curves"));
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (b->text() == "Save curves") QTest::mouseClick(b, Qt::LeftButton);
  }
  // Written on a worker; the button is off meanwhile.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->curves_running(); }, 20000));
  // The worker is done, but the button is switched on again by an event that still waits; one turn
  // of the loop delivers it.
  QTest::qWait(0);
  EXPECT_TRUE(window->findChild<QPushButton*>("Save curves")->isEnabled());
  for (const char* run : {"1", "2", "3"}) {
    EXPECT_TRUE(fs::exists(out.file(std::string("curves/run_") + run + "_distances.csv")));
  }
}

// "Save Report" writes the report on a worker; the command in it, run by the
// command line, gives the window's results.
TEST_F(Evaluation, SaveReportAndItsCommandReproducesTheResults) {
  fill_batch("3, 1-2");
  // The rows are in ascending order whatever was typed, so entry 0 is run 1 and entry 2 is run 3.
  QTest::keyClicks(std::get<1>(tab->true_label_entries()[0]), "1");
  QTest::keyClicks(std::get<2>(tab->true_label_entries()[2]), "0");
  click("critical_area_Yes");
  type("pos_thresholdy_entry", "2.5");
  type("neg_thresholdy_entry", "-1");
  click("z_selection_min");
  run_and_wait();
  ASSERT_EQ(tab->status_role(), "success");
  auto* window = static_cast<ResultTableWindow*>(tab->get_result_table());
  test::TempDir out;
  dialogs->chosen = QString::fromStdString(out.file("it's a report.html"));
  QTest::mouseClick(window->findChild<QPushButton*>("Save Report"), Qt::LeftButton);
  // Checked before the event loop turns again, so the worker's end cannot have switched the button
  // back on.
  EXPECT_FALSE(window->findChild<QPushButton*>("Save Report")->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->report_running(); }, 60000));
  QTest::qWait(0);  // the worker's news arrives through the event loop
  EXPECT_TRUE(window->findChild<QPushButton*>("Save Report")->isEnabled());
  const std::string html = test::read_file(out.file("it's a report.html"));
  ASSERT_NE(html.find("<section id=\"summary\">"), std::string::npos);
  const std::string open = "<pre id=\"command\">";
  const std::size_t at = html.find(open) + open.size();
  std::string command = html.substr(at, html.find("</pre>", at) - at);
  // The ampersand has to come last. The text "&lt;" is written "&amp;lt;" in HTML; decoding the
  // ampersand first would make it "&lt;" and then wrongly "<".
  for (const auto& [entity, text] :
       {std::pair{"&#39;", "'"}, std::pair{"&quot;", "\""}, std::pair{"&lt;", "<"},
        std::pair{"&gt;", ">"}, std::pair{"&amp;", "&"}}) {
    for (std::size_t k = command.find(entity); k != std::string::npos; k = command.find(entity))
      command.replace(k, std::string(entity).size(), text);
  }
  ASSERT_EQ(command.rfind("submarining-cli evaluate ", 0), 0u) << command;
  // The report names the program as a user would type it; here the path of the built one takes its
  // place, so the test does not depend on what is installed.
  command.replace(0, std::string("submarining-cli").size(), SUBMARINING_CLI);
  // popen passes the command to a shell, so its quoting is tried out as well. Standard error is
  // dropped because only the JSON on standard output is compared.
  FILE* p = ::popen((command + " --format json --quiet 2>/dev/null").c_str(), "r");
  std::string printed;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) printed.append(buffer, n);
  // pclose returns a wait status, from which the exit code has to be taken out.
  EXPECT_EQ(WEXITSTATUS(::pclose(p)), 0) << command;
  std::ostringstream window_json;
  write_result_json(window_json, tab->latest_evaluation()->indicator_name,
                    tab->latest_evaluation()->rows);
  // Compared as text, so a setting missing from the command or a digit lost in it shows up as a
  // difference.
  EXPECT_EQ(printed, window_json.str()) << command;

  // A report that cannot be written says why, as the other Save buttons do.
  dialogs->shown.clear();
  // A plain file stands where the report's folder would have to be, so the folder cannot be made.
  test::write_file(out.file("taken"), "");
  dialogs->chosen = QString::fromStdString(out.file("taken/r.html"));
  QTest::mouseClick(window->findChild<QPushButton*>("Save Report"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->report_running(); }, 60000));
  // The error's dialog may come a little after the worker has ended, so the test waits for the
  // second entry rather than reading it at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs->shown.size() == 2; }, 5000));
  EXPECT_EQ(dialogs->shown[0], "save|HTML files (*.html)");
  EXPECT_EQ(dialogs->shown[1].toStdString(),
            "File Error:|[Errno 17] File exists: '" + out.file("taken") + "'");
  window->close();
}

// The run view, opened from the result table and from the superplot: the
// table's facts and numbers, the slider moving cursor and side view, one
// window per run, and a run folder gone since the evaluation.
TEST_F(Evaluation, RunViewFromBothPlacesWithTheTablesNumbers) {
  fill_batch("3, 1-2");
  QTest::keyClicks(std::get<1>(tab->true_label_entries()[1]), "1");
  run_and_wait();
  ASSERT_EQ(tab->status_role(), "success");
  // Holds the evaluation for the length of the test, so references into its records stay good
  // whatever the tab does.
  const std::shared_ptr<const sm::Evaluation> evaluation = tab->latest_evaluation();
  auto* table_window = static_cast<ResultTableWindow*>(tab->get_result_table());
  QTableWidget* table = table_window->table();
  // Runs in ascending order.
  EXPECT_EQ(table->item(0, 0)->text(), "1");
  EXPECT_EQ(table->item(2, 0)->text(), "3");
  // Run 3 of the demo stops by error: its row is marked, its reasons at hand.
  EXPECT_EQ(table->item(2, 11)->text(), "failed");
  EXPECT_TRUE(
      table->item(2, 0)->toolTip().startsWith("Health: failed. the solver says error "
                                              "termination"))
      << table->item(2, 0)->toolTip().toStdString();
  EXPECT_TRUE(table->item(0, 0)->toolTip().isEmpty());
  // Row 1 is run 2, the one labelled above.
  table->setCurrentCell(1, 0);
  RunViewWindow* view = table_window->open_run();
  ASSERT_NE(view, nullptr);
  // The run's files are read off the window's thread, and until then there are no curves to ask
  // about.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->loaded(); }, 20000));
  EXPECT_EQ(view->windowTitle(), "Run 2");
  // The energies beside the histories: the six of the demo's glstat, the ratio in a corner.
  EXPECT_EQ(view->energies()->graphCount(), 6);
  EXPECT_EQ(view->energies()->graph(0)->name(), "Total");
  const std::size_t row = 1;  // the window evaluates in ascending order
  const RunRecord& record = evaluation->records[row];
  ASSERT_EQ(record.row.run, 2);
  const QString facts = view->facts();
  for (const std::string& part :
       {fmt::format("minimal distance: {:.3f} at t = ", record.row.left_min),
        fmt::format("minimal distance: {:.3f} at t = ", record.row.right_min),
        std::string("prediction: ") + to_text(record.row.left_prediction),
        "Keyword file: " + dir_->file("demo/model.key"),
        "Run folder: " + dir_->file("demo/2_run")}) {
    EXPECT_TRUE(facts.contains(QString::fromStdString(part))) << part << "\n"
                                                              << facts.toStdString();
  }
  // At each minimum the side view draws the table's distance, to the last bit.
  for (const Side side : kBothSides) {
    const std::vector<double>& history = record.distances(side);
    // The first of equal minima, as an index into the states. Stepping there must draw the very
    // number in the table, compared without tolerance.
    const auto k = static_cast<std::size_t>(std::min_element(history.begin(), history.end()) -
                                            history.begin());
    view->set_step(k);
    EXPECT_EQ(view->drawn_distance(side), record.row.minimum(side)) << side_key(side);
  }
  // It opened at the smaller minimum; the slider moves cursor and side view.
  auto* slider = view->findChild<QSlider*>();
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->accessibleName(), "run_time");
  slider->setValue(0);
  // Kept to show that the belt's drawn point has moved once the slider is at the last state.
  const QVector<double> start_x = {view->side_view()->graph(0)->data()->at(0)->key};
  slider->setValue(static_cast<int>(record.times.size() - 1));
  EXPECT_EQ(view->step(), record.times.size() - 1);
  EXPECT_EQ(view->cursor_time(), record.times.back());
  EXPECT_NE(view->side_view()->graph(0)->data()->at(0)->key, start_x[0]);
  EXPECT_EQ(view->findChild<QLabel*>()->text().left(4), "t = ");
  // "Play" walks through the states until "Pause"; the top view shows y.
  auto* play = view->findChild<QPushButton*>("Play");
  // The slider stands at the last state here, so a different step below shows that "Play" left it
  // and did not stop at the end.
  const std::size_t before = view->step();
  QTest::mouseClick(play, Qt::LeftButton);
  EXPECT_EQ(play->text(), "Pause");
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->step() != before; }, 5000));
  QTest::mouseClick(play, Qt::LeftButton);
  EXPECT_EQ(play->text(), "Play");
  view->set_top_view(true);
  EXPECT_EQ(view->side_view()->yAxis->label(), "y (global)");
  // Opened again: the same window.
  EXPECT_EQ(table_window->open_run(), view);
  // From the superplot: a double-click on the cell of run 3.
  click("Get Superplot");
  // Takes the last plot window found; it has to be on screen and drawn before its cells have
  // places that can be clicked.
  PlotWindow* plot = tab->findChildren<PlotWindow*>().back();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(plot));
  plot->plot()->replot();
  // The third cell belongs to run 3, since the cells follow the ascending runs.
  const QPoint centre = plot->plot()->axisRects()[2]->rect().center();
  QTest::mouseDClick(plot->plot(), Qt::LeftButton, {}, centre);
  RunViewWindow* third = nullptr;
  // The double-click hands back no pointer, so the new window is looked for among the
  // application's top-level windows by its run.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* v = qobject_cast<RunViewWindow*>(w); v != nullptr && v->run() == 3) third = v;
  }
  ASSERT_NE(third, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return third->loaded(); }, 20000));
  // Saved as shown.
  test::TempDir out;
  dialogs->chosen = QString::fromStdString(out.file("run.png"));
  third->save();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !third->saving(); }, 20000));
  // A PNG file begins with one byte outside ASCII followed by these three letters.
  EXPECT_EQ(test::read_file(out.file("run.png")).substr(1, 3), "PNG");
  third->close();
  view->close();
  // A run folder gone since the evaluation: the usual dialog, and the window goes.
  fs::rename(dir_->file("demo/1_run"), dir_->file("demo/gone"));
  dialogs->shown.clear();
  table->setCurrentCell(0, 0);
  // A QPointer turns null when the window is deleted, which a plain pointer could not tell.
  QPointer<RunViewWindow> failing = table_window->open_run();
  const bool shown = QTest::qWaitFor([&] { return !dialogs->shown.empty(); }, 20000);
  // The folder gets its name back before the result is asserted. A failed ASSERT leaves the test
  // at once, and later tests would then miss run 1 of the shared batch.
  fs::rename(dir_->file("demo/gone"), dir_->file("demo/1_run"));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(dialogs->shown[0].startsWith("Analysis Error|")) << dialogs->shown[0].toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return failing.isNull() || !failing->isVisible(); }, 5000));
  table_window->close();
}

// "Open Run" acts on the selection however it was made: here through the
// selection model, as a screen reader selects, with the current cell elsewhere.
TEST_F(Evaluation, OpenRunActsOnTheSelectionNotTheCurrentCell) {
  fill_batch("1-3");
  run_and_wait();
  auto* window = static_cast<ResultTableWindow*>(tab->get_result_table());
  QTableWidget* table = window->table();
  // -1 stands for no selected run, which is the state of a table just opened.
  EXPECT_EQ(window->selected_run_row(), -1);
  table->setCurrentCell(0, 0);
  table->selectionModel()->clearSelection();  // a current cell, nothing selected
  EXPECT_EQ(window->selected_run_row(), -1);
  // A cell in the middle of the row is named, and the Rows flag widens it to the whole row, so the
  // run cannot be taken from the chosen cell's column.
  table->selectionModel()->select(table->model()->index(2, 3),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Makes sure the case is the one meant: current cell in row 0, selection in row 2. Were both in
  // one row, the test could not tell which of them is used.
  ASSERT_EQ(table->currentRow(), 0);
  RunViewWindow* view = window->open_run();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->run(), 3);
  EXPECT_TRUE(dialogs->shown.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->loaded(); }, 20000));
  view->close();
  window->close();
}

// Closing a run view while its run is read returns at once, however long
// the reading takes (a slow share: here a keyword file that blocks on open).
TEST_F(Evaluation, ClosingARunViewDuringItsLoadReturnsAtOnce) {
  fill_batch("1");
  run_and_wait();
  ASSERT_EQ(tab->status_role(), "success");
  auto* window = static_cast<ResultTableWindow*>(tab->get_result_table());
  const std::string key = dir_->file("demo/model.key");
  // The real file is set aside and a named pipe takes its place. Opening a pipe for reading blocks
  // until something opens it for writing, so the reader hangs for as long as the test wants.
  fs::rename(key, key + ".kept");
  ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
  window->table()->selectRow(0);
  QPointer<RunViewWindow> view = window->open_run();
  ASSERT_NE(view, nullptr);
  // Time for the worker to reach the pipe, so that the window is closed in the middle of a load.
  QTest::qWait(50);
  EXPECT_FALSE(view->loaded());
  QElapsedTimer clock;
  clock.start();
  view->close();
  // Deferred deletion normally waits for the event loop. Asking for these events by type carries
  // it out now, inside the measured time, without letting other events run.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_LT(clock.elapsed(), 100);
  EXPECT_TRUE(view.isNull());
  // The reader gets an empty file and ends; what it found goes nowhere.
  const int writer = ::open(key.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ::close(writer);
  // Time for the released reader to finish. If it still tried to report to the closed window, the
  // dialog would be recorded here.
  QTest::qWait(200);
  // The pipe goes only after the reader has let go of it, and the keyword file returns for the
  // tests that follow.
  fs::remove(key);
  fs::rename(key + ".kept", key);
  EXPECT_TRUE(dialogs->shown.empty());
  window->close();
}

// The run view saved as PDF or SVG on a device that refuses the bytes: an
// error naming the file, and the old file as it was.
TEST_F(Evaluation, RunViewSaveOnAFullDeviceCommitsNothing) {
  fill_batch("1");
  run_and_wait();
  auto* window = static_cast<ResultTableWindow*>(tab->get_result_table());
  window->table()->selectRow(0);
  RunViewWindow* view = window->open_run();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->loaded(); }, 20000));
  test::TempDir out;
  for (const char* name : {"run.pdf", "run.svg"}) {
    // Known content, so that a file cut short or emptied could be told from one left alone.
    test::write_file(out.file(name), "old");
    dialogs->shown.clear();
    dialogs->chosen = QString::fromStdString(out.file(name));
    {
      // Files may grow to 8 KiB here and in the drawer started now: room for
      // the drawer's job (about 3 KiB), none for the file (PDF 15, SVG 60 KiB).
      const test::FileSizeLimit full(8192);
      view->save();
      // Waits inside the block, so the size limit holds until the save has ended and is lifted
      // before the checks below.
      ASSERT_TRUE(QTest::qWaitFor([&] { return !view->saving(); }, 20000));
    }
    ASSERT_EQ(dialogs->shown.size(), 2u) << name;
    EXPECT_TRUE(dialogs->shown[1].startsWith("Analysis Error|") &&
                dialogs->shown[1].contains(QString::fromStdString(out.file(name))))
        << dialogs->shown[1].toStdString();
    EXPECT_EQ(test::read_file(out.file(name)), "old") << name;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out.path()))
      left.push_back(e.path().filename().string());
    // Counts what is in the folder to catch temporary files left behind: one file in the first
    // round, two in the second, where run.pdf is still there.
    EXPECT_EQ(left.size(), 1u + (std::string(name) == "run.svg")) << name;
  }
  view->close();
  window->close();
}

// "Calibration" opens a window that computes off the window's thread and
// shows the table per side and the ROC and risk curves.
TEST_F(Evaluation, CalibrationWindowShowsTheTableAndCurves) {
  fill_batch("1-3");
  // The labels come from a file this time; without labels there would be no classes to calibrate
  // against.
  type("true_label_file_entry", QString::fromStdString(dir_->file("demo/labels.csv")));
  run_and_wait();
  ASSERT_EQ(tab->status_role(), "success");
  auto* table_window = static_cast<ResultTableWindow*>(tab->get_result_table());
  QTest::mouseClick(table_window->findChild<QPushButton*>("Calibration"), Qt::LeftButton);
  // value(0) gives null for an empty list, where an index would read past its end, so a window
  // that did not open is reported by the next line.
  CalibrationWindow* window = table_window->findChildren<CalibrationWindow*>().value(0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Calibration");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->ready(); }, 20000));
  QTableWidget* table = window->table();
  EXPECT_EQ(table->accessibleName(), "calibration_table");
  // One indicator over left, right and both sides makes three rows, the last for both together.
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->item(0, 0)->text(), "Nearest Node Global");
  EXPECT_EQ(table->item(0, 1)->text(), "left");
  EXPECT_EQ(table->item(2, 1)->text(), "both");
  // Its numbers are the study's.
  const IndicatorCalibration expected = calibrate(*tab->latest_evaluation());
  // The study is computed a second time here from the same evaluation, and the window must show
  // its counts, not merely something plausible.
  EXPECT_EQ(table->item(2, 2)->text(),
            QString("%1 (%2 yes)").arg(expected.both.runs).arg(expected.both.positives));
  EXPECT_EQ(window->plot()->axisRects().size(), 6);
  EXPECT_TRUE(dialogs->shown.empty());
  window->close();
  table_window->close();
}

// "Design Parameters" asks for the table, joins and studies it off the
// window's thread, and ranks the parameters; a table that does not fit the
// runs is an error dialog, and the window goes.
TEST_F(Evaluation, DesignParametersWindow) {
  fill_batch("1-3");
  run_and_wait();
  ASSERT_EQ(tab->status_role(), "success");
  auto* table_window = static_cast<ResultTableWindow*>(tab->get_result_table());
  auto* button = table_window->findChild<QPushButton*>("Design Parameters");
  ASSERT_NE(button, nullptr);
  dialogs->chosen.reset();  // the file dialog cancelled: nothing opens
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(table_window->findChildren<DesignWindow*>().empty());

  test::TempDir dir;
  // Built to hit three cases at once: "seat" holds no numbers and is not fitted, run 9 was not
  // evaluated, and the runs that were have a row each. Two parameters remain.
  test::write_file(dir.file("doe.csv"),
                   "Simulation run,angle,height,seat\n1,10,3,A\n2,30,2,B\n3,20,1,A\n9,1,1,C\n");
  dialogs->chosen = QString::fromStdString(dir.file("doe.csv"));
  QTest::mouseClick(button, Qt::LeftButton);
  DesignWindow* window = table_window->findChildren<DesignWindow*>().value(0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Design Parameters");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->ready(); }, 20000));
  QTableWidget* table = window->table();
  EXPECT_EQ(table->accessibleName(), "parameter_table");
  ASSERT_EQ(table->rowCount(), 2);
  ASSERT_EQ(table->columnCount(), 5);
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Spearman ρ left");
  // Three runs: rank correlations, but no surface and so no sensitivity.
  const DesignStudy& d = *window->study();
  // The rows may be ranked, so the parameter is read from the row's name and then looked up by its
  // place in the table: angle 0, height 1.
  for (int row = 0; row < 2; ++row) {
    const std::string name = table->item(row, 0)->text().toStdString();
    const std::size_t j = name == "angle" ? 0 : 1;
    EXPECT_EQ(table->item(row, 1)->text().toStdString(),
              fmt::format("{:.3f}", d.left.spearman[j]->rho));
    EXPECT_EQ(table->item(row, 3)->text(), "n/a");
  }
  const QString state = window->findChild<QLabel*>("design_state")->text();
  EXPECT_TRUE(state.contains("not fitted (not numbers): seat")) << state.toStdString();
  // Run 3 of the demo stops by error: the study leaves it out and says so.
  EXPECT_TRUE(state.contains("Left side: 2 runs are too few for a surface")) << state.toStdString();
  EXPECT_TRUE(state.contains("1 run is left out of the studies by its health (failed): 3"))
      << state.toStdString();
  EXPECT_TRUE(state.contains("has a row for run 9, which was not evaluated"));
  EXPECT_EQ(window->plot()->axisRects().size(), 6);
  EXPECT_TRUE(dialogs->shown.empty());
  QPointer<DesignWindow> closed = window;
  window->close();
  // Waits until the window is deleted, so the search for the next one cannot find this one first.
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }, 20000));

  // Run 2 has no row while runs 1 and 3 do. The error must name that run.
  test::write_file(dir.file("short.csv"), "Simulation run,angle\n1,10\n3,20\n");
  dialogs->chosen = QString::fromStdString(dir.file("short.csv"));
  QTest::mouseClick(button, Qt::LeftButton);
  QPointer<DesignWindow> failing = table_window->findChildren<DesignWindow*>().value(0);
  // Here the window's disappearance is the expected outcome: it goes once the failed join has been
  // reported.
  ASSERT_TRUE(QTest::qWaitFor([&] { return failing.isNull(); }, 20000));
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].toStdString(),
            "Analysis Error|An error occurred during analysis:\nRun 2 has no row in the parameter "
            "table " +
                dir.file("short.csv") + ".");
  table_window->close();
}

// "Compare with…" takes a result file as the baseline of the evaluation in
// the window, compares off the window's thread and shows the runs, the
// summary and the figure; the comparison report is saved on a worker. A
// file of another indicator is an error dialog, and the window goes.
TEST_F(Evaluation, ComparisonWindow) {
  fill_batch("1-3");
  type("true_label_file_entry", QString::fromStdString(dir_->file("demo/labels.csv")));
  run_and_wait();
  ASSERT_EQ(tab->status_role(), "success");
  // A copy, because the baseline is made from these rows by changing them.
  const std::vector<ResultRow> here = tab->latest_evaluation()->rows;
  // The baseline: runs 1 and 2 a millimetre further from the belt, and a run 9.
  std::vector<ResultRow> base = {here[0], here[1], here[0]};
  // Differences are this evaluation minus the baseline, so a baseline larger by 1 shows as -1.000:
  // on the left for run 1 in column 3, on the right for run 2 in column 7.
  base[0].left_min += 1;
  base[1].right_min += 1;
  base[2].run = 9;
  test::TempDir dir;
  std::ostringstream json;
  write_result_json(json, "Nearest Node Global", base);
  test::write_file(dir.file("base.json"), json.str());
  auto* table_window = static_cast<ResultTableWindow*>(tab->get_result_table());
  dialogs->chosen = QString::fromStdString(dir.file("base.json"));
  QTest::mouseClick(table_window->findChild<QPushButton*>("Compare with…"), Qt::LeftButton);
  ComparisonWindow* window = table_window->findChildren<ComparisonWindow*>().value(0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Comparison");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->ready(); }, 20000));
  QTableWidget* table = window->table();
  EXPECT_EQ(table->accessibleName(), "comparison_table");
  // Only runs 1 and 2 are in both results. Run 9 and run 3 have no partner and are named in the
  // line of text instead.
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(0, 0)->text(), "1");
  EXPECT_EQ(table->item(0, 3)->text().toStdString(), "-1.000");
  EXPECT_EQ(table->item(1, 7)->text().toStdString(), "-1.000");
  const QString state = window->findChild<QLabel*>("comparison_state")->text();
  EXPECT_TRUE(state.contains("Only in the baseline: 9; only in the variant: 3"))
      << state.toStdString();
  EXPECT_TRUE(state.contains("Left: 2 runs in both")) << state.toStdString();
  EXPECT_EQ(window->plot()->axisRects().size(), 2);
  EXPECT_TRUE(dialogs->shown.empty());

  // The folder "out" is not made by the test, so saving the report has to create it.
  dialogs->chosen = QString::fromStdString(dir.file("out/comparison.html"));
  QTest::mouseClick(window->findChild<QPushButton*>("Save Report"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->report_running(); }, 60000));
  const std::string report = test::read_file(dir.file("out/comparison.html"));
  EXPECT_NE(report.find("<h1>Submarining comparison: Nearest Node Global</h1>"), std::string::npos);
  EXPECT_NE(report.find("the evaluation in the window"), std::string::npos);
  QPointer<ComparisonWindow> closed = window;
  window->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }, 20000));

  std::ostringstream other;
  // The same rows under another indicator's name, so the refusal can only be due to the name.
  write_result_json(other, "Nearest Node Local", base);
  test::write_file(dir.file("local.json"), other.str());
  dialogs->chosen = QString::fromStdString(dir.file("local.json"));
  QTest::mouseClick(table_window->findChild<QPushButton*>("Compare with…"), Qt::LeftButton);
  QPointer<ComparisonWindow> failing = table_window->findChildren<ComparisonWindow*>().value(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return failing.isNull(); }, 20000));
  // The list was last seen empty after the comparison; opening a baseline file adds no entry, but
  // saving the report did.
  ASSERT_EQ(dialogs->shown.size(), 2u);  // the save dialog, then the error
  EXPECT_EQ(dialogs->shown[1].toStdString(),
            "Value Error|" + dir.file("local.json") +
                " holds results of the indicator \"Nearest Node Local\", not \"Nearest Node "
                "Global\".");
  table_window->close();
}

// Warnings do not make an evaluation fail: the status line reports success, and a separate line
// counts them and opens their text.
TEST_F(Evaluation, WarningsLineOpensTheList) {
  fill_batch("1-2");
  // Far beyond the end of the demo runs, so each of the two ends before the max time and gives one
  // warning.
  type("max_time_entry", "40");
  run_and_wait();
  EXPECT_EQ(tab->status_text(),
            "Analysis complete. Results are ready. Use the result buttons to open plots.");
  auto* line = find<QPushButton>("warnings");
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(line->accessibleName(), "warnings");
  EXPECT_EQ(line->text(), "2 warnings");
  click("warnings");
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_TRUE(dialogs->shown[0].startsWith("Warnings|run 1 ends at time 1.9"))
      << dialogs->shown[0].toStdString();
  EXPECT_TRUE(dialogs->shown[0].contains("\nrun 2 ends at time 1.9"));
  // A later run without causes hides the line.
  type("max_time_entry", "1");
  // The line's widget is the same one as before and is only hidden; the pointer taken above stays
  // in use.
  run_and_wait();
  EXPECT_FALSE(line->isVisible());
}

// Runs large enough that an evaluation lasts many turns of the event loop.
class LongRuns : public Evaluation {
 protected:
  // Hides the function of the same name in Evaluation, which therefore does not run for this
  // suite. Hence the folder of its own, and fill_long in place of fill_batch.
  static void SetUpTestSuite() {
    long_dir_ = new test::TempDir;
    DemoOptions o;
    o.runs = 12;
    o.states = 400;
    o.nodes = 200;
    write_demo_batch(long_dir_->file("demo"), o);
  }
  static void TearDownTestSuite() { delete long_dir_; }
  // An empty `out` leaves the save folder blank, for a run whose results stay in the window.
  void fill_long(const QString& runs, const std::string& out) {
    click("Multiple Simulation Runs");
    type("multi_sim_direc_entry", QString::fromStdString(long_dir_->file("demo")));
    type("sim_indices_entry", runs);
    click("Confirm");
    type("key_file_entry", QString::fromStdString(long_dir_->file("demo/model.key")));
    type("max_time_entry", "30");
    type("save_direc_entry", QString::fromStdString(out));
  }
  static test::TempDir* long_dir_;
};
test::TempDir* LongRuns::long_dir_ = nullptr;

// Looks at the window during a run: the timer shows that its thread is free, the progress bar
// moves, and controls that would disturb the run are locked.
TEST_F(LongRuns, EventLoopTurnsWhileProgressAdvances) {
  test::TempDir out;
  fill_long("1-12", out.file("o"));
  int ticks = 0;
  QTimer timer;
  // Counts turns of the event loop. If the evaluation blocked the window's thread, the timer could
  // not fire.
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(2);
  auto* bar = tab->findChild<QProgressBar*>("evaluation_progress");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->accessibleName(), "evaluation_progress");
  EXPECT_FALSE(bar->isVisible());
  int highest = 0;
  // The largest value is recorded as it passes, since the bar is hidden again by the time the run
  // is over.
  QObject::connect(bar, &QProgressBar::valueChanged,
                   [&](int v) { highest = std::max(highest, v); });
  // The plain click rather than run_and_wait, so the state during the run can be checked before
  // waiting.
  click("run_button");
  EXPECT_TRUE(tab->evaluation_running());
  EXPECT_EQ(tab->status_text(), "I am calculating, please wait...");
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(find<QPushButton>("Cancel")->isVisible());
  for (const char* locked : {"run_button", "Confirm", "Rename", "Undo rename",
                             "Multiple Simulation Runs", "Select Key File"}) {
    EXPECT_FALSE(find<QAbstractButton>(locked)->isEnabled()) << locked;
  }
  // Unlike the locked ones, the result buttons stay usable, as they show finished results and do
  // not touch the run.
  EXPECT_TRUE(find<QAbstractButton>("Get Superplot")->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->evaluation_running(); }, 120000));
  EXPECT_GT(ticks, 0);     // the window's thread went on while the runs were evaluated
  EXPECT_EQ(highest, 12);  // every run finished, then the writing step
  EXPECT_EQ(tab->status_text(),
            "Analysis complete. Results are ready. Use the result buttons to open plots.");
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(find<QPushButton>("Cancel")->isVisible());
  EXPECT_TRUE(find<QAbstractButton>("Confirm")->isEnabled());
  EXPECT_TRUE(fs::exists(out.file("o/Nearest_Node_Global_Superplot.png")));
}

TEST_F(LongRuns, CancelWritesNothingAndKeepsThePreviousFigures) {
  test::TempDir out;
  // A first, finished run of two gives the test something to keep; two rows can later be told from
  // the twelve of the cancelled run.
  fill_long("1-2", "");
  run_and_wait();
  ASSERT_EQ(tab->latest_evaluation()->rows.size(), 2u);
  fill_long("1-12", out.file("new/o"));
  click("run_button");
  // Clicked straight after the start, while the twelve runs are under way. The wait below is still
  // needed, because cancelling asks the worker to stop and does not end it on the spot.
  click("Cancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->evaluation_running(); }, 120000));
  EXPECT_EQ(tab->status_text(), "Evaluation cancelled.");
  EXPECT_EQ(tab->status_role(), "secondary");
  EXPECT_TRUE(dialogs->shown.empty());
  EXPECT_FALSE(fs::exists(out.file("new")));  // the folder made for it went again
  EXPECT_EQ(tab->latest_evaluation()->rows.size(), 2u);
  EXPECT_EQ(tab->latest_superplot()->cells.size(), 2u);
  // An output folder that existed keeps only what it had.
  fs::create_directories(out.file("kept"));
  test::write_file(out.file("kept/mine.txt"), "mine");
  type("save_direc_entry", QString::fromStdString(out.file("kept")));
  click("run_button");
  click("Cancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->evaluation_running(); }, 120000));
  // Counts the folder's entries: mine.txt and nothing besides, so neither results nor half-written
  // files were left.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.file("kept")), fs::directory_iterator()), 1);
  // A full run afterwards succeeds.
  run_and_wait();
  EXPECT_EQ(tab->status_text(),
            "Analysis complete. Results are ready. Use the result buttons to open plots.");
  // The form was not filled in again, so this also shows that a cancelled run leaves the settings
  // ready for the next one.
  EXPECT_EQ(tab->latest_evaluation()->rows.size(), 12u);
  EXPECT_TRUE(fs::exists(out.file("kept/Nearest_Node_Global_Detail_Output.xlsx")));
}

// Uses a whole main window, as the point is what its closing does to a run in progress.
TEST_F(LongRuns, ClosingTheMainWindowCancelsTheRun) {
  test::TempDir out;
  QWidget root;
  MainApplication app(&root, dialogs);
  root.show();
  NN3GlobalTab* t = app.tab;
  t->findChild<QRadioButton*>("Multiple Simulation Runs")->click();
  t->entry("multi_sim_direc_entry")->setText(QString::fromStdString(long_dir_->file("demo")));
  t->entry("sim_indices_entry")->setText("1-12");
  t->findChild<QPushButton*>("Confirm")->click();
  t->entry("key_file_entry")->setText(QString::fromStdString(long_dir_->file("demo/model.key")));
  t->entry("max_time_entry")->setText("30");
  t->entry("save_direc_entry")->setText(QString::fromStdString(out.file("o")));
  t->findChild<QPushButton*>("run_button")->click();
  ASSERT_TRUE(t->evaluation_running());
  // The close event is handled within this call. The next line looks at the run without turning
  // the event loop, so closing has to wait for the worker itself.
  root.close();
  EXPECT_FALSE(t->evaluation_running());  // cancelled, and its worker has ended
  EXPECT_FALSE(fs::exists(out.file("o")));
}

// Widgets made, and made off the window's thread: every widget sends itself
// a Create event from its constructor, on the thread that makes it, and the
// test's application object counts them (see main).
std::thread::id gui_thread;
// Atomic, since a widget made on a worker thread would be counted from that thread.
std::atomic<int> widgets_made{0};
std::atomic<int> widgets_off_gui_thread{0};

TEST_F(LongRuns, FiguresMakeNoWidgetOffTheWindowThreadWhileDialogsComeAndGo) {
  // The tab of this test was counted when it was made, so the counts start again from here.
  widgets_made = widgets_off_gui_thread = 0;
  // The user opens and closes windows while the figures are written, as
  // "Get Superplot" and "Get Result Table" allow.
  int dialogs_shown = 0;
  QTimer churn;
  // A timer of interval 0 fires whenever the event loop is otherwise idle, which makes dialogs
  // appear and vanish throughout the writing of the figures.
  QObject::connect(&churn, &QTimer::timeout, [&] {
    auto* d = new QDialog(tab.get());
    d->show();
    d->move(dialogs_shown % 200, 10);
    d->close();
    delete d;
    ++dialogs_shown;
  });
  churn.start(0);
  test::TempDir out;
  // The second round writes the superplot as PDF, the others as PNG, so both ways of drawing are
  // run while the dialogs come and go.
  for (int round = 0; round < 3; ++round) {
    fill_long("1-12", out.file("o" + std::to_string(round)));
    type("superplot_name_entry", round == 1 ? "s.pdf" : "s.png");
    run_and_wait();
    EXPECT_EQ(tab->status_role(), "success") << round;
    EXPECT_TRUE(
        fs::exists(out.file("o" + std::to_string(round) + "/Nearest_Node_Global_Scatterplot.png")));
  }
  churn.stop();
  EXPECT_GT(dialogs_shown, 3);
  // Guards the check below: if the counter saw no widgets at all, a count of zero off the thread
  // would prove nothing.
  EXPECT_GE(widgets_made, dialogs_shown);  // the count sees widgets
  EXPECT_EQ(widgets_off_gui_thread, 0);
}

// "Next Runs" in the "Design Parameters" window: the proposals computed off
// the window's thread, in the table and on the risk maps, numbered on from
// the table's largest run; a bounds file that misses a parameter is an error
// dialog; "Save CSV" writes them, and never over the parameter table.
TEST(NextRunsWindow, ProposesShowsAndSaves) {
  test::TempDir dir;
  DemoOptions o;
  // The demo table has four parameters, for which a full quadratic needs 1 + 4 + 4 + 6 = 15
  // coefficients and so at least 30 runs. With 20 the response surface is the linear one.
  o.runs = 20;
  o.states = 20;
  o.nodes = 40;
  write_demo_batch(dir.file("demo"), o);
  EvaluationRequest r;
  std::vector<std::int64_t> runs;
  for (int i = 1; i <= o.runs; ++i) runs.push_back(i);
  r.settings = test::batch_settings(dir.file("demo"), std::move(runs), 1.5);
  r.names = default_output_names(r.kind);
  // Evaluated directly, without a tab, since the window needs only the finished evaluation and the
  // path of the table.
  const auto evaluation = std::make_shared<const sm::Evaluation>(evaluate(r));
  auto dialogs = std::make_shared<FakeDialogs>();
  auto* window = new DesignWindow(evaluation, dir.file("demo/doe.csv"), dialogs, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->ready(); }, 20000));
  NextRunsPanel* panel = window->next_runs();
  QSpinBox* count = nullptr;
  // Picked by its accessible name, as the panel may have more than one number box.
  for (QSpinBox* box : panel->findChildren<QSpinBox*>())
    if (box->accessibleName() == "next_runs_count") count = box;
  ASSERT_NE(count, nullptr);
  count->setValue(4);
  auto* propose = panel->findChild<QPushButton*>("Propose");
  QTest::mouseClick(propose, Qt::LeftButton);
  EXPECT_FALSE(propose->isEnabled());  // while it computes
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->ready(); }, 20000));
  EXPECT_TRUE(dialogs->shown.empty()) << dialogs->shown.front().toStdString();
  QTableWidget* table = panel->table();
  EXPECT_EQ(table->accessibleName(), "next_runs_table");
  ASSERT_EQ(table->rowCount(), 4);
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "seat_ramp_angle");
  // Column 0 is the run and 1 to 4 are the parameters, so the left side's numbers begin at 5.
  EXPECT_EQ(table->horizontalHeaderItem(5)->text(), "Left mu");
  EXPECT_EQ(table->item(0, 0)->text(), "21");
  EXPECT_EQ(panel->figure()->plot()->axisRects().size(), 2);
  const QString state = panel->findChild<QLabel*>("next_runs_state")->text();
  EXPECT_TRUE(state.contains("Expected misclassified share of the box before them: "))
      << state.toStdString();

  // Bounds for one of the four parameters; the message names lap_belt_angle, the next in the
  // table's order.
  test::write_file(dir.file("bounds.csv"), "Parameter,Min,Max\nseat_ramp_angle,5,20\n");
  dialogs->chosen = QString::fromStdString(dir.file("bounds.csv"));
  QTest::mouseClick(panel->findChild<QPushButton*>("Bounds File…"), Qt::LeftButton);
  QTest::mouseClick(propose, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs->shown.empty(); }, 20000));
  EXPECT_TRUE(dialogs->shown[0].contains("has no bounds for the parameter \"lap_belt_angle\"."))
      << dialogs->shown[0].toStdString();
  dialogs->shown.clear();
  // Goes back from the incomplete file to the ranges of the table.
  QTest::mouseClick(panel->findChild<QPushButton*>("Table Ranges"), Qt::LeftButton);

  // Read before the attempt, so the parameter table can be compared with itself afterwards.
  const std::string doe = test::read_file(dir.file("demo/doe.csv"));
  dialogs->chosen = QString::fromStdString(dir.file("demo/doe.csv"));
  QTest::mouseClick(panel->findChild<QPushButton*>("Save CSV"), Qt::LeftButton);
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_TRUE(dialogs->shown[1].contains("which is the parameter table read as an input"))
      << dialogs->shown[1].toStdString();
  EXPECT_EQ(test::read_file(dir.file("demo/doe.csv")), doe);
  dialogs->chosen = QString::fromStdString(dir.file("next.csv"));
  QTest::mouseClick(panel->findChild<QPushButton*>("Save CSV"), Qt::LeftButton);
  const std::string csv = test::read_file(dir.file("next.csv"));
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "Simulation run,seat_ramp_angle,lap_belt_angle,belt_pretension,armrest_height,Left "
            "mu,Left sigma,Left U,Right mu,Right sigma,Right U");
  // Five line ends: the heading and the four proposals.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);
  delete window;
}

TEST(Renaming, RenameAndUndoWithConfirmation) {
  auto dialogs = std::make_shared<FakeDialogs>();
  NN3GlobalTab tab(nullptr, dialogs);
  test::TempDir dir;
  // Capitals sort before small letters, so the order is C, a, b and the new names are 1_C, 2_a and
  // 3_b.
  for (const char* d : {"b", "a", "C"}) fs::create_directory(dir.path() / d);
  test::write_file(dir.file("x.txt"), "");
  tab.findChild<QRadioButton*>("Multiple Simulation Runs")->click();
  tab.entry("multi_sim_direc_entry")->setText(QString::fromStdString(dir.path().string()));
  // Answering no to the confirmation must leave the folders as they are.
  dialogs->answer_yes = false;
  tab.rename();
  EXPECT_TRUE(fs::exists(dir.path() / "a"));
  dialogs->answer_yes = true;
  tab.rename();
  for (const char* d : {"1_C", "2_a", "3_b", "x.txt"}) EXPECT_TRUE(fs::exists(dir.path() / d)) << d;
  EXPECT_EQ(dialogs->shown.back(), "Success|All folders have been renamed successfully.");
  // Names that already have a number get another in front; each undo then takes off one, so two
  // are needed to return to the start.
  tab.rename();
  EXPECT_TRUE(fs::exists(dir.path() / "1_1_C"));  // numbered again
  tab.undo_rename();
  for (const char* d : {"1_C", "2_a", "3_b"}) EXPECT_TRUE(fs::exists(dir.path() / d)) << d;
  // Has its number at the end, not in front, so the undo must pass it by.
  fs::create_directory(dir.path() / "notes_1");
  tab.undo_rename();
  for (const char* d : {"C", "a", "b", "notes_1"}) EXPECT_TRUE(fs::exists(dir.path() / d)) << d;
  tab.entry("multi_sim_direc_entry")->setText("/nonexistent/dir");
  tab.rename();
  EXPECT_EQ(dialogs->shown.back(),
            "Error|The specified directory /nonexistent/dir does not exist.");
}

TEST(MainWindow, OnePageNamedNND) {
  QWidget root;
  MainApplication app(&root, std::make_shared<FakeDialogs>());
  EXPECT_EQ(app.notebook->count(), 1);
  EXPECT_EQ(app.notebook->tabText(0), "NND");
  EXPECT_NE(dynamic_cast<NN3GlobalTab*>(app.notebook->widget(0)), nullptr);
}

TEST(VezidTabs, DefaultsAndPretensioningEntries) {
  auto dialogs = std::make_shared<FakeDialogs>();
  VezidGlobalTab global(nullptr, dialogs);
  EXPECT_EQ(global.entry("superplot_name_entry")->text(), "Vezid_Global_Superplot.png");
  EXPECT_NE(global.entry("pretensioning_time_entry"), nullptr);
  // This frame belongs to the nearest-node tab; the search by object name has to come back empty
  // here.
  EXPECT_EQ(
      global.findChild<QGroupBox*>("Z-selection: belt node choice within lateral candidate set"),
      nullptr);
  VezidLocalTab local(nullptr, dialogs);
  EXPECT_EQ(local.entry("excel_file_name_entry")->text(), "Vezid_Local_Detail_Output.xlsx");
  local.findChild<QRadioButton*>("Multiple Simulation Runs")->click();
  // The same run twice gives two rows whose pretensioning entries share one name, so the count is
  // taken over the name instead of looking for a single entry.
  local.entry("sim_indices_entry")->setText("2,2");
  local.update_table();
  ASSERT_EQ(local.form().pretensioning_time_entries->size(), 2u);
  EXPECT_EQ(local.findChildren<QLineEdit*>("pretensioning_time_entry_2").size(), 2);
}

// The wheel over the true-label table scrolls the tab; the table keeps its place.
TEST_F(Tab, WheelOverTheLabelTableScrollsTheTab) {
  // A low window and forty label rows, so that both the tab and the table within it have something
  // to scroll.
  tab->resize(900, 300);
  click("Multiple Simulation Runs");
  type("sim_indices_entry", "1-40");
  click("Confirm");
  QScrollBar* tab_bar = tab->findChild<QScrollArea*>("canvas")->verticalScrollBar();
  QScrollArea* table = nullptr;
  for (QScrollArea* a : tab->findChildren<QScrollArea*>()) {
    // The tab's own scroll area is named "canvas"; the other one is the label table.
    if (a->objectName() != "canvas") table = a;
  }
  ASSERT_NE(table, nullptr);
  // Lets the layout settle first, as the scroll ranges are not right until then.
  QApplication::processEvents();
  const int tab_before = tab_bar->value();
  const int table_before = table->verticalScrollBar()->value();
  // One notch towards the user, an angle of -120, sent to the table's viewport, where it would
  // arrive with the pointer there.
  QWheelEvent wheel(QPointF(10, 10), table->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(table->viewport(), &wheel);
  EXPECT_EQ(table->verticalScrollBar()->value(), table_before);
  EXPECT_EQ(tab_bar->value(), tab_before + tab_bar->singleStep());
}

// An exception leaving a slot reaches the dialog of its kind, and the program goes on.
TEST(Application, ExceptionsLeavingSlotsReachTheDialog) {
  auto dialogs = std::static_pointer_cast<FakeDialogs>(app_dialogs);
  dialogs->shown.clear();
  // Thrown from the event loop and not from the test's body, so the exceptions take the path of
  // one that leaves a slot. The dialogs must come in the order the timers were set.
  QTimer::singleShot(0, [] { throw std::bad_alloc(); });
  QTimer::singleShot(0, [] { throw ValueError("typed text"); });
  QTimer::singleShot(0, [] { throw FileExistsError("[Errno 17] File exists: 'out'"); });
  QTest::qWait(20);
  EXPECT_EQ(dialogs->shown,
            (std::vector<QString>{
                "Analysis Error|An error occurred during analysis:\nstd::bad_alloc",
                "Value Error|typed text", "File Error:|[Errno 17] File exists: 'out'"}));
}

TEST(Wheel, WholeNotchesScrollTheTab) {
  NN3GlobalTab tab(nullptr, std::make_shared<FakeDialogs>());
  tab.resize(900, 300);
  tab.show();
  QScrollBar* bar = tab.findChild<QScrollArea*>("canvas")->verticalScrollBar();
  // With too short a range the bar would stop at its end and the steps counted below would come
  // out wrong.
  ASSERT_GT(bar->maximum(), 3 * bar->singleStep());
  bar->setValue(bar->singleStep() * 2);
  const int start = bar->value();
  // A notch is 120 and a negative angle scrolls down: -240 moves two steps, 60 is half a notch and
  // moves nothing, and 120 goes one step back up.
  tab.on_wheel(-240);
  EXPECT_EQ(bar->value(), start + 2 * bar->singleStep());
  tab.on_wheel(60);
  EXPECT_EQ(bar->value(), start + 2 * bar->singleStep());
  tab.on_wheel(120);
  EXPECT_EQ(bar->value(), start + bar->singleStep());
}

}  // namespace
}  // namespace sm

int main(int argc, char** argv) {
  // Must be set before the application object is made, which is when Qt chooses its platform; the
  // tests then need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  sm::app_dialogs = std::make_shared<sm::FakeDialogs>();
  // Counts the widgets made, and those made off the window's thread.
  class CountingApplication : public sm::Application {
   public:
    using sm::Application::Application;
    // Events sent or posted through Qt pass through notify, so a widget's creation is seen here on
    // the thread it happens on. The event is passed on unchanged.
    bool notify(QObject* receiver, QEvent* event) override {
      if (event->type() == QEvent::Create && receiver->isWidgetType()) {
        ++sm::widgets_made;
        if (std::this_thread::get_id() != sm::gui_thread) ++sm::widgets_off_gui_thread;
      }
      return sm::Application::notify(receiver, event);
    }
  };
  // Set before the application and hence before its widgets, as the comparison above needs it from
  // the first one.
  sm::gui_thread = std::this_thread::get_id();
  CountingApplication app(argc, argv, sm::app_dialogs);
  testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  // Every test of the windows (ctest runs each in a process of its own):
  // no worker of theirs (evaluation, export, reading, study) made a widget.
  if (sm::widgets_off_gui_thread != 0) {
    std::cerr << sm::widgets_off_gui_thread << " widgets were made off the window's thread\n";
    // Fails the process even when the tests themselves passed, since a widget made off the thread
    // need not disturb the test that caused it.
    return 1;
  }
  return failed;
}
