#include "app/tabs.h"

#include <fmt/format.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include "app/form_request.h"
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

IndicatorTab::IndicatorTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs, IndicatorKind kind)
    : BaseTab(parent, std::move(dialogs)), kind_(kind) {
  set_names(*this, kind);
  create_widgets();
}

bool IndicatorTab::has_pretensioning() const {
  return kind_ == IndicatorKind::VezidLocal || kind_ == IndicatorKind::VezidGlobal;
}

void IndicatorTab::create_widgets() {
  create_sim_type_frame();
  create_simulation_frame();
  create_key_file_Frame();
  create_max_time_frame();
  create_critical_area_frame();
  if (has_pretensioning()) create_pretensioning_time_frame();
  create_true_label_frame();
  create_save_fig_frame();
  create_x_range_frame();
  if (kind_ == IndicatorKind::NNGlobal) create_z_selection_frame();
  create_run_frame();
  create_result_frame();
}

void IndicatorTab::run_analysis() {
  const auto request = gather_request(kind_);
  if (request) evaluate_and_report(*request);
}

void IndicatorTab::create_pretensioning_time_frame() {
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

void IndicatorTab::update_frames() {
  BaseTab::update_frames();
  if (dynamic_pretensiong_time_frame_ == nullptr) return;
  clear(dynamic_pretensiong_time_frame_);
  if (sim_run_type == "One Simulation Run") {
    create_label_entry(grid_of(dynamic_pretensiong_time_frame_), "Pretensioning Time:", "", 0, 0,
                       "pretensioning_time_entry");
  }
}

void IndicatorTab::update_table() {
  if (!has_pretensioning()) {
    BaseTab::update_table();
    return;
  }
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

void IndicatorTab::update_dynamic_pretensiong_time_frame() {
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

void IndicatorTab::add_form_values(FormValues& form) const {
  if (!has_pretensioning()) return;
  const auto text_of = [](const QLineEdit* e) -> std::optional<QString> {
    if (e == nullptr) return std::nullopt;
    return e->text();
  };
  form.pretensioning_file = text_of(entry("pretensioning_time_file_entry"));
  form.one_run_pretensioning = text_of(entry("pretensioning_time_entry"));
  if (pretensioning_time_entries) {
    form.run_pretensioning.emplace();
    for (const auto& [run, e] : *pretensioning_time_entries)
      form.run_pretensioning->emplace_back(run, text_of(e.data()));
  }
}

}  // namespace sm
