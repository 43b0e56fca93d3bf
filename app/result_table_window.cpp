/*
 * Shows the rows of one evaluation in a sortable table with a one-row summary below, and offers
 * saving, copying and further windows from there. The evaluation is shared and only read, so the
 * saves and the opened windows can hold it as well. Sorting moves the table's rows but not the
 * evaluation's, so each table row carries its evaluation index and selected_run_row() translates a
 * selection through it. The CSV is written directly, while the curves and the report each go
 * through a BackgroundSave, which closing the window cancels.
 */
#include "app/result_table_window.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>

#include "app/background_save.h"
#include "app/calibration_window.h"
#include "app/comparison_window.h"
#include "app/design_window.h"
#include "app/error_dialog.h"
#include "app/run_view_window.h"
#include "app/table_items.h"
#include "base/errors.h"
#include "base/write_all.h"
#include "figures/figure_drawer.h"
#include "outputs/evaluation_outputs.h"
#include "report/command_line.h"
#include "results/detail_workbook.h"
#include "results/distance_curves.h"
#include "results/health_table.h"
#include "results/result_columns.h"
#include "results/result_csv.h"

namespace sm {

namespace {

// The row of the evaluation a table row shows, whatever the sorting.
constexpr int kRowRole = Qt::UserRole + 1;

// Makes the cell according to the column's kind. A label may hold a number or a text: a number
// goes in as a number item, anything else as its text.
QTableWidgetItem* value_item(const ResultRow& row, const ResultColumnInfo& column) {
  const ResultValue v = result_value(row, column.id);
  switch (column.kind) {
    case ColumnKind::RunNumber:
      return number_item(static_cast<double>(v.run), QString::number(v.run));
    case ColumnKind::Label:
      if (const double* n = number_of(*v.label)) return number_item(*n);
      return text_item(cell_text(*v.label));
    case ColumnKind::Word:
      return text_item(QString(v.word));
    case ColumnKind::Distance:
      return number_item(v.distance);
  }
  return text_item(QString());
}

// Failed runs red, suspect ones amber, unknown ones grey: as the report marks them.
QColor health_colour(Verdict v) {
  // Ok has no colour of its own and yields an invalid QColor; the constructor asks for a colour
  // only when the verdict is something else.
  switch (v) {
    case Verdict::Failed:
      return QColor(0xfd, 0xd0, 0xd0);
    case Verdict::Suspect:
      return QColor(0xfd, 0xec, 0xc8);
    case Verdict::Unknown:
      return QColor(0xe8, 0xe8, 0xe8);
    case Verdict::Ok:
      break;
  }
  return {};
}

}  // namespace

// Fills the table while sorting is still off, then sorts it, and makes both background saves
// before the window can be closed or asked whether one is running.
ResultTableWindow::ResultTableWindow(std::shared_ptr<const Evaluation> evaluation,
                                     std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      evaluation_(std::move(evaluation)),
      dialogs_(std::move(dialogs)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Result Table");
  const std::vector<ResultRow>& rows = evaluation_->rows;

  const std::vector<ResultColumnInfo>& columns = result_columns();
  table_ = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(columns.size()));
  table_->setAccessibleName("result_table");
  QStringList header;
  for (const ResultColumnInfo& c : columns) header << c.header;
  table_->setHorizontalHeaderLabels(header);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const ResultRow& r = rows[static_cast<std::size_t>(i)];
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
      table_->setItem(i, c, value_item(r, columns[static_cast<std::size_t>(c)]));
    // Stored while table row i is still evaluation row i. The item in column 0 moves with its row,
    // so if row 4 of the evaluation is sorted to the top, table row 0 still answers 4.
    table_->item(i, 0)->setData(kRowRole, i);
    // A run whose solver record is not ok is marked, its reasons at hand.
    if (r.health.verdict != Verdict::Ok) {
      const QString reasons = QString::fromStdString(reasons_text(r.health));
      for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        QTableWidgetItem* item = table_->item(i, c);
        item->setBackground(health_colour(r.health.verdict));
        const QString health = QString("Health: %1. %2").arg(to_text(r.health.verdict), reasons);
        // A tooltip the item already has is kept, and the health line is added below it.
        item->setToolTip(item->toolTip().isEmpty() ? health : item->toolTip() + "\n" + health);
      }
    }
  }
  // Turned on after the filling, because a sorted table could move a row between setting two of
  // its cells.
  table_->setSortingEnabled(true);
  table_->horizontalHeader()->setSortIndicatorShown(true);
  table_->sortItems(0, Qt::AscendingOrder);  // runs in ascending order
  table_->setSelectionBehavior(QAbstractItemView::SelectItems);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    // Selects the row that was double-clicked first, because open_run() takes its run from the
    // selection.
    table_->selectRow(row);
    open_run();
  });
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->resizeColumnsToContents();

  summary_ = new QTableWidget(1, static_cast<int>(kSummaryColumns.size()));
  summary_->setAccessibleName("result_summary");
  QStringList summary_header;
  for (const char* c : kSummaryColumns) summary_header << c;
  summary_->setHorizontalHeaderLabels(summary_header);
  summary_->setVerticalHeaderLabels({"Summary"});
  const auto [lp, lr] = calculate_precision_recall(rows, Side::Left);
  const auto [rp, rr] = calculate_precision_recall(rows, Side::Right);
  // The order has to match kSummaryColumns: the left side's pair, then the right side's. The loop
  // below runs over the columns, so there must be no more of them than values here.
  const double values[] = {lp, lr, rp, rr};
  for (int c = 0; c < static_cast<int>(kSummaryColumns.size()); ++c)
    summary_->setItem(0, c, number_item(values[c]));
  summary_->resizeColumnsToContents();
  // Just high enough for the header, the single row and the frame at top and bottom: 25 + 30 + 2 *
  // 1 gives 57 pixels.
  summary_->setFixedHeight(summary_->horizontalHeader()->height() + summary_->rowHeight(0) +
                           2 * summary_->frameWidth());

  auto* save_csv_button = new QPushButton("Save CSV");
  connect(save_csv_button, &QPushButton::clicked, this, [this] { save_csv(); });
  auto* save_curves_button = new QPushButton("Save curves");
  save_curves_button->setObjectName("Save curves");
  connect(save_curves_button, &QPushButton::clicked, this, [this] { save_curves(); });
  // Made with its button, which therefore has to exist first; the same goes for the report's save
  // below.
  curves_save_ = std::make_unique<BackgroundSave>(save_curves_button, dialogs_, this);
  auto* open_run_button = new QPushButton("Open Run");
  open_run_button->setObjectName("Open Run");
  connect(open_run_button, &QPushButton::clicked, this, [this] { open_run(); });
  auto* save_report_button = new QPushButton("Save Report");
  save_report_button->setObjectName("Save Report");
  connect(save_report_button, &QPushButton::clicked, this, [this] { save_report(); });
  report_save_ = std::make_unique<BackgroundSave>(save_report_button, dialogs_, this);
  auto* calibration_button = new QPushButton("Calibration");
  calibration_button->setObjectName("Calibration");
  connect(calibration_button, &QPushButton::clicked, this, [this] { open_calibration(); });
  auto* compare_button = new QPushButton("Compare with…");
  compare_button->setObjectName("Compare with…");
  connect(compare_button, &QPushButton::clicked, this, [this] { open_comparison(); });
  auto* design_button = new QPushButton("Design Parameters");
  design_button->setObjectName("Design Parameters");
  connect(design_button, &QPushButton::clicked, this, [this] { open_design(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(open_run_button);
  buttons->addWidget(calibration_button);
  buttons->addWidget(design_button);
  buttons->addWidget(compare_button);
  buttons->addStretch(1);
  buttons->addWidget(save_csv_button);
  buttons->addWidget(save_curves_button);
  buttons->addWidget(save_report_button);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addWidget(summary_);
  layout->addLayout(buttons);

  // The view's own Copy takes the current cell only: copy the whole selection.
  table_->installEventFilter(this);
  resize(1200, 500);
}

// Qt sends ShortcutOverride before the key press. Accepting it claims the key for the table, so it
// arrives as a KeyPress instead of setting off a shortcut. The copy is made on the KeyPress alone,
// so it happens once, and returning true keeps the view's own Copy from running after it.
bool ResultTableWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
      if (event->type() == QEvent::KeyPress) copy_selection();
      event->accept();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Builds tab-separated lines from the selected cells, which need not form a rectangle. Columns
// used by any selected row appear in every line, so the fields stay aligned.
QString ResultTableWindow::selection_text() const {
  // Visual row -> visual column -> text, so that a sorted view copies in its order.
  std::map<int, std::map<int, QString>> cells;
  for (const QModelIndex& index : table_->selectionModel()->selectedIndexes()) {
    // Numbers with every digit, not as rounded for reading.
    const QTableWidgetItem* item = table_->itemFromIndex(index);
    cells[index.row()][index.column()] = item ? copied_text(*item) : QString();
  }
  std::set<int> columns;
  for (const auto& [row, by_column] : cells) {
    for (const auto& [column, text] : by_column) columns.insert(column);
  }
  QStringList lines;
  for (const auto& [row, by_column] : cells) {
    QStringList fields;
    // With "a" in row 0, column 1 and "b" in row 2, column 3, the columns are 1 and 3: the first
    // line is "a" and an empty field, the second an empty field and "b". Row 1 has nothing
    // selected and gives no line.
    for (const int column : columns) {
      const auto it = by_column.find(column);
      fields << (it == by_column.end() ? QString() : it->second);
    }
    lines << fields.join('\t');
  }
  // The last line ends with a newline too, but an empty selection gives an empty text rather than
  // a lone newline.
  return lines.isEmpty() ? QString() : lines.join('\n') + '\n';
}

void ResultTableWindow::copy_selection() const {
  QApplication::clipboard()->setText(selection_text());
}

// Writes the rows in the evaluation's order, whatever the table is sorted by. This runs on the
// window's thread, so a failure can be shown right here.
void ResultTableWindow::save_csv() {
  const auto path = dialogs_->choose_save_file(this, "CSV files (*.csv)");
  if (!path) return;
  try {
    write_file_atomically(path->toStdString(), result_table_csv(evaluation_->rows),
                          "the result table", &evaluation_->inputs);
  } catch (const std::exception& e) {
    show_error(*dialogs_, this, e);
  }
}

// Defined where background_save.h is included, since destroying the two saves needs their full
// type.
ResultTableWindow::~ResultTableWindow() = default;

bool ResultTableWindow::report_running() const { return report_save_->running(); }

bool ResultTableWindow::curves_running() const { return curves_save_->running(); }

void ResultTableWindow::closeEvent(QCloseEvent* event) {
  // A save under way stops between its files; the window does not wait here.
  report_save_->cancel();
  curves_save_->cancel();
  QWidget::closeEvent(event);
}

// Does nothing while a report is still being saved, and checks that before asking for a file. A
// dismissed dialog also ends it without a save.
void ResultTableWindow::save_report() {
  if (report_running()) return;
  const auto path = dialogs_->choose_save_file(this, "HTML files (*.html)");
  if (!path) return;
  // The command that reproduces the evaluation, as the command line would have it.
  const std::string command = shell_command(equivalent_command(evaluation_->request));
  // The task captures copies of the path and the command and a share of the evaluation, but not
  // the window, which may be closed while it runs.
  report_save_->start([target = path->toStdString(), command,
                       evaluation = evaluation_](const std::atomic<bool>* cancel) {
    // The report as the command line writes it, through the same step.
    OutputPlan plan;
    plan.report = target;
    plan.report_command = command;
    OutputControl control;
    // The drawing gets the stop flag it is called with, so a cancel can also reach it between or
    // during figures.
    control.draw = [](const std::vector<FigureFile>& figures, const std::atomic<bool>* stop) {
      draw_figures(figures, stop);
    };
    control.cancel = cancel;
    // The outputs are set up for the one kind this evaluation has, and write() is then given that
    // single evaluation.
    EvaluationOutputs outputs(plan, evaluation->request, {evaluation->request.kind}, control);
    outputs.write({*evaluation});
  });
}

// Gives the evaluation's row for the selected run, or -1 when nothing is selected. The result is
// an index into the evaluation, not a table row.
int ResultTableWindow::selected_run_row() const {
  const QItemSelectionModel* selection = table_->selectionModel();
  const QModelIndexList selected = selection->selectedIndexes();
  if (selected.isEmpty()) return -1;
  // However the selection was made (mouse, keys, a screen reader): the
  // current cell counts only when it is part of it.
  const QModelIndex current = selection->currentIndex();
  int row = current.isValid() && selection->isSelected(current) ? current.row() : -1;
  if (row < 0) {
    // The selected cells come in no promised order, so the topmost row is searched for: cells in
    // rows 5 and 2 give table row 2, which is then translated through kRowRole.
    row = selected.front().row();
    for (const QModelIndex& index : selected) row = std::min(row, index.row());
  }
  return table_->item(row, 0)->data(kRowRole).toInt();
}

// Returns null, after a message, when no run is selected; otherwise the view opened for the run.
RunViewWindow* ResultTableWindow::open_run() {
  const int row = selected_run_row();
  if (row < 0) {
    dialogs_->information(this, "Open Run", "Select a run in the table first.");
    return nullptr;
  }
  return open_run_view(evaluation_, static_cast<std::size_t>(row), dialogs_, this);
}

// Makes a new window on each call, sharing this evaluation. raise() follows show() to bring it in
// front of the others.
QWidget* ResultTableWindow::open_calibration() {
  auto* window = new CalibrationWindow(evaluation_, dialogs_, this);
  window->show();
  window->raise();
  return window;
}

// Returns null without making a window when the file dialog is dismissed. The chosen path is
// passed on as it is; nothing is read here.
QWidget* ResultTableWindow::open_comparison() {
  const auto file =
      dialogs_->choose_file(this, {"All files (*.*)", "Results and reports (*.json *.html)"});
  if (!file) return nullptr;
  auto* window = new ComparisonWindow(evaluation_, file->toStdString(), dialogs_, this);
  window->show();
  window->raise();
  return window;
}

// Works like open_comparison(), with a table of parameters as CSV or Excel file in place of a
// saved result.
QWidget* ResultTableWindow::open_design() {
  const auto file =
      dialogs_->choose_file(this, {"All files (*.*)", "CSV files (*.csv)", "Excel files (*.xlsx)"});
  if (!file) return nullptr;
  auto* window = new DesignWindow(evaluation_, file->toStdString(), dialogs_, this);
  window->show();
  window->raise();
  return window;
}

// Follows the same order as save_report(): a running save, then a dismissed dialog, ends it early.
// The two saves are separate, so curves can be saved while a report is still being written.
void ResultTableWindow::save_curves() {
  if (curves_running()) return;
  const auto dir = dialogs_->choose_directory(this);
  if (!dir) return;
  curves_save_->start(
      [dir = dir->toStdString(), evaluation = evaluation_](const std::atomic<bool>* cancel) {
        write_distance_curves(dir, evaluation->records, cancel, &evaluation->inputs);
      });
}

}  // namespace sm
