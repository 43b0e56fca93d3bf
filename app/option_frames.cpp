// The "Max time", "Critical area", z-selection, "X range (optional)", save and
// "Start Evaluation" frames.
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "app/base_tab.h"
#include "app/evaluation_panel.h"
#include "app/form_values.h"

namespace sm {

void BaseTab::create_max_time_frame() {
  QGridLayout* grid = grid_of(add_frame("Max time"));
  grid->setColumnStretch(0, 1);
  auto* label = wrapped_label(
      "Max time (same time unit as in the binout files; it can be equal to or shorter than the "
      "available binout "
      "time, but not longer):");
  auto* e = new QLineEdit;
  label->setBuddy(e);
  register_entry("max_time_entry", e);
  grid->addWidget(label, 0, 0);
  grid->addWidget(e, 0, 1);
}

void BaseTab::create_critical_area_frame() {
  critical_area_frame_ = add_frame("Critical area");
  QGridLayout* grid = grid_of(critical_area_frame_);
  grid->setColumnStretch(0, 1);
  grid->addWidget(new QLabel("Do you want to have a critical area?"), 0, 0, Qt::AlignLeft);
  auto* group = new QButtonGroup(critical_area_frame_);
  for (const QString& v : {QString("Yes"), QString("No")}) {
    auto* b = new QRadioButton(v);
    b->setObjectName("critical_area_" + v);
    b->setChecked(v == has_critical_area_var);
    group->addButton(b);
    grid->addWidget(b, 0, v == "Yes" ? 1 : 2);
    connect(b, &QRadioButton::clicked, this, [this, v] {
      has_critical_area_var = v;
      update_critical_area();
    });
  }
}

void BaseTab::update_critical_area() {
  QGridLayout* grid = grid_of(critical_area_frame_);
  clear_rows_from(grid, 1);
  if (has_critical_area_var != "Yes") return;
  grid->addWidget(new QLabel("Please input the negative and positive distance threshold (mm):"), 1,
                  0, Qt::AlignLeft);
  create_label_entry(grid, "Positive:", "", 1, 1, "pos_thresholdy_entry");
  create_label_entry(grid, "Negative:", "", 1, 3, "neg_thresholdy_entry");
}

void BaseTab::create_z_selection_frame() {
  QGridLayout* grid =
      grid_of(add_frame("Z-selection: belt node choice within lateral candidate set"));
  grid->addWidget(new QLabel("Which belt node is selected from the lateral candidate set?"), 0, 0,
                  1, 2, Qt::AlignLeft);
  auto* group = new QButtonGroup(grid->parentWidget());
  const std::pair<QString, QString> choices[] = {
      {"Most inferior relative to ASIS (max z-distance) — default", "max"},
      {"Closest to ASIS in z-direction (min z-distance)", "min"}};
  int row = 1;
  for (const auto& [text, value] : choices) {
    auto* b = new QRadioButton(text);
    b->setObjectName("z_selection_" + value);
    b->setChecked(value == z_selection_var);
    group->addButton(b);
    grid->addWidget(b, row++, 0, Qt::AlignLeft);
    connect(b, &QRadioButton::clicked, this, [this, value = value] { z_selection_var = value; });
  }
}

void BaseTab::create_x_range_frame() {
  QGridLayout* grid = grid_of(add_frame("X range (optional)"));
  grid->addWidget(
      new QLabel("Please input the range of the x axis in the minimal x distance scatter plot:"), 1,
      0, Qt::AlignLeft);
  create_label_entry(grid, "x_min:", "", 1, 1, "x_min_entry");
  create_label_entry(grid, "x_max:", "", 1, 3, "x_max_entry");
}

void BaseTab::create_save_fig_frame() {
  QGridLayout* grid =
      grid_of(add_frame("Save results (optional, recommended if more than 9 simulation runs)"));
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->addWidget(
      wrapped_label(
          "Please input or select the directory where you want to save the result (if no input, "
          "the results will not be saved):"),
      0, 0, 1, 2);
  auto* e = new QLineEdit;
  label_last(grid, e);  // the hint above names the entry for screen readers
  register_entry("save_direc_entry", e);
  grid->addWidget(e, 1, 0);
  create_button(
      grid, "Select Directory", [this, e] { select_directory(e); }, 1, 1);
  create_label_entry(grid, "Name of the super plot", superplot_name, 2, 0, "superplot_name_entry");
  create_label_entry(grid, "Name of the scatter plot", scatterplot_name, 3, 0,
                     "scatterplot_name_entry");
  create_label_entry(grid, "Name of the excel file", excel_file_name, 4, 0,
                     "excel_file_name_entry");
}

void BaseTab::create_run_frame() {
  evaluation_panel_ = new EvaluationPanel(dialogs_);
  grid_of(add_frame("Start Evaluation"))->addWidget(evaluation_panel_, 0, 0);
  connect(evaluation_panel_, &EvaluationPanel::start_requested, this, [this] { run_analysis(); });
  connect(evaluation_panel_, &EvaluationPanel::cancel_requested, this,
          [this] { cancel_evaluation(); });
}

}  // namespace sm
