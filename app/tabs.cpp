#include "app/tabs.h"

#include <fmt/format.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <iostream>

#include "app/form_values.h"
#include "base/errors.h"
#include "inputs/run_numbers.h"

namespace sm {

namespace {

void set_names(BaseTab& tab, IndicatorKind kind) {
  const OutputNames names = default_output_names(kind);
  tab.superplot_name = QString::fromStdString(names.superplot);
  tab.scatterplot_name = QString::fromStdString(names.scatterplot);
  tab.excel_file_name = QString::fromStdString(names.workbook);
}

}  // namespace

NN3GlobalTab::NN3GlobalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs)
    : BaseTab(parent, std::move(dialogs)) {
  set_names(*this, IndicatorKind::NNGlobal);
  create_widgets();
}

void NN3GlobalTab::create_widgets() {
  create_sim_type_frame();
  create_simulation_frame();
  create_key_file_Frame();
  create_max_time_frame();
  create_critical_area_frame();
  create_true_label_frame();
  create_save_fig_frame();
  create_x_range_frame();
  create_z_selection_frame();
  create_run_frame();
  create_result_frame();
}

void NN3GlobalTab::run_analysis() {
  const auto request = gather_request(IndicatorKind::NNGlobal);
  if (request) evaluate_and_report(*request);
}

NN3LocalTab::NN3LocalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs)
    : BaseTab(parent, std::move(dialogs)) {
  set_names(*this, IndicatorKind::NNLocal);
  create_widgets();
}

void NN3LocalTab::create_widgets() {
  create_sim_type_frame();
  create_simulation_frame();
  create_key_file_Frame();
  create_max_time_frame();
  create_critical_area_frame();
  create_true_label_frame();
  create_save_fig_frame();
  create_x_range_frame();
  create_run_frame();
  create_result_frame();
}

void NN3LocalTab::run_analysis() {
  const auto request = gather_request(IndicatorKind::NNLocal);
  if (request) evaluate_and_report(*request);
}

VezidLocalTab::VezidLocalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs)
    : VezidLocalTab(parent, std::move(dialogs), false) {}

VezidLocalTab::VezidLocalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs, bool global)
    : BaseTab(parent, std::move(dialogs)) {
  set_names(*this, global ? IndicatorKind::VezidGlobal : IndicatorKind::VezidLocal);
  create_widgets();
}

void VezidLocalTab::create_widgets() {
  create_sim_type_frame();
  create_simulation_frame();
  create_key_file_Frame();
  create_max_time_frame();
  create_critical_area_frame();
  create_pretensioning_time_frame();
  create_true_label_frame();
  create_save_fig_frame();
  create_x_range_frame();
  create_run_frame();
  create_result_frame();
}

void VezidLocalTab::create_pretensioning_time_frame() {
  QGroupBox* frame = add_frame("Pretensioning Time");
  QGridLayout* grid = grid_of(frame);
  grid->setColumnStretch(0, 1);
  auto* fixed = new QWidget;
  fixed->setObjectName("static_pretensiong_time_frame");
  auto* fixed_grid = new QGridLayout(fixed);
  fixed_grid->setColumnStretch(0, 1);
  auto* label = new QLabel("Please input or select the path of the pretensioning time excel file");
  fixed_grid->addWidget(label, 0, 0, Qt::AlignLeft);
  auto* e = new QLineEdit;
  label->setBuddy(e);
  register_entry("pretensioning_time_file_entry", e);
  fixed_grid->addWidget(e, 1, 0);
  create_button(
      fixed_grid, "Select Excel File", [this, e] { select_file(e); }, 1, 1);
  grid->addWidget(fixed, 0, 0, 1, 2);
  dynamic_pretensiong_time_frame_ =
      new QGroupBox("Or input mannually, time unit should be the same as that in binout files");
  dynamic_pretensiong_time_frame_->setAccessibleName(dynamic_pretensiong_time_frame_->title());
  new QGridLayout(dynamic_pretensiong_time_frame_);
  grid->addWidget(dynamic_pretensiong_time_frame_, 1, 0, 1, 4);
}

void VezidLocalTab::update_frames() {
  BaseTab::update_frames();
  clear(dynamic_pretensiong_time_frame_);
  if (sim_run_type == "One Simulation Run") {
    create_label_entry(grid_of(dynamic_pretensiong_time_frame_), "Pretensioning Time:", "", 0, 0,
                       "pretensioning_time_entry");
  }
}

void VezidLocalTab::update_table() {
  const QLineEdit* text = entry("sim_indices_entry");
  bool parses = text != nullptr;
  if (parses) {
    try {
      parse_input(text->text().toStdString());
    } catch (const ValueError&) {
      parses = false;
    }
  }
  BaseTab::update_table();
  if (parses) update_dynamic_pretensiong_time_frame();
}

void VezidLocalTab::update_dynamic_pretensiong_time_frame() {
  clear(dynamic_pretensiong_time_frame_);
  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setMinimumWidth(500);
  area->setFixedHeight(60);
  // The wheel over the table scrolls the whole tab, not the table.
  area->viewport()->installEventFilter(this);
  grid_of(dynamic_pretensiong_time_frame_)->addWidget(area, 0, 0);
  auto* inner = new QWidget;
  auto* grid = new QGridLayout(inner);
  area->setWidget(inner);
  pretensioning_time_entries.emplace();
  int row = 0;
  for (const std::int64_t run : sim_indices) {
    grid->addWidget(new QLabel(QString::number(run)), row, 0, Qt::AlignLeft);
    auto* e = new QLineEdit;
    e->setAccessibleName(QString("pretensioning_time_entry_%1").arg(run));
    e->setObjectName(e->accessibleName());
    grid->addWidget(e, row++, 1);
    pretensioning_time_entries->emplace_back(run, e);
  }
}

bool VezidLocalTab::add_pretensioning(EvaluationRequest& request) const {
  const QLineEdit* file = entry("pretensioning_time_file_entry");
  if (file != nullptr && !file->text().isEmpty()) {
    request.pretensioning_time_excel_file = file->text().toStdString();
    request.pretensioning_time = PretensioningMap{};
    return true;
  }
  // A time that does not convert ends the action without a dialog; this line
  // on the error stream is all that says why.
  const auto not_converted = [](const std::string& why) {
    std::cerr << "Start Evaluation: " << why << std::endl;
    return false;
  };
  const auto text = [](const QLineEdit* e) {
    return "\"" + (e == nullptr ? std::string() : e->text().toStdString()) + "\"";
  };
  PretensioningMap map;
  if (sim_run_type == "One Simulation Run") {
    const QLineEdit* e = entry("pretensioning_time_entry");
    const auto t = entry_real(e);
    if (!t) return not_converted("the pretensioning time is not a number: " + text(e));
    map[0] = *t;
  } else {
    if (!pretensioning_time_entries) {
      return not_converted(
          "no pretensioning times were typed: confirm the simulation indices with \"Confirm\"");
    }
    for (const auto& [run, e] : *pretensioning_time_entries) {
      const auto t = entry_real(e.data());
      if (!t) {
        return not_converted(fmt::format("the pretensioning time of run {} is not a number: {}",
                                         run, text(e.data())));
      }
      map[run] = *t;
    }
  }
  request.pretensioning_time = map;
  return true;
}

void VezidLocalTab::run_analysis() {
  auto request = gather_request(IndicatorKind::VezidLocal);
  if (!request || !add_pretensioning(*request)) return;
  evaluate_and_report(*request);
}

VezidGlobalTab::VezidGlobalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs)
    : VezidLocalTab(parent, std::move(dialogs), true) {}

void VezidGlobalTab::run_analysis() {
  auto request = gather_request(IndicatorKind::VezidGlobal);
  if (!request || !add_pretensioning(*request)) return;
  evaluate_and_report(*request);
}

}  // namespace sm
