/*
 * Compares a stored baseline with the evaluation at hand and shows the changes as a text summary,
 * a sortable table and a figure. The constructor builds the widgets and starts reading and
 * comparing on a worker; show_comparison then fills them and turns the save button on. The
 * comparison is kept as a shared constant object, so a report being written on another thread can
 * use it without copying. On failure the window shows the dialog, emits computed() and closes.
 */
#include "app/comparison_window.h"

#include <fmt/format.h>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/background_save.h"
#include "app/error_dialog.h"
#include "app/off_thread.h"
#include "app/table_items.h"
#include "outputs/comparison_outputs.h"
#include "results/result_file.h"
#include "results/shown_number.h"
#include "study/comparison_figure.h"

namespace sm {

namespace {

std::string optional_number(const std::optional<double>& v) {
  return v ? shown_number(*v) : std::string("n/a");
}

// Runs 3 and 7 give "3, 7"; an empty list gives "none", so the sentence around it stays readable.
std::string runs_list(const std::vector<std::int64_t>& runs) {
  if (runs.empty()) return "none";
  std::string text;
  for (const std::int64_t r : runs) text += (text.empty() ? "" : ", ") + std::to_string(r);
  return text;
}

// Builds one line for a side, adding the later parts only when their values exist. A side without
// a mean delta reads "n/a" there.
std::string side_summary(const char* side, const SideSummary& s) {
  std::string text = fmt::format(
      "{}: {} runs in both, flipped no to yes {}, yes to no {}, mean delta {}", side, s.runs,
      s.flips_no_to_yes, s.flips_yes_to_no, s.mean_delta ? shown_number(*s.mean_delta) : "n/a");
  // max_abs_delta_run is read without a check of its own, so it must be set whenever max_abs_delta
  // is.
  if (s.max_abs_delta)
    text += fmt::format(", largest |delta| {} (run {})", shown_number(*s.max_abs_delta),
                        *s.max_abs_delta_run);
  // The baseline precision decides whether the whole part on agreement with labels appears; the
  // other three rates may still be missing and then read "n/a". The p value has four significant
  // digits, so 0.0123456 is shown as 0.01235.
  if (s.precision_baseline) {
    text += fmt::format("; precision {} to {}, recall {} to {}; McNemar b {}, c {}, exact p {:.4g}",
                        optional_number(s.precision_baseline), optional_number(s.precision_variant),
                        optional_number(s.recall_baseline), optional_number(s.recall_variant),
                        s.mcnemar_b, s.mcnemar_c, s.mcnemar_p);
  }
  return text;
}

}  // namespace

// The input files are copied out of the variant here, before the pointer is moved into the
// worker's task further down.
ComparisonWindow::ComparisonWindow(std::shared_ptr<const Evaluation> variant,
                                   std::string baseline_file, std::shared_ptr<Dialogs> dialogs,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(std::move(dialogs)), inputs_(variant->inputs) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Comparison");
  state_ = new QLabel("Reading the baseline and comparing...");
  state_->setObjectName("comparison_state");
  state_->setWordWrap(true);
  state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  table_ = new QTableWidget(0, 11);
  table_->setAccessibleName("comparison_table");
  table_->setHorizontalHeaderLabels({"Simulation number", "Left baseline", "Left variant",
                                     "Left delta", "Left flipped", "Right baseline",
                                     "Right variant", "Right delta", "Right flipped", "Left class",
                                     "Right class"});
  table_->verticalHeader()->setVisible(false);
  figure_ = new FigureView;
  figure_->setMinimumSize(800, 400);
  save_button_ = new QPushButton("Save Report");
  save_button_->setObjectName("Save Report");
  // Off until show_comparison has something to save.
  save_button_->setEnabled(false);
  connect(save_button_, &QPushButton::clicked, this, [this] { save_report(); });
  // The save helper is given the button, so the button has to exist first. It takes the member
  // dialogs_, as the parameter was moved from in the initializer list.
  report_save_ = std::make_unique<BackgroundSave>(save_button_, dialogs_, this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(state_);
  layout->addWidget(table_, 1);
  layout->addWidget(figure_, 1);
  layout->addLayout(buttons);
  resize(1250, 900);
  // The task owns the variant and the file name and does not use the window. The variant's own
  // health exclusion is passed to the comparison.
  compute_off_thread<Comparison>(
      this,
      [variant = std::move(variant), file = std::move(baseline_file)] {
        // A file of several indicators gives the one evaluated here.
        return compare_results(read_result_file(file, variant->indicator_name),
                               evaluation_results(*variant),
                               variant->request.settings.health_exclusion);
      },
      [this](Comparison c) { show_comparison(std::move(c)); },
      [this](const std::exception_ptr& failure) {
        // Listeners are told before close(), because closing also schedules the window's deletion.
        // comparison_ stays null, so ready() is false in their handlers.
        show_error(*dialogs_, this, failure);
        emit computed();
        close();
      });
}

// Defined here, where BackgroundSave is a complete type, as its unique_ptr requires. report_save_
// is the last member and so the first destroyed: a save under way is cancelled and waited for
// while the other members still exist.
ComparisonWindow::~ComparisonWindow() = default;

void ComparisonWindow::show_comparison(Comparison c) {
  // From here on the comparison is not changed, which lets the window and a save worker read it at
  // the same time.
  comparison_ = std::make_shared<const Comparison>(std::move(c));
  const Comparison& d = *comparison_;
  std::string state = fmt::format("{}: this evaluation (variant) against {} (baseline, {})",
                                  d.baseline.indicator, d.baseline.file, to_text(d.baseline.kind));
  state += "\nOnly in the baseline: " + runs_list(d.only_in_baseline) +
           "; only in the variant: " + runs_list(d.only_in_variant);
  state += "\n" + side_summary("Left", d.left);
  state += "\n" + side_summary("Right", d.right);
  for (const std::string& w : d.warnings) state += "\nWarning: " + w;
  state_->setText(QString::fromStdString(state));
  // With sorting on, setting a cell in the sorted column could move its row at once, and the cells
  // after it would land in another run's row.
  table_->setSortingEnabled(false);
  table_->setRowCount(static_cast<int>(d.runs.size()));
  for (std::size_t i = 0; i < d.runs.size(); ++i) {
    const RunChange& r = d.runs[i];
    const int row = static_cast<int>(i);
    table_->setItem(row, 0, number_item(static_cast<double>(r.run), QString::number(r.run)));
    // The column counter must follow the header order: 1 to 4 for the left side, 5 to 8 for the
    // right, then 9 and 10 for the two classes.
    int column = 1;
    for (const SideChange* s : {&r.left, &r.right}) {
      table_->setItem(row, column++, number_item(s->baseline));
      table_->setItem(row, column++, number_item(s->variant));
      table_->setItem(row, column++, number_item(s->delta));
      // The cell names both predictions when the side flipped and is empty otherwise, so changed
      // runs stand out.
      table_->setItem(row, column++,
                      text_item(s->flipped ? QString("%1 to %2")
                                                 .arg(to_text(s->prediction_baseline),
                                                      to_text(s->prediction_variant))
                                           : QString()));
    }
    for (const SideChange* s : {&r.left, &r.right}) {
      // An unchanged class is written once; a changed one as the baseline's class, then "to", then
      // the variant's.
      const QString classes =
          s->class_baseline == s->class_variant
              ? QString(to_text(s->class_baseline))
              : QString("%1 to %2").arg(to_text(s->class_baseline), to_text(s->class_variant));
      table_->setItem(row, column++, text_item(classes));
    }
  }
  // With sorting on, the rows start by run, ascending.
  table_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  // Turning sorting on sorts at once by the column of the indicator, so the indicator is set
  // first.
  table_->setSortingEnabled(true);
  table_->resizeColumnsToContents();
  figure_->show_figure(comparison_figure(d));
  save_button_->setEnabled(true);
  emit computed();
}

// Public, so it does not rely on the button being off: it returns quietly without a comparison or
// while a report is being written. Dismissing the file dialog also ends it with nothing written.
void ComparisonWindow::save_report() {
  if (!comparison_ || report_running()) return;
  const auto path = dialogs_->choose_save_file(this, "HTML files (*.html)");
  if (!path) return;
  // Neither the baseline nor a file the evaluation read is replaced.
  InputFiles inputs = inputs_;
  inputs.add(comparison_->baseline.file, "the baseline");
  // The task carries its own path, its own list of input files and a share of the comparison, so
  // it reads no member of the window while it runs. The cancel flag is passed on to the writer.
  report_save_->start([target = path->toStdString(), comparison = comparison_,
                       inputs = std::move(inputs)](const std::atomic<bool>* cancel) {
    save_comparison_outputs(*comparison, "", target, "", inputs, cancel);
  });
}

bool ComparisonWindow::report_running() const { return report_save_->running(); }

// Cancelling only sets a flag. The wait for the worker comes later, when the window is deleted and
// report_save_ with it.
void ComparisonWindow::closeEvent(QCloseEvent* event) {
  // A report being written stops between its steps; the window does not wait here.
  report_save_->cancel();
  QWidget::closeEvent(event);
}

}  // namespace sm
