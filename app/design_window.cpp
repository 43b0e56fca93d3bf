/*
 * Studies how the design parameters in a table relate to one evaluation, and shows the result as a
 * summary, a ranked parameter table, a figure and a page for the next runs. The constructor lays
 * out the widgets and starts the study on a worker, which returns the study together with its
 * warnings. show_study then fills the widgets on success; on failure the dialog is shown,
 * computed() is emitted and the window closes. The finished study is shared with the next-runs
 * panel.
 */
#include "app/design_window.h"

#include <fmt/format.h>

#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/error_dialog.h"
#include "app/off_thread.h"
#include "app/table_items.h"
#include "results/shown_number.h"
#include "study/design_figure.h"
#include "study/study_runs.h"

namespace sm {

namespace {

// A missing correlation reads "n/a"; one without an interval is shown as the bare coefficient.
QString rho(const std::optional<stats::RankCorrelation>& r) {
  if (!r) return "n/a";
  std::string text = shown_number(r->rho);
  if (r->interval)
    text +=
        fmt::format(" ({} to {})", shown_number(r->interval->low), shown_number(r->interval->high));
  return QString::fromStdString(text);
}

}  // namespace

DesignWindow::DesignWindow(std::shared_ptr<const Evaluation> evaluation, std::string table,
                           std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(std::move(dialogs)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Design Parameters");
  state_ = new QLabel("Reading the parameter table and fitting the surfaces...");
  state_->setObjectName("design_state");
  state_->setWordWrap(true);
  table_ = new QTableWidget(0, 5);
  table_->setAccessibleName("parameter_table");
  table_->setHorizontalHeaderLabels({"Parameter", "Spearman ρ left", "Spearman ρ right",
                                     "Sensitivity left", "Sensitivity right"});
  table_->verticalHeader()->setVisible(false);
  figure_ = new FigureView;
  // Works on a copy, since the evaluation is constant and shared. Both evaluation and table are
  // still needed here, so they are moved into the worker's task only at the end of the
  // constructor.
  InputFiles inputs = evaluation->inputs;
  inputs.add(table, "the parameter table");
  next_runs_ = new NextRunsPanel(dialogs_, std::move(inputs));
  // The study's figure at its own size, scrolled when larger than the
  // window; the next runs on a page of their own.
  auto* scroll = new QScrollArea;
  scroll->setWidget(figure_);
  // Not resizable keeps the figure at the size it sets for itself, so scroll bars appear when
  // needed. The next-runs page below is resizable and follows the window's width.
  scroll->setWidgetResizable(false);
  auto* next_scroll = new QScrollArea;
  next_scroll->setWidget(next_runs_);
  next_scroll->setWidgetResizable(true);
  auto* pages = new QTabWidget;
  pages->addTab(scroll, "Study");
  pages->addTab(next_scroll, "Next Runs");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(state_);
  layout->addWidget(table_);
  layout->addWidget(pages, 1);
  resize(1300, 900);
  compute_off_thread<Studied>(
      this,
      [evaluation = std::move(evaluation), table = std::move(table)] {
        // Warnings are gathered through a reference argument and travel back with the study in one
        // value, so the worker never writes to the window.
        Studied studied;
        studied.study = study_design_table(*evaluation, table, studied.warnings);
        return studied;
      },
      [this](Studied studied) { show_study(std::move(studied)); },
      [this](const std::exception_ptr& failure) {
        // computed() goes out before close(), which also schedules the deletion of the window;
        // study_ is still null at that point.
        show_error(*dialogs_, this, failure);
        emit computed();
        close();
      });
}

void DesignWindow::show_study(Studied studied) {
  // Held by a shared pointer because the next-runs panel is handed the same study below.
  study_ = std::make_shared<const DesignStudy>(std::move(studied.study));
  const DesignStudy& d = *study_;
  std::string state = fmt::format("{}: {} runs, {} parameters", d.indicator_name, d.runs.size(),
                                  d.parameters.size());
  if (!d.not_fitted.empty()) {
    state += "; not fitted (not numbers):";
    // The first name follows a space and later ones a comma, as in "not fitted (not numbers): a,
    // b".
    for (std::size_t k = 0; k < d.not_fitted.size(); ++k)
      state += (k == 0 ? " " : ", ") + d.not_fitted[k];
  }
  // A side may add a note, a surface line, both or neither. The surface line gives the fit and the
  // cross-checked Q² of surface and kriging, with "n/a" for a missing one, and then the model
  // chosen for that side.
  for (const bool left : {true, false}) {
    const DesignSide& s = left ? d.left : d.right;
    if (s.note) state += fmt::format("\n{} side: {}", left ? "Left" : "Right", *s.note);
    if (s.surface)
      state += fmt::format("\n{} side: {} surface, R² {}, Q² {}; kriging Q² {}; chosen: {}",
                           left ? "Left" : "Right", to_text(s.surface->kind),
                           shown_number(s.surface->r2),
                           s.surface->q2 ? shown_number(*s.surface->q2) : "n/a",
                           s.q2_kriging ? shown_number(*s.q2_kriging) : "n/a", to_text(s.model));
  }
  // Rows of runs the evaluation did not have are said, not dropped unseen;
  // so are runs left out by their health.
  for (const std::string& w : studied.warnings) state += "\nWarning: " + w;
  if (const auto line = left_out_line(d.left_out, d.exclusion)) state += "\n" + *line;
  state_->setText(QString::fromStdString(state));
  // The parameters by their sensitivity over both sides, largest first.
  const std::size_t p = d.parameters.size();
  // Holds parameter positions in display order: with {2, 0, 1} the first row shows parameter 2. It
  // must have an entry for each of the p parameters, since the loop reads order[k] for every row.
  const std::vector<std::size_t> order = overall_ranking(d);
  table_->setRowCount(static_cast<int>(p));
  for (std::size_t k = 0; k < p; ++k) {
    const std::size_t j = order[k];
    const int row = static_cast<int>(k);
    table_->setItem(row, 0, text_item(d.parameters[j]));
    // The side's vectors are indexed by the parameter's own position j, not by the row k; mixing
    // them up would put values beside the wrong name.
    table_->setItem(row, 1, text_item(rho(d.left.spearman[j])));
    table_->setItem(row, 2, text_item(rho(d.right.spearman[j])));
    // Without a fitted surface the side's sensitivities are not read at all and the cell shows
    // "n/a", while its rank correlation can still be given.
    const auto sensitivity = [&](const DesignSide& s) {
      return s.surface ? shown_text(s.sensitivity[j]) : QString("n/a");
    };
    table_->setItem(row, 3, text_item(sensitivity(d.left)));
    table_->setItem(row, 4, text_item(sensitivity(d.right)));
  }
  table_->resizeColumnsToContents();
  // The figure at its own size, scrolled when larger than the window.
  figure_->show_own_size(design_figure(d));
  // The panel gets its study before computed() is emitted, so a listener finds the table, the
  // figure and the next runs all in place.
  next_runs_->set_study(study_);
  emit computed();
}

}  // namespace sm
