#include "app/input_frames.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

#include "app/base_tab.h"
#include "app/form_values.h"
#include "base/errors.h"
#include "inputs/run_numbers.h"

namespace sm {

namespace {

// Radio buttons rebuild on every click, also of the one already chosen.
QRadioButton* radio(QGridLayout* grid, const QString& text, bool checked, int row, int column,
                    const std::function<void()>& on_click, QObject* context) {
  auto* button = new QRadioButton(text);
  button->setObjectName(text);
  button->setChecked(checked);
  grid->addWidget(button, row, column, Qt::AlignLeft);
  QObject::connect(button, &QRadioButton::clicked, context, [on_click] { on_click(); });
  return button;
}

}  // namespace

void InputFrames::create_sim_type_frame() {
  QGroupBox* frame = tab_.add_frame("Simulation numbers");
  QGridLayout* grid = tab_.grid_of(frame);
  grid->addWidget(new QLabel("Select Simulation Type:"), 0, 0, Qt::AlignLeft);
  auto* group = new QButtonGroup(frame);
  for (const QString& type : {QString("One Simulation Run"), QString("Multiple Simulation Runs")}) {
    group->addButton(radio(
        grid, type, type == tab_.sim_run_type, 0, type.startsWith("One") ? 1 : 2,
        [this, type] {
          tab_.sim_run_type = type;
          tab_.update_frames();
        },
        &tab_));
  }
}

void InputFrames::create_simulation_frame() {
  simulation_frame_ = tab_.add_frame("Simulation Data");
}

void InputFrames::create_key_file_Frame() {
  key_file_frame_ = tab_.add_frame("Key File");
  QGridLayout* grid = tab_.grid_of(key_file_frame_);
  grid->addWidget(new QLabel("Are the key files the same?"), 0, 0, Qt::AlignLeft);
  auto* group = new QButtonGroup(key_file_frame_);
  for (const QString& v : {QString("Yes"), QString("No")}) {
    QRadioButton* b = radio(
        grid, v, v == tab_.same_keyfile_var, 0, v == "Yes" ? 1 : 2,
        [this, v] {
          tab_.same_keyfile_var = v;
          update_key_file_frame();
        },
        &tab_);
    b->setObjectName("same_keyfile_" + v);
    group->addButton(b);
  }
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  update_key_file_frame();
}

void InputFrames::update_key_file_frame() {
  QGridLayout* grid = tab_.grid_of(key_file_frame_);
  tab_.clear_rows_from(grid, 1);
  if (tab_.same_keyfile_var == "Yes") {
    grid->addWidget(
        wrapped_label(
            "Select the .key file in which the lap belt nodes and both ASIS nodes are tracked via "
            "*DATABASE_HISTORY_NODE(_SET) keywords. This can either be your include file or the "
            "file "
            "generated in the first step with the Preprocessor GUI (recommended)."),
        1, 0, 1, 3);
    auto* e = new QLineEdit;
    tab_.label_last(grid, e);  // the hint above names the entry for screen readers
    tab_.register_entry("key_file_entry", e);
    grid->addWidget(e, 2, 0, 1, 2);
    tab_.create_button(
        grid, "Select Key File", [this, e] { tab_.select_file(e); }, 2, 2);
  } else {
    auto* label = wrapped_label(
        "Please input the common name of the key files and ensure that each simulation folder has "
        "a "
        "key file");
    grid->addWidget(label, 1, 0);
    auto* e = new QLineEdit;
    label->setBuddy(e);
    tab_.register_entry("diff_key_files_common_name_entry", e);
    grid->addWidget(e, 1, 1, 1, 2);
  }
}

void InputFrames::create_true_label_frame() {
  QGroupBox* frame = tab_.add_frame("True Label (optional)");
  QGridLayout* grid = tab_.grid_of(frame);
  grid->setColumnStretch(0, 1);
  grid->addWidget(
      wrapped_label(
          "If you have true label information about the simulation you want to evaluate, you can "
          "add "
          "it here manually or by using .csv/.xlsx files based on the provided template."),
      0, 0, 1, 2);
  auto* e = new QLineEdit;
  tab_.label_last(grid, e);  // the hint above names the entry for screen readers
  tab_.register_entry("true_label_file_entry", e);
  grid->addWidget(e, 1, 0);
  tab_.create_button(
      grid, "Select Label File", [this, e] { tab_.select_file(e); }, 1, 1);
  dynamic_frame_ =
      new QGroupBox("Or input \"1\" or \"0\" mannually, 1 = Submarining, 0 = Non-submarining");
  dynamic_frame_->setAccessibleName(dynamic_frame_->title());
  new QGridLayout(dynamic_frame_);
  grid->addWidget(dynamic_frame_, 3, 0, 1, 4);
  tab_.update_frames();
}

void InputFrames::update_frames() {
  tab_.clear(simulation_frame_);
  tab_.clear(dynamic_frame_);
  table_frame_ = nullptr;
  QGridLayout* sim = tab_.grid_of(simulation_frame_);
  QGridLayout* dyn = tab_.grid_of(dynamic_frame_);
  if (tab_.sim_run_type == "One Simulation Run") {
    sim->addWidget(
        wrapped_label(
            "Please input or select the path of the directory where binout files are located:"),
        0, 0, 1, 4);
    auto* e = new QLineEdit;
    tab_.label_last(sim, e);  // the hint above names the entry for screen readers
    tab_.register_entry("one_sim_direc_entry", e);
    sim->addWidget(e, 1, 0, 1, 3);
    sim->setColumnStretch(0, 1);
    tab_.create_button(
        sim, "Select", [this, e] { tab_.select_directory(e); }, 1, 3);
    tab_.create_label_entry(dyn, "Left True Label", "", 0, 0, "left_true_label");
    tab_.create_label_entry(dyn, "Right True Label", "", 0, 2, "right_true_label");
    return;
  }
  sim->addWidget(wrapped_label("Please input or select the path of the parent directory where each "
                               "simulation run is saved "
                               "as a subfolder:"),
                 0, 0, 1, 3);
  auto* e = new QLineEdit;
  tab_.label_last(sim, e);  // the hint above names the entry for screen readers
  tab_.register_entry("multi_sim_direc_entry", e);
  sim->addWidget(e, 1, 0);
  sim->setColumnStretch(0, 1);
  tab_.create_button(
      sim, "Select Directory", [this, e] { tab_.select_directory(e); }, 1, 1);
  auto* note = wrapped_label(
      "Does the name of the simulation run folder start with a number? If not, please click the "
      "'Rename' button. This will add a 'number_' to the original folder name.");
  sim->addWidget(note, 2, 0);
  tab_.create_button(
      sim, "Rename", [this] { tab_.rename(); }, 2, 1);
  tab_.create_button(
      sim, "Undo rename", [this] { tab_.undo_rename(); }, 2, 2);
  tab_.create_label_entry(sim, "Simulation Indices (e.g. '1', '1,4,5' or '3-10'):", "", 3, 0,
                          "sim_indices_entry");
  tab_.create_button(
      sim, "Confirm", [this] { tab_.update_table(); }, 3, 2);
  table_frame_ = new QGroupBox("True Label");
  table_frame_->setAccessibleName("True Label");
  new QGridLayout(table_frame_);
  dyn->addWidget(table_frame_, 1, 0, 1, 4);
}

void InputFrames::update_table() {
  if (table_frame_ == nullptr) return;
  tab_.clear(table_frame_);
  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setMinimumWidth(500);
  area->setFixedHeight(100);  // its own scrollbar scrolls the rows
  // The wheel over the table scrolls the whole tab, not the table.
  area->viewport()->installEventFilter(&tab_);
  tab_.grid_of(table_frame_)->addWidget(area, 0, 0);
  auto* inner = new QWidget;
  auto* grid = new QGridLayout(inner);
  area->setWidget(inner);
  std::vector<std::int64_t> runs;
  try {
    runs = parse_input(tab_.entry("sim_indices_entry")->text().toStdString());
  } catch (const ValueError&) {
    return;  // the table stays empty; the last confirmed numbers stay
  }
  std::sort(runs.begin(), runs.end());
  tab_.sim_indices = runs;
  int column = 0;
  for (const char* header : {"Simulation Index", "Left True Label", "Right True Label"}) {
    grid->addWidget(new QLabel(header), 0, column, Qt::AlignLeft);
    grid->setColumnStretch(column++, 1);
  }
  tab_.true_data_entries.emplace();
  int row = 1;
  for (const std::int64_t run : tab_.sim_indices) {
    grid->addWidget(new QLabel(QString::number(run)), row, 0, Qt::AlignLeft);
    auto* left = new QLineEdit;
    auto* right = new QLineEdit;
    left->setAccessibleName(QString("left_true_label_%1").arg(run));
    right->setAccessibleName(QString("right_true_label_%1").arg(run));
    left->setObjectName(left->accessibleName());
    right->setObjectName(right->accessibleName());
    grid->addWidget(left, row, 1);
    grid->addWidget(right, row, 2);
    tab_.true_data_entries->emplace_back(run, left, right);
    ++row;
  }
}

std::optional<LabelTable> InputFrames::get_true_label_data() const {
  if (tab_.sim_run_type == "One Simulation Run") {
    const QLineEdit* l = tab_.entry("left_true_label");
    const QLineEdit* r = tab_.entry("right_true_label");
    if (l == nullptr || r == nullptr) return std::nullopt;
    return LabelTable::typed({0}, {{l->text().toStdString(), r->text().toStdString()}});
  }
  if (!tab_.true_data_entries) return std::nullopt;
  std::vector<std::int64_t> runs;
  std::vector<std::pair<std::string, std::string>> labels;
  for (const auto& [run, left, right] : *tab_.true_data_entries) {
    if (left.isNull() || right.isNull()) return std::nullopt;  // the table was discarded
    runs.push_back(run);
    labels.emplace_back(left->text().toStdString(), right->text().toStdString());
  }
  return LabelTable::typed(runs, labels);
}

}  // namespace sm
