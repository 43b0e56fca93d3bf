// "Preprocessor": the first step, the marked keyword file from the model's
// deck. The user picks the model's main file; it is read with its includes
// off the window's thread (progress and Cancel); its parts are listed (ID,
// title, elements), searchable, several chosen as the lap belt; both ASIS
// node IDs and, optionally, the three frame nodes are typed, each shown with
// its coordinates once found; the output file is chosen; "Write" checks the
// choice, shows what a user would check (asking first when it warns), and
// writes. The written file is handed to the tab's key-file entry.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

#include "deck/model_deck.h"
#include "plot/dialogs.h"
#include "preprocess/prepared_key.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace sm {

class PreprocessorWindow : public QWidget {
  Q_OBJECT

 public:
  // `written` receives each file written.
  PreprocessorWindow(std::shared_ptr<Dialogs> dialogs, std::function<void(const QString&)> written,
                     QWidget* parent);
  ~PreprocessorWindow() override;

  const ModelDeck* deck() const { return deck_.get(); }
  bool busy() const { return busy_; }

 signals:
  // The deck is listed, or its reading failed or was cancelled.
  void deck_read();
  // Write is done: the file written, or nothing (refused, declined, failed).
  void write_finished(bool written);

 private:
  struct Read;
  void choose_model();
  void choose_output();
  void read_model();
  void show_deck(std::shared_ptr<const ModelDeck> deck);
  void read_failed(const std::exception_ptr& failure);
  void filter_parts(const QString& text);
  void show_node(QLineEdit* entry, QLabel* at) const;
  void write();
  void checked(const std::shared_ptr<const PreparedKey>& key,
               const std::vector<std::string>& summary);
  void set_busy(bool busy);
  // The choice as typed; none (a dialog shown) when a field is not an ID.
  std::optional<KeyChoice> typed_choice();

  std::shared_ptr<Dialogs> dialogs_;
  std::function<void(const QString&)> written_;
  std::shared_ptr<const ModelDeck> deck_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  bool busy_ = false;

  QLineEdit* model_ = nullptr;
  QPushButton* read_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* state_ = nullptr;
  QLineEdit* search_ = nullptr;
  QTableWidget* parts_ = nullptr;
  QLineEdit* left_ = nullptr;
  QLineEdit* right_ = nullptr;
  QLineEdit* frame_[3] = {};
  QLabel* left_at_ = nullptr;
  QLabel* right_at_ = nullptr;
  QLabel* frame_at_[3] = {};
  QLineEdit* output_ = nullptr;
  QPushButton* write_ = nullptr;
  QPlainTextEdit* summary_ = nullptr;
};

}  // namespace sm
