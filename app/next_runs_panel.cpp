/*
 * Proposes further simulation runs from a design study and shows them as a table, a figure and a
 * line of text. propose() copies its settings on the window's thread and hands the work to another
 * thread; the result comes back to show_next(), a failure to an error dialog. busy_ spans that
 * time and keeps a second proposal from starting. Nothing can be proposed before set_study(), and
 * nothing saved before a proposal has arrived.
 */
#include "app/next_runs_panel.h"

#include <fmt/format.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/error_dialog.h"
#include "app/off_thread.h"
#include "app/table_items.h"
#include "outputs/next_runs_outputs.h"
#include "results/shown_number.h"
#include "study/design_figure.h"
#include "study/next_runs_output.h"

namespace sm {

namespace {

// The visible text doubles as the object name, so changing a caption also changes the name the
// button is found by.
QPushButton* button(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(text);
  return b;
}

}  // namespace

NextRunsPanel::NextRunsPanel(std::shared_ptr<Dialogs> dialogs, InputFiles inputs, QWidget* parent)
    : QGroupBox("Next Runs", parent), dialogs_(std::move(dialogs)), inputs_(std::move(inputs)) {
  // Widgets created without a parent get one when their layout is attached to the panel below.
  count_ = new QSpinBox;
  count_->setAccessibleName("next_runs_count");
  // The spin box keeps the value within these limits, so propose() can pass it on unchecked.
  count_->setRange(1, kMostNextRuns);
  count_->setValue(10);
  bounds_ = new QLabel("Bounds: the table's ranges");
  bounds_->setObjectName("next_runs_bounds");
  auto* bounds_file = button("Bounds File…", this);
  auto* table_ranges = button("Table Ranges", this);
  propose_ = button("Propose", this);
  save_ = button("Save CSV", this);
  // "Propose" waits for a study, "Save CSV" for at least one proposed run.
  propose_->setEnabled(false);
  save_->setEnabled(false);
  state_ = new QLabel("Where the safe region's edge is least certain: the runs to simulate next.");
  state_->setObjectName("next_runs_state");
  state_->setWordWrap(true);
  table_ = new QTableWidget(0, 0);
  table_->setAccessibleName("next_runs_table");
  table_->verticalHeader()->setVisible(false);
  table_->setMaximumHeight(180);
  figure_ = new FigureView;

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel("Runs to propose"));
  controls->addWidget(count_);
  controls->addWidget(bounds_, 1);
  controls->addWidget(bounds_file);
  controls->addWidget(table_ranges);
  controls->addWidget(propose_);
  controls->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(state_);
  layout->addWidget(table_);
  layout->addWidget(figure_);

  connect(bounds_file, &QPushButton::clicked, this, [this] {
    const auto file = dialogs_->choose_file(
        this, {"All files (*.*)", "CSV files (*.csv)", "Excel files (*.xlsx)"});
    // A cancelled dialog keeps the earlier bounds. A chosen file is only remembered here; it is
    // read with each proposal, so errors in it appear then.
    if (!file) return;
    bounds_file_ = file->toStdString();
    bounds_->setText("Bounds: " + *file);
  });
  connect(table_ranges, &QPushButton::clicked, this, [this] {
    bounds_file_.reset();
    bounds_->setText("Bounds: the table's ranges");
  });
  connect(propose_, &QPushButton::clicked, this, [this] { propose(); });
  connect(save_, &QPushButton::clicked, this, [this] { save_csv(); });
}

// The study is shared and const, so a computation already running keeps the one it started with.
void NextRunsPanel::set_study(std::shared_ptr<const DesignStudy> study) {
  study_ = std::move(study);
  propose_->setEnabled(true);
}

void NextRunsPanel::propose() {
  if (!study_ || busy_) return;
  busy_ = true;
  propose_->setEnabled(false);
  state_->setText("Proposing the next runs...");
  // Study, file name and count are copied into the work, so the other thread touches neither
  // widgets nor members of the panel. Both callbacks run on the window's thread, and only if the
  // panel still exists.
  compute_off_thread<NextRuns>(
      this,
      [study = study_, bounds_file = bounds_file_, count = count_->value()] {
        // Read inside the work: a slow file does not freeze the window, and an exception from it
        // ends in the failure callback.
        const std::vector<ParameterBound> bounds =
            bounds_file
                ? bounds_of(read_bounds_table(*bounds_file), study->parameters, *bounds_file)
                : table_bounds(*study);
        // Numbering goes on after the study's runs: with last_run 24, the value passed is 25.
        return suggest_next_runs(*study, bounds, count, study->last_run + 1);
      },
      [this](NextRuns next) { show_next(std::move(next)); },
      [this](const std::exception_ptr& failure) {
        // The panel is made usable again before the dialog appears, and listeners hear of the end
        // after it.
        busy_ = false;
        propose_->setEnabled(true);
        state_->setText("No runs proposed.");
        show_error(*dialogs_, this, failure);
        emit proposed();
      });
}

void NextRunsPanel::show_next(NextRuns next) {
  busy_ = false;
  propose_->setEnabled(true);
  next_ = std::move(next);
  const NextRuns& n = *next_;
  std::string state = fmt::format(
      "{} runs proposed from {} candidates. Expected misclassified share of the box before them: "
      "{}; least U {}{}.",
      n.runs.size(), n.candidates, shown_number(n.expected_misclassified), shown_number(n.least_u),
      n.least_u > kNextRunsEnoughU ? " (above 2 everywhere: the edge is known)" : "");
  for (const std::string& w : n.warnings) state += "\nWarning: " + w;
  state_->setText(QString::fromStdString(state));
  const std::vector<std::string> columns = next_run_columns(n.parameters);
  // clear() removes items and headers but keeps the table's size, so both counts are set anew; a
  // shorter proposal then leaves no old rows behind.
  table_->clear();
  table_->setColumnCount(static_cast<int>(columns.size()));
  table_->setRowCount(static_cast<int>(n.runs.size()));
  QStringList headers;
  for (const std::string& c : columns) headers << QString::fromStdString(c);
  table_->setHorizontalHeaderLabels(headers);
  std::vector<ProposedRun> marked;
  for (std::size_t r = 0; r < n.runs.size(); ++r) {
    const ProposedPoint& p = n.runs[r];
    const int row = static_cast<int>(r);
    table_->setItem(row, 0, number_item(static_cast<double>(p.run), QString::number(p.run)));
    const std::vector<double> values = next_run_values(p);
    // Column 0 holds the run number, so value c goes to column c + 1; next_run_columns() has to
    // name the columns in the same order.
    for (std::size_t c = 0; c < values.size(); ++c)
      table_->setItem(row, static_cast<int>(c + 1), number_item(values[c]));
    marked.push_back({p.run, p.x});
  }
  table_->resizeColumnsToContents();
  figure_->show_own_size(next_runs_figure(*study_, marked, n.expected_misclassified));
  // A proposal may be empty; then there is nothing to save and the button is switched off.
  save_->setEnabled(!n.runs.empty());
  // Emitted last, so listeners find ready() true and the table and figure filled.
  emit proposed();
}

void NextRunsPanel::save_csv() {
  if (!next_ || !study_) return;
  const auto file = dialogs_->choose_save_file(this, "CSV files (*.csv)");
  if (!file) return;
  // A copy, so that the bounds file is protected from being overwritten for this save only; the
  // panel's own list stays as it was if other bounds are chosen later.
  InputFiles inputs = inputs_;
  if (bounds_file_) inputs.add(*bounds_file_, "the bounds");
  try {
    // A few rows: written here, at once.
    save_next_runs(*study_, *next_, file->toStdString(), "", "", inputs, nullptr);
  } catch (const std::exception& e) {
    show_error(*dialogs_, this, e);
  }
}

}  // namespace sm
