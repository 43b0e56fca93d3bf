/*
 * Reads a model deck, derives the prepared key from the chosen belt parts and nodes, prints a
 * summary and writes the marked file. The test for an existing output comes first, so a refusal
 * doesn't cost a deck read. Summary and warnings are printed before the write, so they are seen
 * even when writing fails. The cancel flag is handed to both the read and the write.
 */
#include "cli/prepare_key_command.h"

#include <fmt/format.h>

#include <filesystem>

#include "base/errors.h"
#include "deck/deck_reader.h"
#include "preprocess/key_summary.h"
#include "preprocess/prepared_key.h"
#include "preprocess/write_marked_key.h"

namespace sm::cli {

namespace {

// "1003,1004,1005" as three node IDs.
FrameNodes frame_of(const std::vector<std::int64_t>& ids) {
  // Guards the three indexed reads below. From "1003,1004,1005", 1003 is ORIGIN, 1004 is YEND and
  // 1005 is ZEND.
  if (ids.size() != 3)
    throw CLI::ValidationError("--frame-nodes", "give three node IDs: ORIGIN,YEND,ZEND");
  return {ids[0], ids[1], ids[2]};
}

}  // namespace

void add_prepare_key_options(CLI::App& c, PrepareKeyOptions& o) {
  c.add_option("MODEL", o.model, "The model's main keyword file (its includes are read too)")
      ->required();
  // The delimiter splits "12,13" into two IDs, and the check for a positive number applies to each
  // of them.
  c.add_option("--belt-parts", o.choice.belt_parts, "Part IDs of the lap belt, separated by commas")
      ->required()
      ->delimiter(',')
      ->check(CLI::PositiveNumber);
  c.add_option("--left-asis", o.choice.left_asis, "Node ID of the left ASIS")
      ->required()
      ->check(CLI::PositiveNumber);
  c.add_option("--right-asis", o.choice.right_asis, "Node ID of the right ASIS")
      ->required()
      ->check(CLI::PositiveNumber);
  // Not required: without it the function isn't called and o.choice.frame keeps its initial value.
  c.add_option_function<std::vector<std::int64_t>>(
       "--frame-nodes",
       [&o](const std::vector<std::int64_t>& ids) { o.choice.frame = frame_of(ids); },
       "Node IDs the local frame follows, ORIGIN,YEND,ZEND (for the local indicators)")
      ->delimiter(',')
      ->expected(3)
      ->check(CLI::PositiveNumber);
  c.add_option("--outlier-distance", o.choice.outlier_distance,
               fmt::format("Warn of belt nodes farther than this from the other belt nodes' "
                           "bounding box (the model's length unit; default {})",
                           kDefaultOutlierDistance))
      ->check(CLI::PositiveNumber);
  c.add_option("--out", o.out, "The marked keyword file to write")->required();
  c.add_flag("--force", o.force, "Replace the file --out names when it exists");
}

void run_prepare_key(const PrepareKeyOptions& o, std::ostream& out, std::ostream& err,
                     const std::atomic<bool>* cancel) {
  std::error_code ec;
  // With --force the test is skipped. The error_code form of exists returns false instead of
  // throwing when the path can't be examined.
  if (!o.force && std::filesystem::exists(o.out, ec)) {
    throw FileExistsError(
        fmt::format("{} exists: give --force to replace it; nothing was written", o.out));
  }
  DeckReadControl control;
  control.cancel = cancel;
  control.leave_out = o.out;
  const ModelDeck deck = read_model_deck(o.model, control);
  const PreparedKey key = prepare_key(deck, o.choice);
  for (const std::string& line : key_summary(deck, key)) out << line << '\n';
  // Flushed so that the summary comes before the warnings when both streams end up in the same
  // place.
  out.flush();
  for (const std::string& w : deck.warnings) err << "warning: " << w << '\n';
  for (const std::string& w : key.warnings) err << "warning: " << w << '\n';
  // The path reported as saved is the one write_marked_key returns, not the text given to --out.
  const std::string written = write_marked_key(deck, key, o.out, cancel);
  err << "saved " << written << '\n';
}

}  // namespace sm::cli
