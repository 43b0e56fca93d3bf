/*
 * Builds the option frames of a tab: time limit, critical area, belt node choice, plot range, run
 * health limits and output names. Text entries are registered with the kit, while radio buttons
 * write their choice straight into the form model when clicked. Buttons start from the form's
 * current values, so those must be set before the frames are created. Only the critical area
 * changes its content afterwards: its threshold entries come and go with the answer.
 */
#include "app/option_frames.h"

#include <fmt/format.h>

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "app/frame_kit.h"
#include "indicators/evaluation.h"

namespace sm {

void OptionFrames::create_max_time_frame() {
  QGridLayout* grid = FrameKit::grid_of(kit_.add_frame("Max time"));
  grid->setColumnStretch(0, 1);
  auto* label = wrapped_label(
      "Max time (same time unit as in the binout files; it can be equal to or shorter than the "
      "available binout "
      "time, but not longer):");
  auto* e = new QLineEdit;
  // The buddy link ties the label to its entry for keyboard focus and screen readers.
  label->setBuddy(e);
  kit_.register_entry(FormEntry::MaxTime, e);
  grid->addWidget(label, 0, 0);
  grid->addWidget(e, 0, 1);
}

// Makes only the question row; the threshold entries below it are the work of
// update_critical_area().
void OptionFrames::create_critical_area_frame() {
  critical_area_frame_ = kit_.add_frame("Critical area");
  QGridLayout* grid = FrameKit::grid_of(critical_area_frame_);
  grid->setColumnStretch(0, 1);
  grid->addWidget(new QLabel("Do you want to have a critical area?"), 0, 0, Qt::AlignLeft);
  auto* group = new QButtonGroup(critical_area_frame_);
  for (const YesNo v : {YesNo::Yes, YesNo::No}) {
    auto* b = new QRadioButton(choice_text(v));
    b->setObjectName("critical_area_" + choice_text(v));
    // Marked before the handler is connected, and clicked does not react to setChecked() anyway,
    // so creating the frame changes nothing in the form.
    b->setChecked(v == kit_.form().has_critical_area_var);
    group->addButton(b);
    grid->addWidget(b, 0, v == YesNo::Yes ? 1 : 2);
    kit_.lock_while_busy(b);
    QObject::connect(b, &QRadioButton::clicked, kit_.owner(), [this, v] {
      // The form is written first because update_critical_area() decides by it.
      kit_.form().has_critical_area_var = v;
      update_critical_area();
    });
  }
}

// Clears the threshold row and builds it again only for "Yes". Row 0 is spared, as it holds the
// button whose click may still be in progress.
void OptionFrames::update_critical_area() {
  QGridLayout* grid = FrameKit::grid_of(critical_area_frame_);
  FrameKit::clear_rows_from(grid, 1);
  if (kit_.form().has_critical_area_var != YesNo::Yes) return;
  grid->addWidget(new QLabel("Please input the negative and positive distance threshold (mm):"), 1,
                  0, Qt::AlignLeft);
  // The hint takes column 0; starting at columns 1 and 3 leaves each threshold room for a label
  // and its entry.
  kit_.create_label_entry(grid, "Positive:", "", 1, 1, FormEntry::PosThreshold);
  kit_.create_label_entry(grid, "Negative:", "", 1, 3, FormEntry::NegThreshold);
}

void OptionFrames::create_z_selection_frame() {
  QGridLayout* grid = FrameKit::grid_of(
      kit_.add_frame("Z-selection: belt node choice within lateral candidate set"));
  grid->addWidget(new QLabel("Which belt node is selected from the lateral candidate set?"), 0, 0,
                  1, 2, Qt::AlignLeft);
  auto* group = new QButtonGroup(grid->parentWidget());
  // The long texts are for display only. The object names come from choice_text(), so a text can
  // be reworded without changing the name of its button.
  const std::pair<QString, ZSelection> choices[] = {
      {"Most inferior relative to ASIS (max z-distance) — default", ZSelection::Max},
      {"Closest to ASIS in z-direction (min z-distance)", ZSelection::Min}};
  int row = 1;
  for (const auto& [text, value] : choices) {
    auto* b = new QRadioButton(text);
    b->setObjectName("z_selection_" + choice_text(value));
    b->setChecked(value == kit_.form().z_selection_var);
    group->addButton(b);
    grid->addWidget(b, row++, 0, Qt::AlignLeft);
    kit_.lock_while_busy(b);
    // Structured bindings cannot be captured by plain name in C++17, hence the init capture.
    // Nothing else is rebuilt, as no frame here depends on this choice.
    QObject::connect(b, &QRadioButton::clicked, kit_.owner(),
                     [this, value = value] { kit_.form().z_selection_var = value; });
  }
}

// The two ends of the range are registered as separate entries; this function neither reads nor
// compares them.
void OptionFrames::create_x_range_frame() {
  QGridLayout* grid = FrameKit::grid_of(kit_.add_frame("X range (optional)"));
  grid->addWidget(
      new QLabel("Please input the range of the x axis in the minimal x distance scatter plot:"), 1,
      0, Qt::AlignLeft);
  kit_.create_label_entry(grid, "x_min:", "", 1, 1, FormEntry::XMin);
  kit_.create_label_entry(grid, "x_max:", "", 1, 3, FormEntry::XMax);
}

// Makes one row per record of health_limit_table(), so a limit added there gets its entry here
// without further code. Position k in the form's health_limits belongs to record k of the table.
void OptionFrames::create_health_frame() {
  QGridLayout* grid = FrameKit::grid_of(kit_.add_frame("Run health"));
  grid->setColumnStretch(0, 1);
  grid->addWidget(
      wrapped_label("Each run's solver record (glstat, messag, d3hsp) is checked: a run "
                    "beyond one of these limits is suspect, one stopped by error "
                    "failed."),
      0, 0, 1, 4);
  const HealthLimits defaults;
  const auto& table = health_limit_table();
  // Sized before the entries are registered, because their handlers write by index and ignore one
  // beyond the end. No value means that no text has been reported for that limit.
  kit_.form().health_limits.assign(table.size(), std::nullopt);
  int row = 1;
  for (std::size_t k = 0; k < table.size(); ++k) {
    const HealthLimitInfo& l = table[k];
    auto* label = new QLabel(QString(l.name) + ":");
    label->setToolTip(l.help);
    // The record's member pointer picks its field out of a default HealthLimits, so the entry
    // starts with the value the program uses by default. For a floating-point field, "{}" gives
    // the shortest exact text: 0.1 appears as "0.1", without padding.
    auto* e = new QLineEdit(QString::fromStdString(fmt::format("{}", defaults.*l.member)));
    label->setBuddy(e);
    // "--health-energy-ratio" names the entry "health_energy_ratio_entry".
    QString name = QString(l.option).mid(2).replace('-', '_') + "_entry";
    // k is captured by value, as the loop variable is gone when the text changes. When the handler
    // gets no text, the limit goes back to having no value.
    kit_.register_entry(name, e, [this, k](const std::optional<QString>& text) {
      if (k < kit_.form().health_limits.size()) kit_.form().health_limits[k] = text;
    });
    grid->addWidget(label, row, 0);
    grid->addWidget(e, row++, 1);
  }
  // row now points just below the last limit: with five limits they fill rows 1 to 5 and this
  // question stands in row 6.
  grid->addWidget(new QLabel("Leave out of the calibration, design and comparison:"), row, 0);
  auto* group = new QButtonGroup(grid->parentWidget());
  int column = 1;
  for (const HealthExclusion v :
       {HealthExclusion::None, HealthExclusion::Failed, HealthExclusion::Suspect}) {
    auto* b = new QRadioButton(choice_text(v));
    b->setObjectName(QString("health_exclude_") + to_text(v));
    b->setChecked(v == kit_.form().health_exclusion);
    group->addButton(b);
    // The three choices take columns 1 to 3, which is why the hint at the top spans four columns.
    grid->addWidget(b, row, column++);
    kit_.lock_while_busy(b);
    QObject::connect(b, &QRadioButton::clicked, kit_.owner(),
                     [this, v] { kit_.form().health_exclusion = v; });
  }
}

// Makes the entry for the output folder and, below it, the names of the three output files. The
// form's kind is read once, here, so it must be set before this call; a later change does not
// alter the names shown.
void OptionFrames::create_save_fig_frame() {
  QGridLayout* grid = FrameKit::grid_of(
      kit_.add_frame("Save results (optional, recommended if more than 9 simulation runs)"));
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->addWidget(
      wrapped_label(
          "Please input or select the directory where you want to save the result (if no input, "
          "the results will not be saved):"),
      0, 0, 1, 2);
  auto* e = new QLineEdit;
  FrameKit::label_last(grid, e);  // the hint above names the entry for screen readers
  kit_.register_entry(FormEntry::SaveFolder, e);
  grid->addWidget(e, 1, 0);
  kit_.create_button(
      grid, "Select Directory", [this, e] { kit_.select_directory(e); }, 1, 1);
  // The indicator's own names to start with.
  const OutputNames names = default_output_names(kit_.form().kind);
  // The default is only the entry's starting text, which the user can overwrite; the same holds
  // for the two names below.
  kit_.create_label_entry(grid, "Name of the super plot", QString::fromStdString(names.superplot),
                          2, 0, FormEntry::SuperplotName);
  kit_.create_label_entry(grid, "Name of the scatter plot",
                          QString::fromStdString(names.scatterplot), 3, 0,
                          FormEntry::ScatterplotName);
  kit_.create_label_entry(grid, "Name of the excel file", QString::fromStdString(names.workbook), 4,
                          0, FormEntry::WorkbookName);
}

}  // namespace sm
