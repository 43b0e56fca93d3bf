/*
 * Turns a model deck into a marked keyword file in two stages, reading and writing, both run off
 * the window's thread with their results handed back to it. A reading ends in show_deck() or
 * read_failed(), and the deck kept in deck_ is what the part table, the node labels and write()
 * work from. write() gathers the typed choice, has the key prepared together with its summary, and
 * passes both to checked(), which may ask before it starts the writing itself. set_busy() marks a
 * stage as under way, so each path out of a stage has to clear it.
 */
#include "app/preprocessor_window.h"

#include <fmt/format.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <charconv>
#include <set>

#include "app/error_dialog.h"
#include "app/off_thread.h"
#include "app/table_items.h"
#include "base/errors.h"
#include "base/short_list.h"
#include "base/threads.h"
#include "deck/deck_reader.h"
#include "plot/gui_calls.h"
#include "preprocess/key_summary.h"
#include "preprocess/write_marked_key.h"

namespace sm {

namespace {

// Reads the bytes as UTF-8, the encoding toStdString() produces, so a typed path is shown again
// unchanged.
QString text(const std::string& s) { return QString::fromStdString(s); }

// A node or part ID as typed: a whole number above 0; none when empty.
std::optional<std::int64_t> typed_id(const QLineEdit* entry, const char* what) {
  const std::string typed = entry->text().trimmed().toStdString();
  if (typed.empty()) return std::nullopt;
  std::int64_t id = 0;
  // The number must use up the whole trimmed text: " 1205 " gives 1205, while "12a" stops at the a
  // and is refused. A value too large for 64 bits is reported through ec, and "0" or "-3" parse
  // but fail the test for being above 0.
  const auto [end, ec] = std::from_chars(typed.data(), typed.data() + typed.size(), id);
  if (ec != std::errc() || end != typed.data() + typed.size() || id <= 0)
    throw ValueError(fmt::format("the {} '{}' is not a node ID", what, typed));
  return id;
}

// The label has no parent yet; adding it to the window's grid gives it its owner.
QLabel* coordinates_label(const char* name) {
  auto* label = new QLabel;
  label->setObjectName(name);
  return label;
}

}  // namespace

// Lays the widgets out from top to bottom. `row` is the grid row being filled, and the helpers
// entry() and button() do not advance it, so the last widget placed in a row has to do so with
// row++.
PreprocessorWindow::PreprocessorWindow(std::shared_ptr<Dialogs> dialogs,
                                       std::function<void(const QString&)> written, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(std::move(dialogs)), written_(std::move(written)) {
  // Closing deletes the window, so it must be created with new. The destructor then also asks a
  // running reading to stop.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("preprocessor_window");
  setWindowTitle("Preprocessor");
  auto* grid = new QGridLayout(this);
  int row = 0;
  const auto button = [&](const QString& label, const char* name, auto slot) {
    auto* b = new QPushButton(label);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  const auto entry = [&](const QString& label, const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setAccessibleName(name);
    auto* l = new QLabel(label);
    l->setBuddy(e);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    return e;
  };

  // Row 0 shows the pattern: label and entry in columns 0 and 1, the file button in column 2 and
  // Read in column 3, whose row++ moves on to row 1.
  model_ = entry("Model's main keyword file:", "model_file");
  grid->addWidget(button("Select Model File", "select_model", &PreprocessorWindow::choose_model),
                  row, 2);
  read_ = button("Read Model", "read_model", &PreprocessorWindow::read_model);
  grid->addWidget(read_, row++, 3);
  progress_ = new QProgressBar;
  progress_->setObjectName("deck_progress");
  progress_->setRange(0, 1);
  grid->addWidget(progress_, row, 0, 1, 3);
  cancel_button_ = new QPushButton("Cancel");
  cancel_button_->setObjectName("cancel_reading");
  cancel_button_->setEnabled(false);
  connect(cancel_button_, &QPushButton::clicked, this, [this] {
    // cancel_ is empty until the first reading. Setting the flag is a request: the buttons and the
    // state text change when the reading ends and reports back.
    if (cancel_) cancel_->store(true);
  });
  grid->addWidget(cancel_button_, row++, 3);
  state_ = new QLabel("Select the model's main keyword file (its includes are read too).");
  state_->setObjectName("deck_state");
  state_->setWordWrap(true);
  grid->addWidget(state_, row++, 0, 1, 4);

  search_ = entry("Search parts:", "part_search");
  connect(search_, &QLineEdit::textChanged, this, &PreprocessorWindow::filter_parts);
  ++row;
  grid->addWidget(new QLabel("Lap-belt parts (select several):"), row++, 0, 1, 4);
  parts_ = new QTableWidget(0, 3);
  parts_->setObjectName("part_table");
  parts_->setAccessibleName("part_table");
  parts_->setHorizontalHeaderLabels({"ID", "Title", "Elements"});
  parts_->verticalHeader()->setVisible(false);
  parts_->horizontalHeader()->setStretchLastSection(true);
  parts_->setSelectionBehavior(QAbstractItemView::SelectRows);
  parts_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  parts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->addWidget(parts_, row++, 0, 1, 4);
  // `row` has already moved past the table, so row - 1 is the table's own row, which takes the
  // spare height when the window grows.
  grid->setRowStretch(row - 1, 1);

  // `e` and `at` refer to the members, which are filled in before the connection is made. The slot
  // copies the two pointers, so it does not depend on this call's variables.
  const auto node_row = [&](const QString& label, const char* name, const char* at_name,
                            QLineEdit*& e, QLabel*& at) {
    e = entry(label, name);
    at = coordinates_label(at_name);
    grid->addWidget(at, row++, 2, 1, 2);
    connect(e, &QLineEdit::textChanged, this, [this, e, at] { show_node(e, at); });
  };
  node_row("Left ASIS node:", "left_asis", "left_asis_at", left_, left_at_);
  node_row("Right ASIS node:", "right_asis", "right_asis_at", right_, right_at_);
  // The order in frame_ matters: 0 is the origin, 1 the y end, 2 the z end. typed_choice() picks
  // its messages and fills FrameNodes by these indices.
  node_row("Local frame origin node (optional):", "frame_origin", "frame_origin_at", frame_[0],
           frame_at_[0]);
  node_row("Local frame y end node:", "frame_y_end", "frame_y_end_at", frame_[1], frame_at_[1]);
  node_row("Local frame z end node:", "frame_z_end", "frame_z_end_at", frame_[2], frame_at_[2]);

  output_ = entry("Marked keyword file:", "key_output");
  grid->addWidget(button("Select Output File", "select_output", &PreprocessorWindow::choose_output),
                  row++, 2);
  write_ = button("Write", "write_key", &PreprocessorWindow::write);
  grid->addWidget(write_, row++, 3);
  summary_ = new QPlainTextEdit;
  summary_->setObjectName("key_summary");
  summary_->setAccessibleName("key_summary");
  summary_->setReadOnly(true);
  grid->addWidget(summary_, row++, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  resize(900, 800);
}

PreprocessorWindow::~PreprocessorWindow() {
  // A reading still going stops soon, and what it posts is dropped.
  if (cancel_) cancel_->store(true);
}

// Sets what busy() reports and locks Read, Write and the model entry together. The Cancel button
// is handled apart, because it is useful during a reading but not during a write.
void PreprocessorWindow::set_busy(bool busy) {
  busy_ = busy;
  for (QWidget* w : std::initializer_list<QWidget*>{read_, write_, model_}) w->setEnabled(!busy);
}

void PreprocessorWindow::choose_model() {
  const auto chosen =
      dialogs_->choose_file(this, {"All files (*.*)", "Keyword files (*.k *.key *.dyn)"});
  if (!chosen) return;
  model_->setText(*chosen);
  // An output name already typed is kept. Otherwise one is proposed beside the model: choosing
  // /runs/a/main.k gives /runs/a/history.key. This comes before read_model(), which passes the
  // output path on to the reader.
  if (output_->text().trimmed().isEmpty())
    output_->setText(QFileInfo(*chosen).absoluteDir().filePath("history.key"));
  read_model();
}

void PreprocessorWindow::choose_output() {
  if (const auto chosen = dialogs_->choose_save_file(this, "Keyword files (*.key *.k)"))
    output_->setText(*chosen);
}

// Starts a reading and returns at once; the outcome arrives later in show_deck() or read_failed().
// Until then deck_ still holds the deck read before, if there was one.
void PreprocessorWindow::read_model() {
  const std::string path = model_->text().trimmed().toStdString();
  if (path.empty()) {
    dialogs_->error(this, "Value Error", "Select the model's main keyword file first.");
    return;
  }
  set_busy(true);
  // A new flag for each reading, so a Cancel pressed during an earlier one cannot stop this one.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  cancel_button_->setEnabled(true);
  progress_->setRange(0, 0);  // the includes, and so the size, are known only as they are read
  state_->setText("Reading " + text(path) + "...");
  DeckReadControl control;
  // The control holds a bare pointer to the flag. The task below therefore also captures the
  // shared cancel_, which keeps the flag alive even if the window is deleted first.
  control.cancel = cancel_.get();
  control.leave_out = output_->text().trimmed().toStdString();
  // Made here, read on the window's thread only: the window may be gone by then.
  const auto state = std::make_shared<const QPointer<QLabel>>(state_);
  control.progress = [state](const DeckProgress& p) {
    // The text is made up before posting, so the posted function needs nothing from `p`. A
    // megabyte is 1,000,000 bytes here: 12,345,678 bytes read are shown as 12.3 MB.
    const QString shown = QString::fromStdString(fmt::format(
        "Reading {} ({:.1f} MB read)...", p.file, static_cast<double>(p.bytes_read) / 1e6));
    // Posted to the application object rather than to the window, which may be deleted before the
    // function runs. The null check then skips the label that went with it.
    call_on_gui_thread(QCoreApplication::instance(), [state, shown] {
      if (!state->isNull()) (*state)->setText(shown);
    });
  };
  compute_off_thread<std::shared_ptr<const ModelDeck>>(
      this,
      [path, control, cancel = cancel_] {
        return std::shared_ptr<const ModelDeck>(
            std::make_shared<ModelDeck>(read_model_deck(path, control)));
      },
      [this](std::shared_ptr<const ModelDeck> deck) { show_deck(std::move(deck)); },
      [this](const std::exception_ptr& failure) { read_failed(failure); });
}

// Leaves deck_ and the part table as they were, so after a failed or cancelled reading the earlier
// deck can still be used.
void PreprocessorWindow::read_failed(const std::exception_ptr& failure) {
  set_busy(false);
  cancel_button_->setEnabled(false);
  progress_->setRange(0, 1);
  progress_->setValue(0);
  // Rethrowing is how the kind of failure is told apart: a cancelled reading was the user's wish
  // and gets a line of text, while other failures also open a dialog.
  try {
    std::rethrow_exception(failure);
  } catch (const Cancelled&) {
    state_->setText("Reading cancelled.");
  } catch (...) {
    state_->setText("The model deck could not be read.");
    show_error(*dialogs_, this, failure);
  }
  emit deck_read();
}

void PreprocessorWindow::show_deck(std::shared_ptr<const ModelDeck> deck) {
  set_busy(false);
  cancel_button_->setEnabled(false);
  progress_->setRange(0, 1);
  progress_->setValue(1);
  // deck_ is set before the node labels are refreshed below, since show_node() looks the nodes up
  // in it.
  deck_ = std::move(deck);
  const ModelDeck& d = *deck_;
  std::string state =
      fmt::format("{}: {} files, {} nodes, {} elements, {} parts.", d.files.front().path,
                  count_text(d.files.size()), count_text(d.nodes.size()),
                  count_text(d.elements.size()), count_text(d.parts.size()));
  for (const std::string& w : d.warnings) state += "\nwarning: " + w;
  state_->setText(text(state));
  // With sorting on, a row could move as soon as its item is set, and the next items for row r
  // would land in another part's row.
  parts_->setSortingEnabled(false);
  parts_->setRowCount(static_cast<int>(d.parts.size()));
  for (std::size_t i = 0; i < d.parts.size(); ++i) {
    const DeckPart& p = d.parts[i];
    const int r = static_cast<int>(i);
    // typed_choice() reads the ID back from this text, so it has to stay plain digits without
    // grouping.
    parts_->setItem(r, 0, number_item(static_cast<double>(p.id), QString::number(p.id)));
    parts_->setItem(r, 1, text_item(text(p.title)));
    parts_->setItem(r, 2,
                    number_item(static_cast<double>(p.element_count()),
                                QString::number(static_cast<qulonglong>(p.element_count()))));
  }
  // By ID, ascending, until the user clicks a header.
  parts_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  // Turning sorting on sorts at once by the indicator set above. From here a table row no longer
  // equals an index into d.parts.
  parts_->setSortingEnabled(true);
  parts_->resizeColumnsToContents();
  // The search text and the node entries may have been filled in before this deck was read, so
  // their effects are worked out again for it.
  filter_parts(search_->text());
  for (int i = 0; i < 3; ++i) show_node(frame_[i], frame_at_[i]);
  show_node(left_, left_at_);
  show_node(right_, right_at_);
  emit deck_read();
}

// Matches the text anywhere in the ID or the title, ignoring case: "12" keeps parts 12, 112 and
// 1205. Rows are hidden, not removed, so clearing the search brings them back.
void PreprocessorWindow::filter_parts(const QString& typed) {
  const QString t = typed.trimmed();
  for (int r = 0; r < parts_->rowCount(); ++r) {
    const bool shown = t.isEmpty() || parts_->item(r, 0)->text().contains(t, Qt::CaseInsensitive) ||
                       parts_->item(r, 1)->text().contains(t, Qt::CaseInsensitive);
    parts_->setRowHidden(r, !shown);
  }
}

// Runs on each change of a node entry and again after a deck is listed. The label stays blank
// without a deck or a typed text; a half-typed or wrong ID is told in the label, not in a dialog.
void PreprocessorWindow::show_node(QLineEdit* entry, QLabel* at) const {
  if (deck_ == nullptr || entry->text().trimmed().isEmpty()) {
    at->clear();
    return;
  }
  try {
    const std::optional<std::int64_t> id = typed_id(entry, "node");
    // `id` holds a value here, because the empty text has returned above and other unusable texts
    // throw.
    const DeckNode* n = deck_->node(*id);
    at->setText(n != nullptr ? text(position_text(*n)) : QString("not in the model deck"));
  } catch (const ValueError&) {
    at->setText("not a node ID");
  }
}

// Missing or incomplete fields are thrown as ValueError too, so they reach the same dialog as a
// mistyped ID, and the first problem found is the one shown.
std::optional<KeyChoice> PreprocessorWindow::typed_choice() {
  try {
    KeyChoice c;
    std::set<std::int64_t> seen;
    for (const QModelIndex& index : parts_->selectionModel()->selectedRows()) {
      // The ID comes from the row's own text, since the user may have sorted the table differently
      // from the deck.
      const std::int64_t id = parts_->item(index.row(), 0)->text().toLongLong();
      if (seen.insert(id).second) c.belt_parts.push_back(id);
    }
    // The selection comes in no promised order; sorting makes the same set of parts give the same
    // list, so 30 and 12 become 12, 30.
    std::sort(c.belt_parts.begin(), c.belt_parts.end());
    if (c.belt_parts.empty()) throw ValueError("select the lap belt's parts in the table");
    const auto left = typed_id(left_, "left ASIS node");
    const auto right = typed_id(right_, "right ASIS node");
    if (!left || !right) throw ValueError("type the node IDs of both ASIS");
    c.left_asis = *left;
    c.right_asis = *right;
    std::optional<std::int64_t> frame[3];
    const char* names[] = {"frame's origin node", "frame's y end node", "frame's z end node"};
    int given = 0;
    for (int i = 0; i < 3; ++i) {
      frame[i] = typed_id(frame_[i], names[i]);
      given += frame[i] ? 1 : 0;
    }
    // The frame is all or nothing: three IDs set it, none leaves it unset, and one or two are
    // refused.
    if (given == 3) {
      c.frame = FrameNodes{*frame[0], *frame[1], *frame[2]};
    } else if (given != 0) {
      throw ValueError("type all three nodes of the local frame, or none");
    }
    return c;
  } catch (const std::exception& e) {
    show_error(*dialogs_, this, e);
    return std::nullopt;
  }
}

// Each refusal emits write_finished(false), so a listener gets an answer even when no task was
// started.
void PreprocessorWindow::write() {
  if (deck_ == nullptr) {
    dialogs_->error(this, "Value Error", "Read the model deck first.");
    emit write_finished(false);
    return;
  }
  const std::optional<KeyChoice> choice = typed_choice();
  const QString out = output_->text().trimmed();
  // Asked only when the choice is good; otherwise typed_choice() has already shown a dialog and a
  // second one would follow it.
  if (choice && out.isEmpty()) dialogs_->error(this, "Value Error", "Choose the file to write.");
  if (!choice || out.isEmpty()) {
    emit write_finished(false);
    return;
  }
  if (QFileInfo::exists(out) &&
      !dialogs_->ask_yes_no(this, "Replace File", out + " exists. Replace it?")) {
    emit write_finished(false);
    return;
  }
  set_busy(true);
  // Carries the prepared key and its summary back in one result, so both are worked out off the
  // window's thread.
  struct Checked {
    std::shared_ptr<const PreparedKey> key;
    std::vector<std::string> summary;
  };
  compute_off_thread<Checked>(
      this,
      [deck = deck_, choice = *choice] {
        auto key = std::make_shared<const PreparedKey>(prepare_key(*deck, choice));
        return Checked{key, key_summary(*deck, *key)};
      },
      [this](const Checked& c) { checked(c.key, c.summary); },
      [this](const std::exception_ptr& failure) {
        set_busy(false);
        show_error(*dialogs_, this, failure);
        emit write_finished(false);
      });
}

// Continues write() on the window's thread with the busy mark still set. The summary is filled in
// first, so it can be read behind the question and stays when the user declines.
void PreprocessorWindow::checked(const std::shared_ptr<const PreparedKey>& key,
                                 const std::vector<std::string>& summary) {
  QStringList lines;
  for (const std::string& l : summary) lines << text(l);
  for (const std::string& w : key->warnings) lines << text("warning: " + w);
  summary_->setPlainText(lines.join("\n"));
  if (!key->warnings.empty()) {
    QStringList warnings;
    for (const std::string& w : key->warnings) warnings << text(w);
    if (!dialogs_->ask_yes_no(this, "Preprocessor",
                              "The check warns:\n" + warnings.join("\n") +
                                  "\n\nWrite the marked keyword file anyway?")) {
      set_busy(false);
      emit write_finished(false);
      return;
    }
  }
  // The task copies the shared pointers to the deck and the key, so both outlast this call, whose
  // `key` is just a reference.
  compute_off_thread<std::string>(
      this,
      [deck = deck_, key, out = output_->text().trimmed().toStdString()] {
        return write_marked_key(*deck, *key, out);
      },
      [this](const std::string& path) {
        set_busy(false);
        state_->setText("Written: " + text(path));
        // The file is handed on before the signal, so a listener to write_finished(true) finds
        // that already done. written_ is called unchecked and must hold a function.
        written_(text(path));
        emit write_finished(true);
      },
      [this](const std::exception_ptr& failure) {
        set_busy(false);
        show_error(*dialogs_, this, failure);
        emit write_finished(false);
      });
}

}  // namespace sm
