// What the frame builders of a tab make their frames with: labelled frames
// in the tab's scrolling form, entries registered under their field names
// and kept in the form model as the user types, buttons, choosers, and the
// list of controls that are off while an evaluation runs. The narrow
// interface the frame families get instead of the tab itself.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/form_model.h"
#include "plot/dialogs.h"

class QAbstractButton;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace sm {

// A hint text that wraps within the width of its cell.
QLabel* wrapped_label(const QString& text);

class FrameKit {
 public:
  // Frames go into `layout` (before its last item, the stretch that keeps
  // them at the top); entries write into `form`.
  FrameKit(QWidget* owner, QVBoxLayout* layout, FormModel& form, std::shared_ptr<Dialogs> dialogs);

  FormModel& form() { return form_; }
  const FormModel& form() const { return form_; }
  Dialogs& dialogs() { return *dialogs_; }
  // For a window of its own that outlives the call (the preprocessor).
  std::shared_ptr<Dialogs> shared_dialogs() const { return dialogs_; }
  QWidget* owner() const { return owner_; }

  QGroupBox* add_frame(const QString& title);
  static QGridLayout* grid_of(QGroupBox* frame);
  static void clear_rows_from(QGridLayout* grid, int first_row);
  static void clear(QWidget* frame);
  // Makes the label added last to the grid the entry's buddy.
  static void label_last(QGridLayout* grid, QLineEdit* entry);

  // Names the entry (object and accessible name) and keeps its text in the
  // form: in the member the form entry is bound to, or, for an entry of
  // many (a run's label), through `store` under its own name. While the
  // entry lives the form holds its text; once it is gone, nothing.
  void register_entry(FormEntry which, QLineEdit* entry);
  void register_entry(const QString& name, QLineEdit* entry,
                      const std::function<void(const std::optional<QString>&)>& store);
  // The entry registered under a field name, or nullptr when it is gone.
  QLineEdit* entry(const QString& name) const;
  QLineEdit* entry(FormEntry which) const { return entry(form_entry(which).name); }

  void create_label_entry(QGridLayout* grid, const QString& label, const QString& text, int row,
                          int column, FormEntry which);
  // A button named by its text; off while an evaluation runs unless `always`.
  QPushButton* create_button(QGridLayout* grid, const QString& text,
                             const std::function<void()>& action, int row, int column,
                             bool always = false);
  // A control (a radio button, say) that is off while an evaluation runs.
  void lock_while_busy(QAbstractButton* control);
  // Turns the registered controls off (busy) or on.
  void set_busy(bool busy);

  void select_directory(QLineEdit* entry);
  void select_file(QLineEdit* entry);

 private:
  QWidget* owner_;
  // The receiver of the entries' signals: it goes with the kit, before the
  // widgets (the tab's children), so that no signal reaches a kit or form
  // that is gone.
  QObject context_;
  QVBoxLayout* layout_;
  FormModel& form_;
  std::shared_ptr<Dialogs> dialogs_;
  std::map<QString, QPointer<QLineEdit>> entries_;
  std::vector<QPointer<QAbstractButton>> locked_;
  bool busy_ = false;
};

}  // namespace sm
