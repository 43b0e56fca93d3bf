/*
 * Builds the input part of the form: run type, simulation folders, key file and true labels. A
 * click on a choice first stores the value in the form model, then has the dependent frames
 * cleared and filled again, so entries come and go while the form model stays. With several runs,
 * update_table() parses the typed run numbers and makes the label entries, whose handlers write
 * back into the form by row. create_simulation_frame() must come before create_true_label_frame(),
 * because the latter ends by asking for update_frames(), which fills frames made by both.
 */
#include "app/input_frames.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <algorithm>

#include "app/frame_kit.h"
#include "app/preprocessor_window.h"
#include "base/errors.h"
#include "inputs/run_numbers.h"

namespace sm {

namespace {

// Radio buttons rebuild on every click, also of the one already chosen.
QRadioButton* radio(FrameKit& kit, QGridLayout* grid, const QString& text, bool checked, int row,
                    int column, const std::function<void()>& on_click) {
  auto* button = new QRadioButton(text);
  button->setObjectName(text);
  button->setChecked(checked);
  grid->addWidget(button, row, column, Qt::AlignLeft);
  // clicked, unlike toggled, is not emitted by setChecked() or for the button that loses its mark,
  // so one click leads to one call. The lambda keeps its own copy of on_click, since the reference
  // may not outlive this call.
  QObject::connect(button, &QRadioButton::clicked, kit.owner(), [on_click] { on_click(); });
  kit.lock_while_busy(button);
  return button;
}

}  // namespace

void InputFrames::create_sim_type_frame() {
  QGroupBox* frame = kit_.add_frame("Simulation numbers");
  QGridLayout* grid = FrameKit::grid_of(frame);
  grid->addWidget(new QLabel("Select Simulation Type:"), 0, 0, Qt::AlignLeft);
  // The group makes the buttons exclude each other; as a child of the frame it goes when the frame
  // goes.
  auto* group = new QButtonGroup(frame);
  for (const RunType type : {RunType::OneRun, RunType::MultipleRuns}) {
    group->addButton(radio(kit_, grid, choice_text(type), type == kit_.form().sim_run_type, 0,
                           type == RunType::OneRun ? 1 : 2, [this, type] {
                             // Stored before the hook runs, because the rebuild reads the run type
                             // from the form.
                             kit_.form().sim_run_type = type;
                             hooks_.update_frames();
                           }));
  }
}

void InputFrames::create_simulation_frame() {
  simulation_frame_ = kit_.add_frame("Simulation Data");
}

void InputFrames::create_key_file_Frame() {
  key_file_frame_ = kit_.add_frame("Key File");
  QGridLayout* grid = FrameKit::grid_of(key_file_frame_);
  grid->addWidget(new QLabel("Are the key files the same?"), 0, 0, Qt::AlignLeft);
  auto* group = new QButtonGroup(key_file_frame_);
  for (const YesNo v : {YesNo::Yes, YesNo::No}) {
    QRadioButton* b = radio(kit_, grid, choice_text(v), v == kit_.form().same_keyfile_var, 0,
                            v == YesNo::Yes ? 1 : 2, [this, v] {
                              kit_.form().same_keyfile_var = v;
                              update_key_file_frame();
                            });
    // Replaces the bare choice text that radio() gave as the object name, so these buttons can be
    // told from those of other yes/no questions.
    b->setObjectName("same_keyfile_" + choice_text(v));
    group->addButton(b);
  }
  // The first two columns share the spare width equally; the third, with the buttons, keeps its
  // natural width.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  update_key_file_frame();
}

// Refills everything below the question for the current choice: a path entry with two buttons for
// one common file, or a name entry when each simulation folder has its own.
void InputFrames::update_key_file_frame() {
  QGridLayout* grid = FrameKit::grid_of(key_file_frame_);
  // Row 0 stays: it holds the question and its radio buttons, one of which may be handling the
  // click that led here.
  FrameKit::clear_rows_from(grid, 1);
  if (kit_.form().same_keyfile_var == YesNo::Yes) {
    grid->addWidget(
        wrapped_label(
            "Select the .key file in which the lap belt nodes and both ASIS nodes are tracked via "
            "*DATABASE_HISTORY_NODE(_SET) keywords. This can either be your include file or the "
            "file "
            "generated in the first step with the Preprocessor GUI (recommended)."),
        1, 0, 1, 3);
    auto* e = new QLineEdit;
    FrameKit::label_last(grid, e);  // the hint above names the entry for screen readers
    kit_.register_entry(FormEntry::KeyFile, e);
    grid->addWidget(e, 2, 0, 1, 2);
    // The raw pointer is fine to capture: entry and button sit in the same rows and are cleared
    // together.
    kit_.create_button(
        grid, "Select Key File", [this, e] { kit_.select_file(e); }, 2, 2);
    kit_.create_button(
        grid, "Prepare Key File…", [this] { open_preprocessor(); }, 3, 2);
  } else {
    auto* label = wrapped_label(
        "Please input the common name of the key files and ensure that each simulation folder has "
        "a "
        "key file");
    grid->addWidget(label, 1, 0);
    auto* e = new QLineEdit;
    label->setBuddy(e);
    kit_.register_entry(FormEntry::KeyCommonName, e);
    grid->addWidget(e, 1, 1, 1, 2);
  }
}

void InputFrames::open_preprocessor() {
  // The written file goes into the key-file entry, if the frame still shows it.
  auto* window = new PreprocessorWindow(
      kit_.shared_dialogs(),
      [this](const QString& path) {
        // Looked up when the path arrives, not captured beforehand, because choosing "No" while
        // the window is open removes the entry.
        if (QLineEdit* e = kit_.entry(FormEntry::KeyFile)) e->setText(path);
      },
      kit_.owner());
  window->show();
}

// Makes the label file entry and the empty frame for typed labels. simulation_frame_ must exist by
// now, as the closing hook call refills that frame too.
void InputFrames::create_true_label_frame() {
  QGroupBox* frame = kit_.add_frame("True Label (optional)");
  QGridLayout* grid = FrameKit::grid_of(frame);
  grid->setColumnStretch(0, 1);
  grid->addWidget(
      wrapped_label(
          "If you have true label information about the simulation you want to evaluate, you can "
          "add "
          "it here manually or by using .csv/.xlsx files based on the provided template."),
      0, 0, 1, 2);
  auto* e = new QLineEdit;
  FrameKit::label_last(grid, e);  // the hint above names the entry for screen readers
  kit_.register_entry(FormEntry::LabelFile, e);
  grid->addWidget(e, 1, 0);
  kit_.create_button(
      grid, "Select Label File", [this, e] { kit_.select_file(e); }, 1, 1);
  dynamic_frame_ =
      new QGroupBox("Or input \"1\" or \"0\" mannually, 1 = Submarining, 0 = Non-submarining");
  dynamic_frame_->setAccessibleName(dynamic_frame_->title());
  // A layout constructed with a widget installs itself there, so the pointer need not be kept;
  // update_frames() gets it back through grid_of().
  new QGridLayout(dynamic_frame_);
  grid->addWidget(dynamic_frame_, 3, 0, 1, 4);
  // The first fill, through the hook so that the other frames that follow the run type are brought
  // in line as well.
  hooks_.update_frames();
}

void InputFrames::update_frames() {
  FrameKit::clear(simulation_frame_);
  FrameKit::clear(dynamic_frame_);
  // The table frame lived inside dynamic_frame_, which was just cleared. Null also tells
  // update_table() that there is no table to fill.
  table_frame_ = nullptr;
  // Typed labels do not survive a rebuild; in multiple-run mode they start again with the next
  // successful "Confirm".
  kit_.form().true_data_entries.reset();
  QGridLayout* sim = FrameKit::grid_of(simulation_frame_);
  QGridLayout* dyn = FrameKit::grid_of(dynamic_frame_);
  if (kit_.form().one_run()) {
    sim->addWidget(
        wrapped_label(
            "Please input or select the path of the directory where binout files are located:"),
        0, 0, 1, 4);
    auto* e = new QLineEdit;
    FrameKit::label_last(sim, e);  // the hint above names the entry for screen readers
    kit_.register_entry(FormEntry::OneRunFolder, e);
    sim->addWidget(e, 1, 0, 1, 3);
    sim->setColumnStretch(0, 1);
    kit_.create_button(
        sim, "Select", [this, e] { kit_.select_directory(e); }, 1, 3);
    // A single run has two fixed label entries, so they use form keys; the labels of several runs
    // go to true_data_entries instead. The starting columns 0 and 2 leave room for a label and its
    // entry each.
    kit_.create_label_entry(dyn, "Left True Label", "", 0, 0, FormEntry::LeftLabel);
    kit_.create_label_entry(dyn, "Right True Label", "", 0, 2, FormEntry::RightLabel);
    return;
  }
  sim->addWidget(wrapped_label("Please input or select the path of the parent directory where each "
                               "simulation run is saved "
                               "as a subfolder:"),
                 0, 0, 1, 3);
  auto* e = new QLineEdit;
  FrameKit::label_last(sim, e);  // the hint above names the entry for screen readers
  kit_.register_entry(FormEntry::ParentFolder, e);
  sim->addWidget(e, 1, 0);
  sim->setColumnStretch(0, 1);
  kit_.create_button(
      sim, "Select Directory", [this, e] { kit_.select_directory(e); }, 1, 1);
  auto* note = wrapped_label(
      "Does the name of the simulation run folder start with a number? If not, please click the "
      "'Rename' button. This will add a 'number_' to the original folder name.");
  sim->addWidget(note, 2, 0);
  kit_.create_button(
      sim, "Rename", [this] { hooks_.rename(); }, 2, 1);
  kit_.create_button(
      sim, "Undo rename", [this] { hooks_.undo_rename(); }, 2, 2);
  kit_.create_label_entry(sim, "Simulation Indices (e.g. '1', '1,4,5' or '3-10'):", "", 3, 0,
                          FormEntry::SimIndices);
  // Typing numbers alone changes no table. The click goes through the tab's hook, not straight to
  // update_table(), so the tab takes part in the confirmation.
  kit_.create_button(
      sim, "Confirm", [this] { hooks_.update_table(); }, 3, 2);
  // Stays empty until the run numbers are confirmed.
  table_frame_ = new QGroupBox("True Label");
  table_frame_->setAccessibleName("True Label");
  new QGridLayout(table_frame_);
  dyn->addWidget(table_frame_, 1, 0, 1, 4);
}

// Discards the old table, parses the run numbers, then builds one row per run. Without a table
// frame, as in one-run mode, it returns false and leaves the form untouched.
bool InputFrames::update_table() {
  if (table_frame_ == nullptr) return false;
  FrameKit::clear(table_frame_);
  FormModel& form = kit_.form();
  // Emptied before parsing, so a failed parse cannot leave labels that belong to an earlier set of
  // runs.
  form.true_data_entries.reset();
  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setMinimumWidth(500);
  area->setFixedHeight(100);  // its own scrollbar scrolls the rows
  // The wheel over the table scrolls the whole tab, not the table.
  area->viewport()->installEventFilter(kit_.owner());
  FrameKit::grid_of(table_frame_)->addWidget(area, 0, 0);
  auto* inner = new QWidget;
  auto* grid = new QGridLayout(inner);
  // The inner widget must have its layout before it is handed to the scroll area, or it would not
  // show up.
  area->setWidget(inner);
  std::vector<std::int64_t> runs;
  try {
    runs = parse_input(form.sim_indices_text.value_or("").toStdString());
  } catch (const ValueError&) {
    return false;  // the table stays empty; the last confirmed numbers stay
  }
  // From here on the order is fixed: runs, true_data_entries and label_rows_ all use index i for
  // the same run. Runs 5, 1 and 4 become rows 1, 4 and 5.
  std::sort(runs.begin(), runs.end());
  form.sim_indices = runs;
  int column = 0;
  for (const char* header : {"Simulation Index", "Left True Label", "Right True Label"}) {
    grid->addWidget(new QLabel(header), 0, column, Qt::AlignLeft);
    grid->setColumnStretch(column++, 1);
  }
  form.true_data_entries.emplace();
  // Every run gets its record before the handlers below are registered, because they write to it
  // by index.
  for (const std::int64_t run : runs) form.true_data_entries->push_back({run, "", ""});
  label_rows_.clear();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Row 0 holds the headers, so for runs 3, 4 and 5 the last one has i = 2 and stands in grid
    // row 3.
    const int row = static_cast<int>(i) + 1;
    grid->addWidget(new QLabel(QString::number(runs[i])), row, 0, Qt::AlignLeft);
    QLineEdit* entries[2] = {};
    for (const bool left : {true, false}) {
      auto* e = new QLineEdit;
      entries[left ? 0 : 1] = e;
      grid->addWidget(e, row, left ? 1 : 2);
      // Side and run number together make the name distinct: run 7 gives "left_true_label_7" and
      // "right_true_label_7".
      const QString name = QString("%1_true_label_%2").arg(left ? "left" : "right").arg(runs[i]);
      // The handler keeps the index and not a reference to the record, since the vector can be
      // reset or replaced while the handler exists; hence the checks before writing.
      kit_.register_entry(name, e, [&form, i, left](const std::optional<QString>& text) {
        // An entry gone means the table was discarded: no labels can be read.
        if (!text) {
          form.true_data_entries.reset();
        } else if (form.true_data_entries && i < form.true_data_entries->size()) {
          ((*form.true_data_entries)[i].*(left ? &TypedLabels::left : &TypedLabels::right)) = *text;
        }
      });
    }
    // Stored as QPointers, which turn null when the entries are destroyed.
    label_rows_.emplace_back(runs[i], entries[0], entries[1]);
  }
  return true;
}

// Rows whose entries have been destroyed are left out, since update_frames() clears the frames
// without touching label_rows_. Use the returned raw pointers at once: the next rebuild may end
// them.
std::vector<std::tuple<std::int64_t, QLineEdit*, QLineEdit*>> InputFrames::label_entries() const {
  std::vector<std::tuple<std::int64_t, QLineEdit*, QLineEdit*>> rows;
  for (const auto& [run, left, right] : label_rows_) {
    if (left && right) rows.emplace_back(run, left.data(), right.data());
  }
  return rows;
}

}  // namespace sm
