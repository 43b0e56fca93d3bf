// The first step as a user takes it: "Prepare Key File…" in the Key File
// frame, the model read off the window's thread, the belt's parts picked
// from the searchable table, the nodes typed and shown, Write, and the
// written file in the tab's key-file entry.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "app/preprocessor_window.h"
#include "app/tabs.h"
#include "demo_batch/demo_batch.h"
#include "formats/keyword_file.h"
#include "tests/app/fake_dialogs.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

namespace fs = std::filesystem;

class Preprocessor : public testing::Test {
 public:
  void SetUp() override {
    DemoOptions o;
    o.runs = 1;
    o.states = 2;
    o.nodes = 60;
    write_demo_batch(dir.file("demo"), o);
    dialogs = std::make_shared<FakeDialogs>();
    tab = std::make_unique<NN3GlobalTab>(nullptr, dialogs);
    tab->show();
    QTest::mouseClick(tab->findChild<QPushButton*>("Prepare Key File…"), Qt::LeftButton);
    window = tab->findChild<PreprocessorWindow*>("preprocessor_window");
    ASSERT_NE(window, nullptr);
  }
  template <typename W>
  W* find(const char* name) const {
    W* w = window->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
  void type(const char* name, const QString& text) {
    QLineEdit* e = find<QLineEdit>(name);
    e->clear();
    QTest::keyClicks(e, text);
  }
  QString label(const char* name) { return find<QLabel>(name)->text(); }
  // Selects the table's rows of these part IDs.
  void choose_parts(std::initializer_list<int> ids) {
    auto* table = find<QTableWidget>("part_table");
    table->clearSelection();
    for (int r = 0; r < table->rowCount(); ++r) {
      if (std::find(ids.begin(), ids.end(), table->item(r, 0)->text().toInt()) != ids.end()) {
        table->selectionModel()->select(table->model()->index(r, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
      }
    }
  }
  bool write_and_wait() {
    QSignalSpy done(window, &PreprocessorWindow::write_finished);
    click("write_key");
    if (done.empty() && !done.wait(30000)) return false;
    return done.front().front().toBool();
  }

  test::TempDir dir;
  std::shared_ptr<FakeDialogs> dialogs;
  std::unique_ptr<NN3GlobalTab> tab;
  PreprocessorWindow* window = nullptr;
};

TEST_F(Preprocessor, TheWrittenFileIsTheTabsKeyFile) {
  dialogs->chosen = QString::fromStdString(dir.file("demo/model/main.k"));
  QSignalSpy read(window, &PreprocessorWindow::deck_read);
  click("select_model");
  ASSERT_TRUE(read.wait(30000));
  ASSERT_NE(window->deck(), nullptr);
  EXPECT_EQ(label("deck_state").toStdString(),
            dir.file("demo/model/main.k") + ": 4 files, 60 nodes, 25 elements, 5 parts.");
  // The output's default is beside the model.
  EXPECT_EQ(find<QLineEdit>("key_output")->text().toStdString(),
            dir.file("demo/model/history.key"));

  auto* table = find<QTableWidget>("part_table");
  ASSERT_EQ(table->rowCount(), 5);
  type("part_search", "BELT");
  QStringList shown;
  for (int r = 0; r < table->rowCount(); ++r)
    if (!table->isRowHidden(r))
      shown << table->item(r, 0)->text() + " " + table->item(r, 1)->text();
  EXPECT_EQ(shown, (QStringList{"900 Lap belt (shell)", "901 Lap belt (1D)"}));
  choose_parts({900, 901});

  type("left_asis", "1001");
  EXPECT_EQ(label("left_asis_at"), "(120, 120, 480)");
  type("right_asis", "4242");
  EXPECT_EQ(label("right_asis_at"), "not in the model deck");
  type("right_asis", "1002x");
  EXPECT_EQ(label("right_asis_at"), "not a node ID");
  type("right_asis", "1002");
  type("frame_origin", "1003");
  type("frame_y_end", "1004");
  type("frame_z_end", "1005");
  EXPECT_EQ(label("frame_z_end_at"), "(0, 0, 500)");
  const std::string out = dir.file("history.key");
  type("key_output", QString::fromStdString(out));

  ASSERT_TRUE(write_and_wait());
  EXPECT_EQ(tab->entry("key_file_entry")->text().toStdString(), out);
  EXPECT_EQ(label("deck_state").toStdString(), "Written: " + out);
  EXPECT_TRUE(
      find<QPlainTextEdit>("key_summary")->toPlainText().contains("lap belt: 16 nodes of 2 parts"));
  const KeyFileNodes written = extract_nodes_ids_from_key_file(out);
  EXPECT_EQ(written.belt, extract_nodes_ids_from_key_file(dir.file("demo/model.key")).belt);
  EXPECT_TRUE(dialogs->shown.empty());

  // Again onto the file: asked first, kept when the answer is no.
  test::write_file(out, "kept");
  dialogs->answer_yes = false;
  EXPECT_FALSE(write_and_wait());
  EXPECT_EQ(dialogs->shown, (std::vector<QString>{QString::fromStdString("Replace File|" + out +
                                                                         " exists. Replace it?")}));
  EXPECT_EQ(test::read_file(out), "kept");

  // A choice the check warns of is written only when the user agrees.
  dialogs->shown.clear();
  choose_parts({900});
  fs::remove(out);
  dialogs->answer_yes = false;
  EXPECT_FALSE(write_and_wait());
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_TRUE(
      dialogs->shown[0].startsWith("Preprocessor|The check warns:\nthe lap belt has 6 nodes"));
  EXPECT_FALSE(fs::exists(out));

  // Refusals come as the error dialog of their kind.
  dialogs->shown.clear();
  choose_parts({900, 901});
  type("frame_y_end", "");
  EXPECT_FALSE(write_and_wait());
  EXPECT_EQ(dialogs->shown,
            (std::vector<QString>{"Value Error|type all three nodes of the local frame, or none"}));
  dialogs->shown.clear();
  type("frame_y_end", "1003");
  EXPECT_FALSE(write_and_wait());
  EXPECT_EQ(dialogs->shown, (std::vector<QString>{"Value Error|the frame's origin, y end and z end "
                                                  "must be three nodes, not 1003, 1003 and 1005"}));
}

// A deck whose reading takes minutes on any machine (a hundred thousand
// includes of one file of a megabyte): Cancel ends it within moments, and
// so does closing the window.
TEST_F(Preprocessor, ReadingIsCancelled) {
  std::string big = "*KEYWORD\n";
  while (big.size() < (1u << 20)) big += "*DEFINE_CURVE\n         1\n       0.0       0.0\n";
  test::write_file(dir.file("big.k"), big);
  std::string main;
  for (int i = 0; i < 100000; ++i) main += "*INCLUDE\nbig.k\n";
  test::write_file(dir.file("main.k"), main);
  type("model_file", QString::fromStdString(dir.file("main.k")));
  QSignalSpy read(window, &PreprocessorWindow::deck_read);
  click("read_model");
  EXPECT_TRUE(window->busy());
  ASSERT_TRUE(QTest::qWaitFor([&] { return label("deck_state").contains("MB read"); }, 30000));
  click("cancel_reading");
  ASSERT_TRUE(read.wait(30000));
  EXPECT_EQ(label("deck_state"), "Reading cancelled.");
  EXPECT_EQ(window->deck(), nullptr);
  EXPECT_FALSE(window->busy());
  EXPECT_TRUE(dialogs->shown.empty());

  click("read_model");
  ASSERT_TRUE(QTest::qWaitFor([&] { return label("deck_state").contains("MB read"); }, 30000));
  window->close();  // deleted on close, with its reading still going
  QTest::qWait(200);
  EXPECT_EQ(tab->findChild<PreprocessorWindow*>(), nullptr);
}

}  // namespace
}  // namespace sm
