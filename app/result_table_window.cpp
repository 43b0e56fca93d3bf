#include "app/result_table_window.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>
#include <set>

#include "app/error_dialog.h"
#include "app/run_view_window.h"
#include "base/errors.h"
#include "base/write_all.h"
#include "report/command_line.h"
#include "report/report_file.h"
#include "results/detail_workbook.h"
#include "results/distance_curves.h"
#include "results/result_csv.h"

namespace sm {

namespace {

// Sorts by the number kept beside the text where there is one; numbers before texts.
class ResultItem : public QTableWidgetItem {
 public:
  using QTableWidgetItem::QTableWidgetItem;
  bool operator<(const QTableWidgetItem& other) const override {
    const QVariant a = data(Qt::UserRole);
    const QVariant b = other.data(Qt::UserRole);
    if (a.isValid() && b.isValid()) return a.toDouble() < b.toDouble();
    if (a.isValid() != b.isValid()) return a.isValid();
    return text() < other.text();
  }
};

QTableWidgetItem* text_item(const QString& text) {
  auto* item = new ResultItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

// Shown with every digit that tells the double apart.
QTableWidgetItem* number_item(double value) {
  QTableWidgetItem* item = text_item(QString::fromStdString(real_text(value)));
  item->setData(Qt::UserRole, value);
  return item;
}

QTableWidgetItem* cell_item(const Cell& cell) {
  if (const double* n = number_of(cell)) return number_item(*n);
  return text_item(QString::fromStdString(cell_text(cell)));
}

QTableWidgetItem* text_item(const std::string& text) {
  return text_item(QString::fromStdString(text));
}

}  // namespace

ResultTableWindow::ResultTableWindow(std::shared_ptr<const Evaluation> evaluation,
                                     std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      evaluation_(std::move(evaluation)),
      dialogs_(std::move(dialogs)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Result Table");
  const std::vector<ResultRow>& rows = evaluation_->rows;

  table_ = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(kResultColumns.size()));
  table_->setAccessibleName("result_table");
  QStringList header;
  for (const char* c : kResultColumns) header << c;
  table_->setHorizontalHeaderLabels(header);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const ResultRow& r = rows[static_cast<std::size_t>(i)];
    QTableWidgetItem* items[] = {number_item(static_cast<double>(r.run)),
                                 cell_item(r.left_observed),
                                 cell_item(r.right_observed),
                                 text_item(r.left_prediction),
                                 text_item(r.right_prediction),
                                 text_item(r.left_band),
                                 text_item(r.right_band),
                                 text_item(r.left_class),
                                 text_item(r.right_class),
                                 number_item(r.left_min),
                                 number_item(r.right_min)};
    items[0]->setText(QString::number(r.run));
    items[0]->setData(Qt::UserRole + 1, i);  // the row of the evaluation, whatever the sorting
    for (int c = 0; c < 11; ++c) table_->setItem(i, c, items[c]);
  }
  table_->setSortingEnabled(true);
  table_->horizontalHeader()->setSortIndicatorShown(true);
  table_->sortItems(0, Qt::AscendingOrder);  // runs in ascending order
  table_->setSelectionBehavior(QAbstractItemView::SelectItems);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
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
  const double values[] = {lp, lr, rp, rr};
  for (int c = 0; c < 4; ++c) summary_->setItem(0, c, number_item(values[c]));
  summary_->resizeColumnsToContents();
  summary_->setFixedHeight(summary_->horizontalHeader()->height() + summary_->rowHeight(0) +
                           2 * summary_->frameWidth());

  auto* save_csv_button = new QPushButton("Save CSV");
  connect(save_csv_button, &QPushButton::clicked, this, [this] { save_csv(); });
  auto* save_curves_button = new QPushButton("Save curves");
  connect(save_curves_button, &QPushButton::clicked, this, [this] { save_curves(); });
  auto* open_run_button = new QPushButton("Open Run");
  open_run_button->setObjectName("Open Run");
  connect(open_run_button, &QPushButton::clicked, this, [this] { open_run(); });
  save_report_button_ = new QPushButton("Save Report");
  save_report_button_->setObjectName("Save Report");
  connect(save_report_button_, &QPushButton::clicked, this, [this] { save_report(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(open_run_button);
  buttons->addStretch(1);
  buttons->addWidget(save_csv_button);
  buttons->addWidget(save_curves_button);
  buttons->addWidget(save_report_button_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addWidget(summary_);
  layout->addLayout(buttons);

  // The view's own Copy takes the current cell only: copy the whole selection.
  table_->installEventFilter(this);
  resize(1200, 500);
}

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

QString ResultTableWindow::selection_text() const {
  // Visual row -> visual column -> text, so that a sorted view copies as shown.
  std::map<int, std::map<int, QString>> cells;
  for (const QModelIndex& index : table_->selectionModel()->selectedIndexes()) {
    cells[index.row()][index.column()] = index.data(Qt::DisplayRole).toString();
  }
  std::set<int> columns;
  for (const auto& [row, by_column] : cells) {
    for (const auto& [column, text] : by_column) columns.insert(column);
  }
  QStringList lines;
  for (const auto& [row, by_column] : cells) {
    QStringList fields;
    for (const int column : columns) {
      const auto it = by_column.find(column);
      fields << (it == by_column.end() ? QString() : it->second);
    }
    lines << fields.join('\t');
  }
  return lines.isEmpty() ? QString() : lines.join('\n') + '\n';
}

void ResultTableWindow::copy_selection() const {
  QApplication::clipboard()->setText(selection_text());
}

void ResultTableWindow::save_csv() {
  const auto path = dialogs_->choose_save_file(this, "CSV files (*.csv)");
  if (!path) return;
  try {
    write_file_atomically(path->toStdString(), result_table_csv(evaluation_->rows));
  } catch (const std::exception& e) {
    show_error(*dialogs_, this, e);
  }
}

ResultTableWindow::~ResultTableWindow() {
  report_cancel_ = true;
  if (report_worker_.joinable()) report_worker_.join();
}

void ResultTableWindow::closeEvent(QCloseEvent* event) {
  report_cancel_ = true;
  QWidget::closeEvent(event);
}

void ResultTableWindow::save_report() {
  if (report_running()) return;
  const auto path = dialogs_->choose_save_file(this, "HTML files (*.html)");
  if (!path) return;
  if (report_worker_.joinable()) report_worker_.join();  // the last one, done
  save_report_button_->setEnabled(false);
  report_done_ = false;
  report_cancel_ = false;
  // The command that reproduces the evaluation, as the command line would have it.
  const std::string command = shell_command(equivalent_command(evaluation_->request));
  report_worker_ =
      std::thread([this, target = path->toStdString(), command, evaluation = evaluation_] {
        std::exception_ptr failure;
        try {
          sm::save_report(*evaluation, target, command, &report_cancel_);
        } catch (...) {
          failure = std::current_exception();
        }
        report_done_ = true;
        // Back on the window's thread; dropped when the window is gone.
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
              save_report_button_->setEnabled(true);
              if (!failure) return;
              try {
                std::rethrow_exception(failure);
              } catch (const Cancelled&) {
              } catch (const std::exception& e) {
                show_error(*dialogs_, this, e);
              }
            },
            Qt::QueuedConnection);
      });
}

RunViewWindow* ResultTableWindow::open_run() {
  const int row = table_->currentRow();
  if (row < 0) {
    dialogs_->information(this, "Open Run", "Select a run in the table first.");
    return nullptr;
  }
  const QVariant index = table_->item(row, 0)->data(Qt::UserRole + 1);
  return open_run_view(evaluation_, static_cast<std::size_t>(index.toInt()), dialogs_, this);
}

void ResultTableWindow::save_curves() {
  const auto dir = dialogs_->choose_directory(this);
  if (!dir) return;
  try {
    write_distance_curves(dir->toStdString(), evaluation_->records);
  } catch (const std::exception& e) {
    show_error(*dialogs_, this, e);
  }
}

}  // namespace sm
