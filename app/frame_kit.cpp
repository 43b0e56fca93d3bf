/*
 * Builds a tab's form from titled group boxes with grid layouts and keeps the form model in step
 * with the entries in them. A registered entry stores its text at once and after each change, and
 * withdraws it when the widget is destroyed, so clearing a frame's rows updates the model too.
 * Entries and lockable buttons are held through QPointer, because a rebuild deletes them while the
 * kit lives on.
 */
#include "app/frame_kit.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace sm {

QLabel* wrapped_label(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  return label;
}

FrameKit::FrameKit(QWidget* owner, QVBoxLayout* layout, FormModel& form,
                   std::shared_ptr<Dialogs> dialogs)
    : owner_(owner), layout_(layout), form_(form), dialogs_(std::move(dialogs)) {}

// The layout must already end in its stretch: with three frames and the stretch, count() is 4 and
// the new frame goes in at index 3.
QGroupBox* FrameKit::add_frame(const QString& title) {
  auto* frame = new QGroupBox(title, layout_->parentWidget());
  frame->setObjectName(title);
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(8, 2, 8, 4);  // compact: all frames fit a 1080-pixel screen
  grid->setVerticalSpacing(3);
  // Before the stretch that keeps the frames at the top.
  layout_->insertWidget(layout_->count() - 1, frame);
  return frame;
}

QGridLayout* FrameKit::grid_of(QGroupBox* frame) {
  // The cast relies on the frame coming from add_frame, which gives it a QGridLayout; nothing is
  // checked at run time.
  return static_cast<QGridLayout*>(frame->layout());
}

void FrameKit::clear_rows_from(QGridLayout* grid, int first_row) {
  // Counts down because takeAt shifts the items after the one it removes.
  for (int i = grid->count() - 1; i >= 0; --i) {
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(i, &row, &column, &rows, &columns);
    // The row is the item's topmost one, so an item that starts above first_row and spans into it
    // stays.
    if (row < first_row) continue;
    QLayoutItem* item = grid->takeAt(i);
    // takeAt hands over the layout item but does not delete its widget, so both are deleted here.
    // Deleting an entry emits destroyed at once, which clears its text in the form.
    if (QWidget* w = item->widget()) delete w;
    delete item;
  }
}

void FrameKit::clear(QWidget* frame) {
  clear_rows_from(static_cast<QGridLayout*>(frame->layout()), 0);
}

void FrameKit::label_last(QGridLayout* grid, QLineEdit* e) {
  // Searches backwards for the newest label, passing over other items; without a label nothing
  // happens.
  for (int i = grid->count() - 1; i >= 0; --i) {
    if (auto* label = qobject_cast<QLabel*>(grid->itemAt(i)->widget())) {
      label->setBuddy(e);
      return;
    }
  }
}

void FrameKit::register_entry(FormEntry which, QLineEdit* e) {
  const FormEntryInfo info = form_entry(which);
  register_entry(info.name, e, [this, member = info.text](const std::optional<QString>& text) {
    form_.*member = text;
  });
}

void FrameKit::register_entry(const QString& name, QLineEdit* e,
                              const std::function<void(const std::optional<QString>&)>& store) {
  e->setObjectName(name);
  e->setAccessibleName(name);
  entries_[name] = e;
  store(e->text());
  QObject::connect(e, &QLineEdit::textChanged, &context_,
                   [store](const QString& text) { store(text); });
  // Gone from the form: its text is no value any more, unless an entry of
  // the same name has taken its place meanwhile.
  QObject::connect(e, &QObject::destroyed, &context_, [this, name, store] {
    // Qt clears the QPointers to an object before it emits destroyed, so null here means that no
    // newer entry holds the name.
    if (entries_[name].isNull()) store(std::nullopt);
  });
}

// Uses find, as operator[] would add an empty item for an unknown name.
QLineEdit* FrameKit::entry(const QString& name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : it->second.data();
}

void FrameKit::create_label_entry(QGridLayout* grid, const QString& label, const QString& text,
                                  int row, int column, FormEntry which) {
  auto* l = new QLabel(label);
  auto* e = new QLineEdit(text);
  l->setBuddy(e);
  grid->addWidget(l, row, column, Qt::AlignLeft);
  grid->addWidget(e, row, column + 1);
  register_entry(which, e);
}

QPushButton* FrameKit::create_button(QGridLayout* grid, const QString& text,
                                     const std::function<void()>& action, int row, int column,
                                     bool always) {
  auto* button = new QPushButton(text);
  button->setObjectName(text);
  QObject::connect(button, &QPushButton::clicked, owner_, [action] { action(); });
  grid->addWidget(button, row, column);
  if (!always) lock_while_busy(button);
  return button;
}

void FrameKit::lock_while_busy(QAbstractButton* control) {
  // Controls deleted by a rebuild leave the list.
  std::erase_if(locked_, [](const QPointer<QAbstractButton>& b) { return b.isNull(); });
  locked_.emplace_back(control);
  // A control created by a rebuild during an evaluation starts disabled.
  control->setEnabled(!busy_);
}

void FrameKit::set_busy(bool busy) {
  busy_ = busy;
  for (const QPointer<QAbstractButton>& b : locked_) {
    if (b) b->setEnabled(!busy);
  }
}

// The entry can be deleted while the chooser is open, so it is held weakly and checked again
// afterwards. A cancelled choice returns first and shows no error.
void FrameKit::select_directory(QLineEdit* target) {
  const QPointer<QLineEdit> guard(target);
  const auto chosen = dialogs_->choose_directory(owner_);
  if (!chosen) return;
  if (guard.isNull()) {
    dialogs_->error(owner_, "Error", "The entry widget is not available.");
    return;
  }
  guard->setText(*chosen);
}

void FrameKit::select_file(QLineEdit* target) {
  const QPointer<QLineEdit> guard(target);
  const QStringList filters = {"All files (*.*)", "Key files (*.key)", "CSV files (*.csv)",
                               "Excel files (*.xlsx)", "Excel files (*.xls)"};
  const auto chosen = dialogs_->choose_file(owner_, filters);
  if (!chosen) return;
  if (guard.isNull()) {
    dialogs_->error(owner_, "Error", "The entry widget is not available.");
    return;
  }
  // setText emits textChanged, so for a registered entry the chosen path reaches the form just as
  // typed text does.
  guard->setText(*chosen);
}

}  // namespace sm
