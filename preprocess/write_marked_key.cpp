/*
 * Writes the marked keyword file through a transaction: the text goes to a temporary file, is read
 * back and compared with the key, and only then is committed to its final path. An error or a
 * cancellation before the commit leaves by exception, so the commit is not reached.
 */
#include "preprocess/write_marked_key.h"

#include <fmt/format.h>

#include "base/errors.h"
#include "base/input_files.h"
#include "base/output_transaction.h"
#include "base/write_all.h"
#include "deck/deck_reader.h"
#include "formats/keyword_file.h"
#include "formats/marked_keyword.h"
#include "preprocess/marked_key_text.h"
#include "runs/local_frame.h"

namespace sm {

namespace {

[[noreturn]] void reads_back_otherwise(const std::string& out, const std::string& what) {
  throw ValueError(
      fmt::format("the marked keyword file {} would read back {}: nothing was written", out, what));
}

// The ASIS and belt nodes are read from the text in memory, the frame's nodes from the temporary
// file, since the deck reader takes a path. Messages name the final path, the one the user knows.
void check_read_back(const std::string& out, const std::string& text, const std::string& temp,
                     const PreparedKey& key) {
  const KeyFileNodes nodes = key_file_nodes_in_text(text, out);
  if (nodes.left_asis != key.left.id || nodes.right_asis != key.right.id) {
    reads_back_otherwise(
        out, fmt::format("the ASIS nodes {} and {} instead of {} and {}", nodes.left_asis,
                         nodes.right_asis, key.left.id, key.right.id));
  }
  // Compares order as well as content, so the reader must return the set ascending, as the key
  // holds it.
  if (nodes.belt != key.belt) {
    reads_back_otherwise(out, fmt::format("a lap-belt set of {} nodes instead of the {} chosen",
                                          nodes.belt.size(), key.belt.size()));
  }
  if (!key.frame) return;
  const ModelDeck written = read_model_deck(temp);
  const std::int64_t ids[] = {kOriginId, kYEndId, kZEndId};
  for (std::size_t i = 0; i < 3; ++i) {
    const DeckNode* n = written.node(ids[i]);
    const DeckNode& target = (*key.frame)[i];
    // Exact comparison is meant: the coordinates are written with the shortest digits that give
    // the same double when read again.
    if (n == nullptr || n->x != target.x || n->y != target.y || n->z != target.z)
      reads_back_otherwise(out,
                           fmt::format("node {} elsewhere than at node {}", ids[i], target.id));
  }
}

}  // namespace

std::string write_marked_key(const ModelDeck& deck, const PreparedKey& key, const std::string& out,
                             const std::atomic<bool>* cancel) {
  OutputTransaction transaction;
  InputFiles inputs;
  for (const DeckFile& f : deck.files)
    inputs.add(f.path, f.included ? "a file the model deck includes" : "the model deck");
  // The deck's files are registered before the output is added, so that an output path naming one
  // of them can be refused.
  transaction.protect(inputs);
  const std::string temp = transaction.add(out, "the marked keyword file");
  const std::string text = marked_key_text(deck, key);
  write_file(temp, text, out);
  check_read_back(out, text, temp, key);
  // The last look at the flag; a cancellation that comes later no longer stops the commit.
  if (cancel != nullptr && cancel->load())
    throw Cancelled("Writing the marked keyword file cancelled.");
  return transaction.commit().front();
}

}  // namespace sm
