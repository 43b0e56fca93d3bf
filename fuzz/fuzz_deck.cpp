// libFuzzer entry: arbitrary bytes read as a model deck, and where they make
// one with a part and nodes, the marked keyword file prepared from it must
// read back as what was chosen.
#include <cstdlib>

#include "base/errors.h"
#include "deck/deck_reader.h"
#include "formats/keyword_file.h"
#include "fuzz/fuzz_input_file.h"
#include "preprocess/marked_key_text.h"
#include "preprocess/prepared_key.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = sm::fuzz::input_file(data, size, ".k");
  try {
    const sm::ModelDeck deck = sm::read_model_deck(path);
    if (deck.nodes.size() < 5) return 0;
    sm::KeyChoice choice;
    for (const sm::DeckPart& p : deck.parts) {
      if (p.element_count() > 0) choice.belt_parts.push_back(p.id);
    }
    choice.left_asis = deck.nodes[0].id;
    choice.right_asis = deck.nodes[1].id;
    choice.frame = sm::FrameNodes{deck.nodes[2].id, deck.nodes[3].id, deck.nodes[4].id};
    const sm::PreparedKey key = sm::prepare_key(deck, choice);
    const sm::KeyFileNodes back = sm::key_file_nodes_in_text(sm::marked_key_text(deck, key), path);
    if (back.left_asis != key.left.id || back.right_asis != key.right.id || back.belt != key.belt)
      std::abort();
  } catch (const sm::Error&) {
  }
  return 0;
}
