// Reads a model deck: the main keyword file and the files it includes, in
// the solver's order, keeping what model_deck.h holds. Bad input is refused
// with the file and line: an include that is not there or that includes
// itself, a field that is no number where one must be, a card cut short.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "deck/model_deck.h"

namespace sm {

// A single file of a deck beyond this is no keyword file (a full body model
// is some hundred megabytes in all).
inline constexpr std::uint64_t kMaxDeckFileBytes = std::uint64_t{4} << 30;

struct DeckProgress {
  std::uint64_t bytes_read = 0;   // of all files so far
  std::uint64_t bytes_known = 0;  // the sizes of the files opened so far
  std::string file;               // the file being read
};

struct DeckReadControl {
  // Called on the reading thread, every few megabytes and at each file.
  std::function<void(const DeckProgress&)> progress;
  // Stops the reading with Cancelled within a few megabytes once it turns true.
  const std::atomic<bool>* cancel = nullptr;
  // A file the deck may include that is not read (the marked keyword file
  // being prepared again): it is noted in the deck's warnings instead.
  std::string leave_out;
};

ModelDeck read_model_deck(const std::string& main_file, const DeckReadControl& control = {});

}  // namespace sm
