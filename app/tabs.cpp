/*
 * Lays out the tab of an indicator and keeps its pretensioning time entries in step with the form.
 * The constructor creates the frames once; afterwards update_frames empties the part for typed
 * times and update_table fills it with a row for each run. What is typed reaches the form model
 * through the callbacks registered with the entries.
 */
#include "app/tabs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include "app/frame_kit.h"

namespace sm {

IndicatorTab::IndicatorTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs, IndicatorKind kind)
    : BaseTab(parent, std::move(dialogs), kind) {
  create_widgets();
}

// A form without pretensioning never gets that frame, so the later updates have to test for it
// before they touch it.
void IndicatorTab::create_widgets() {
  create_sim_type_frame();
  create_simulation_frame();
  create_key_file_Frame();
  create_max_time_frame();
  create_critical_area_frame();
  if (form().has_pretensioning()) create_pretensioning_time_frame();
  create_true_label_frame();
  create_save_fig_frame();
  create_x_range_frame();
  if (kind() == IndicatorKind::NNGlobal) create_z_selection_frame();
  create_health_frame();
  create_run_frame();
  create_result_frame();
}

void IndicatorTab::create_pretensioning_time_frame() {
  QGroupBox* frame = kit().add_frame("Pretensioning Time");
  QGridLayout* grid = FrameKit::grid_of(frame);
  grid->setColumnStretch(0, 1);
  auto* fixed = new QWidget;
  fixed->setObjectName("static_pretensiong_time_frame");
  auto* fixed_grid = new QGridLayout(fixed);
  fixed_grid->setColumnStretch(0, 1);
  auto* label = new QLabel("Please input or select the path of the pretensioning time excel file");
  fixed_grid->addWidget(label, 0, 0, Qt::AlignLeft);
  auto* e = new QLineEdit;
  label->setBuddy(e);
  kit().register_entry(FormEntry::PretensioningFile, e);
  fixed_grid->addWidget(e, 1, 0);
  kit().create_button(
      fixed_grid, "Select Excel File", [this, e] { kit().select_file(e); }, 1, 1);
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
  FrameKit::clear(dynamic_pretensiong_time_frame_);
  // The rows were just removed, so their list goes too. For a single run one entry takes their
  // place; otherwise the frame stays empty until update_table builds new rows.
  form_model().pretensioning_time_entries.reset();
  if (form().one_run()) {
    kit().create_label_entry(FrameKit::grid_of(dynamic_pretensiong_time_frame_),
                             "Pretensioning Time:", "", 0, 0, FormEntry::OneRunPretensioning);
  }
}

void IndicatorTab::update_table() {
  BaseTab::update_table();
  // The typed times follow the runs of a "Confirm" that parsed; after one
  // that did not, those of the last one stay.
  if (form().has_pretensioning() && form().true_data_entries)
    update_dynamic_pretensiong_time_frame();
}

// Rebuilds all rows from sim_indices, so times typed earlier are dropped and each row starts
// empty.
void IndicatorTab::update_dynamic_pretensiong_time_frame() {
  FrameKit::clear(dynamic_pretensiong_time_frame_);
  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setMinimumWidth(500);
  area->setFixedHeight(60);
  // The wheel over the table scrolls the whole tab, not the table.
  area->viewport()->installEventFilter(this);
  FrameKit::grid_of(dynamic_pretensiong_time_frame_)->addWidget(area, 0, 0);
  auto* inner = new QWidget;
  auto* grid = new QGridLayout(inner);
  area->setWidget(inner);
  FormModel& form = form_model();
  // The list is filled before any entry is registered, in the order of sim_indices, so that row i
  // and element i belong to the same run. Runs 3 and 7 give (3, "") and (7, ""), and typing in the
  // second row changes element 1.
  form.pretensioning_time_entries.emplace();
  for (const std::int64_t run : form.sim_indices)
    form.pretensioning_time_entries->emplace_back(run, "");
  int row = 0;
  for (std::size_t i = 0; i < form.sim_indices.size(); ++i) {
    const std::int64_t run = form.sim_indices[i];
    grid->addWidget(new QLabel(QString::number(run)), row, 0, Qt::AlignLeft);
    auto* e = new QLineEdit;
    grid->addWidget(e, row++, 1);
    // The callback holds an index and not a pointer to the element, because the list can be reset
    // or replaced while the entry is still registered. It therefore checks that the list exists
    // and is long enough before it writes.
    kit().register_entry(QString("pretensioning_time_entry_%1").arg(run), e,
                         [&form, i](const std::optional<QString>& text) {
                           // Gone with its frame: the next Confirm makes new rows.
                           if (text && form.pretensioning_time_entries &&
                               i < form.pretensioning_time_entries->size())
                             (*form.pretensioning_time_entries)[i].second = *text;
                         });
  }
}

}  // namespace sm
