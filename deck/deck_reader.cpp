/*
 * Reads a keyword deck and the files it includes into one ModelDeck. read_file loads a file and
 * read_lines walks it: a keyword line closes the open block and starts the next, and a data line
 * goes to the handler of the block's kind. An include calls read_file again from within its line,
 * so the included data lands in deck_ at that point of the reading order. BlockState lives for one
 * keyword, FileState for one file, and the rest of the Reader for the whole deck. finish() must
 * come last, as it sorts, finds duplicates and joins the element counts to their parts.
 */
#include "deck/deck_reader.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/read_input.h"
#include "base/short_list.h"
#include "base/utf8.h"
#include "deck/card_fields.h"
#include "deck/element_layout.h"
#include "deck/include_search.h"
#include "deck/keyword_line.h"

namespace sm {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLinesBetweenLooks = 65536;  // a few megabytes
// Bounds the recursion of read_file; the main file counts as one level. It also ends a cycle among
// files whose ID can't be had.
constexpr std::size_t kMaxIncludeDepth = 64;

constexpr std::uint8_t kNodeWidths[] = {8, 16, 16, 16};  // NID X Y Z (TC RC unread)
constexpr std::uint8_t kTenWide[] = {10, 10, 10, 10, 10, 10, 10, 10};

// The cards a *PART keyword has after each part's title and first card.
struct PartKeyword {
  // When false, the block is skipped silently. When true while `known` is false, it is skipped
  // with a warning, because parts are missing from the result.
  bool defines_parts = false;
  bool known = false;
  bool inertia = false;  // three cards, and a fourth when IRCS is 1
  std::uint8_t extra_cards = 0;
};

// Takes the options off the end of a *PART name and adds up their cards. The name must start with
// "PART". "PART_CONTACT_INERTIA" gives inertia and one extra card.
PartKeyword part_keyword(std::string_view name) {
  std::string_view rest = name.substr(4);
  if (rest.empty()) return {true, true, false, 0};
  // Keywords of that name that define no part.
  for (const std::string_view other :
       {"_MOVE", "_SENSOR", "_MODES", "_ANNEAL", "_ADAPTIVE_FAILURE", "_STACKED_ELEMENTS_MOVE"}) {
    if (rest == other || rest.starts_with(std::string(other) + "_")) return {};
  }
  PartKeyword k{true, true, false, 0};
  // Goes round again while something was taken, since options may come in another order than the
  // list: in "_CONTACT_INERTIA" the first round takes "_CONTACT", the second "_INERTIA". Each such
  // round shortens the rest, so the loop ends.
  for (bool consumed = true; consumed && !rest.empty();) {
    consumed = false;
    for (const std::string_view option :
         {"_INERTIA", "_REPOSITION", "_CONTACT", "_PRINT", "_ATTACHMENT_NODES"}) {
      // An option must be followed by the end or by "_"; otherwise a longer word that begins alike
      // would be taken for it and the wrong number of cards skipped.
      if (rest.starts_with(option) &&
          (rest.size() == option.size() || rest[option.size()] == '_')) {
        if (option == "_INERTIA") {
          if (k.inertia) return {true, false, false, 0};
          k.inertia = true;
        } else {
          ++k.extra_cards;
        }
        rest.remove_prefix(option.size());
        consumed = true;
      }
    }
  }
  if (!rest.empty()) k.known = false;
  return k;
}

// Device and inode tell whether two paths lead to the same file, even when they are spelled
// differently or go through links.
struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> file_id(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

bool is_blank_line(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// What the lines after a keyword are read as.
enum class Block { Skip, Node, Part, Element, Include, IncludePath, NodeSet, End };

class Reader {
 public:
  Reader(const std::string& main_file, const DeckReadControl& control)
      : control_(control), search_(fs::path(main_file).parent_path()) {
    // Taken once at the start. If the file doesn't exist yet there is no ID, and no include is
    // left out.
    if (!control.leave_out.empty()) leave_out_ = file_id(control.leave_out);
  }

  ModelDeck read(const std::string& main_file) {
    std::error_code ec;
    if (!fs::exists(main_file, ec))
      throw FileNotFoundError(fmt::format("No such file or directory: '{}'", main_file));
    if (!fs::is_regular_file(main_file, ec))
      throw ValueError(fmt::format("{} is no keyword file: it is not a regular file", main_file));
    read_file(fs::path(main_file), std::nullopt, false, false);
    finish();
    return std::move(deck_);
  }

 private:
  // The state of one file being read; an include starts with its includer's format.
  struct FileState {
    // The file's place in deck_.files. It is an index and not a reference, because the vector may
    // move its elements when an include is added.
    std::uint32_t index = 0;
    fs::path folder;
    bool long_format = false;
    bool i10 = false;
  };

  // The state of the keyword whose lines are being read.
  struct BlockState {
    Block kind = Block::Skip;
    CardFormat format = CardFormat::Standard;
    std::string keyword;
    std::uint32_t line = 0;
    // *PART: the card expected next (0 the title, 1 the ID card, then options).
    PartKeyword part;
    int part_card = 0;
    // Option cards still to come for the current part; at 0 the next line is a title again.
    std::uint8_t part_cards_left = 0;
    std::string title;
    // Elements.
    ElementLayout layout;
    // The element's first card held no nodes, so the next line is read as its node card.
    bool nodes_pending = false;
    std::uint8_t cards_left = 0;
    // *INCLUDE_PATH_RELATIVE's folders are relative to the file that names them.
    bool relative = false;
    std::string continued;  // a file name continued on the next line
    // Sets: the title, then the card with the set's ID.
    bool set_title_pending = false;
    bool set_read = false;
  };

  [[noreturn]] void fail(const FileState& f, std::uint32_t line, const std::string& what) const {
    throw ValueError(fmt::format("{} line {}: {}", deck_.files[f.index].path, line, what));
  }

  // Called once for each file loaded and then every kLinesBetweenLooks lines of it. bytes_known_
  // grows with each include found, so the share done may fall between two calls.
  void look(const FileState& f) {
    if (control_.cancel != nullptr && control_.cancel->load())
      throw Cancelled("Reading the model deck cancelled.");
    if (control_.progress)
      control_.progress({bytes_read_, bytes_known_, deck_.files[f.index].path});
  }

  // Only the files now open are compared, so a file may be included twice one after the other, but
  // not inside itself. *included_at is read only when stack_ holds something, which is why the
  // main file can do without it.
  void read_file(const fs::path& path, std::optional<DeckPlace> included_at, bool long_format,
                 bool i10) {
    const std::optional<FileId> id = file_id(path);
    if (id) {
      for (const auto& [open, index] : stack_) {
        if (open == *id) {
          std::vector<std::string> chain;
          for (const auto& entry : stack_) chain.push_back(deck_.files[entry.second].path);
          chain.push_back(path.string());
          std::string text;
          for (const std::string& c : chain) text += (text.empty() ? "" : " → ") + c;
          throw ValueError(fmt::format("{}: the deck includes {} inside itself: {}",
                                       deck_.where(*included_at), path.string(), text));
        }
      }
    }
    if (stack_.size() >= kMaxIncludeDepth) {
      throw ValueError(fmt::format("{}: includes nest more than {} deep", deck_.where(*included_at),
                                   kMaxIncludeDepth));
    }
    FileState f;
    f.index = static_cast<std::uint32_t>(deck_.files.size());
    f.folder = path.parent_path();
    f.long_format = long_format;
    f.i10 = i10;
    DeckFile file;
    file.path = path.string();
    if (included_at) {
      file.included = true;
      file.included_at = *included_at;
    }
    // Entered before the contents are read: from here on messages can name the file by its index,
    // and an includer stands before its includes.
    deck_.files.push_back(file);
    const std::string bytes =
        read_input(path.string(), kMaxDeckFileBytes, "keyword file of a model", control_.cancel,
                   "Reading the model deck cancelled.");
    deck_.files[f.index].bytes = bytes.size();
    bytes_known_ += bytes.size();
    look(f);
    // A file without an ID still gets an entry, as the depth is the size of the stack. An
    // exception leaves the entry behind, which does no harm because the Reader isn't used again.
    stack_.emplace_back(id.value_or(FileId{0, 0}), f.index);
    read_lines(f, bytes);
    stack_.pop_back();
  }

  // Splits the text into lines without copying them: each line is a view into `text`, which the
  // caller keeps until this returns. Includes are read from inside data_line, so the outer file
  // simply waits at its line.
  void read_lines(FileState& f, std::string_view text) {
    BlockState block;
    std::uint32_t number = 0;
    std::size_t at = 0;
    std::size_t since_look = 0;
    while (at < text.size()) {
      const char* start = text.data() + at;
      const void* nl = std::memchr(start, '\n', text.size() - at);
      const std::size_t length =
          nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - start)
                        : text.size() - at;
      std::string_view line(start, length);
      const std::size_t consumed = length + (nl != nullptr ? 1 : 0);
      at += consumed;
      bytes_read_ += consumed;
      ++number;
      if (++since_look == kLinesBetweenLooks) {
        since_look = 0;
        look(f);
      }
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Comment lines are dropped before any block sees them, so they don't count as cards. Blank
      // lines are passed on, since for some blocks they are a card or a title.
      if (!line.empty() && line.front() == '$') continue;
      if (!line.empty() && line.front() == '*') {
        // The old block must be closed first: start_block resets the state that end_block checks
        // for missing cards.
        end_block(f, block, number);
        start_block(f, block, line, number);
        // *END stops this file only; a file that includes it goes on with its next line.
        if (block.kind == Block::End) break;
        continue;
      }
      data_line(f, block, line, number);
    }
    end_block(f, block, number + 1);
    // A file that ends inside its last line or at *END: the rest counts as read.
    bytes_read_ += text.size() - std::min(at, text.size());
  }

  // Sets what the following data lines are read as. A keyword not named here keeps Block::Skip, so
  // its lines are passed over without a warning.
  void start_block(FileState& f, BlockState& b, std::string_view line, std::uint32_t number) {
    const KeywordLine k = parse_keyword_line(line);
    b = BlockState();
    b.keyword = k.name;
    b.line = number;
    if (k.name == "KEYWORD") {
      // Kept in the file's state: it holds for the later keywords of this file and for the files
      // it includes, but not for its includer.
      if (k.long_format) f.long_format = *k.long_format;
      deck_.long_cards = deck_.long_cards || f.long_format;
      if (k.i10) f.i10 = *k.i10;
      return;
    }
    b.format = keyword_format(k, f.long_format, f.i10);
    const std::string& n = k.name;
    if (n == "END") {
      b.kind = Block::End;
    } else if (n == "NODE") {
      b.kind = Block::Node;
    } else if (n == "PART" || n.starts_with("PART_")) {
      b.part = part_keyword(n);
      if (!b.part.defines_parts) return;
      if (!b.part.known) {
        deck_.warnings.push_back(fmt::format("*{} at {} was not read: its parts are not listed", n,
                                             deck_.where({f.index, number})));
        return;
      }
      b.kind = Block::Part;
    } else if (n == "INCLUDE") {
      b.kind = Block::Include;
    } else if (n == "INCLUDE_PATH" || n == "INCLUDE_PATH_RELATIVE") {
      b.kind = Block::IncludePath;
      b.relative = n == "INCLUDE_PATH_RELATIVE";
    } else if (n.starts_with("INCLUDE_")) {
      // Must stay below the tests for *INCLUDE_PATH and its relative form, whose names start the
      // same way.
      fail(f, number,
           fmt::format("*{} is not read (only *INCLUDE, *INCLUDE_PATH and "
                       "*INCLUDE_PATH_RELATIVE are): the model would be read without the file "
                       "it brings in",
                       n));
    } else if (n.starts_with("SET_NODE")) {
      b.kind = Block::NodeSet;
      b.set_title_pending = n.find("_TITLE") != std::string::npos;
    } else if (n.starts_with("ELEMENT_")) {
      ElementKeyword e = element_keyword(n);
      if (e.unknown_option) {
        deck_.warnings.push_back(fmt::format("*{} at {} was not read: its elements are not counted",
                                             n, deck_.where({f.index, number})));
      } else if (e.layout) {
        b.kind = Block::Element;
        b.layout = std::move(*e.layout);
      }
    }
  }

  void end_block(const FileState& f, BlockState& b, std::uint32_t number) {
    // A blank line after a block's last part is no title.
    if (b.kind == Block::Part && b.part_card == 1 && b.title.empty()) b.part_card = 0;
    if (b.kind == Block::Part && b.part_card != 0) {
      fail(f, number,
           fmt::format("*{} ends before the {} of the part titled '{}' (from line {})", b.keyword,
                       b.part_card == 1 ? "card with its ID" : "cards of its options",
                       message_text(b.title), b.line));
    }
    // The element's ID was stored with its first card, so the last one in the list is the
    // unfinished one.
    if (b.kind == Block::Element && (b.nodes_pending || b.cards_left > 0)) {
      fail(f, number,
           fmt::format("*{} ends before the {} of element {}", b.keyword,
                       b.nodes_pending ? "card with its nodes" : "cards of its options",
                       deck_.elements.id.back()));
    }
    if (b.kind == Block::Include && !b.continued.empty()) {
      fail(f, number,
           fmt::format("*INCLUDE ends inside the file name '{}'", message_text(b.continued)));
    }
    b = BlockState();
  }

  void data_line(FileState& f, BlockState& b, std::string_view line, std::uint32_t number) {
    switch (b.kind) {
      case Block::Skip:
      case Block::End:
        return;
      case Block::Node:
        return node_line(f, b, line, number);
      case Block::Part:
        return part_line(f, b, line, number);
      case Block::Element:
        return element_line(f, b, line, number);
      case Block::Include:
        return include_line(f, b, line, number);
      case Block::IncludePath:
        if (!is_blank_line(line))
          search_.add_folder(std::string(trimmed(line)), f.folder, b.relative);
        return;
      case Block::NodeSet:
        return set_line(f, b, line, number);
    }
  }

  // A blank field reads as 0 and is therefore refused here, like a negative number or other text.
  std::int64_t id_field(const FileState& f, std::uint32_t number, std::string_view field,
                        const char* what) const {
    const std::optional<std::int64_t> v = field_integer(field);
    if (!v || *v <= 0) {
      fail(f, number,
           fmt::format("the {} '{}' is not a whole number above 0", what,
                       message_text(trimmed(field))));
    }
    return *v;
  }

  void node_line(const FileState& f, const BlockState& b, std::string_view line,
                 std::uint32_t number) {
    if (is_blank_line(line)) return;
    std::string_view fields[4];
    split_card(line, kNodeWidths, b.format, fields);
    DeckNode n;
    n.id = id_field(f, number, fields[0], "node ID");
    double* xyz[] = {&n.x, &n.y, &n.z};
    // A blank coordinate, or one past the end of a short line, is 0.
    for (int i = 0; i < 3; ++i) {
      const std::optional<double> v = field_real(fields[i + 1]);
      if (!v) {
        fail(f, number,
             fmt::format("the {} coordinate '{}' of node {} is not a number", "xyz"[i],
                         message_text(trimmed(fields[i + 1])), n.id));
      }
      *xyz[i] = *v;
    }
    n.place = {f.index, number};
    deck_.nodes.push_back(n);
  }

  // Walks through a part's cards: title, ID card, option cards, then the next title. For
  // *PART_INERTIA_CONTACT the ID card sets part_cards_left to 1 + 3 = 4; an IRCS of 1 on the first
  // option card makes it 5, and after five cards part_card is back at 0.
  void part_line(const FileState& f, BlockState& b, std::string_view line, std::uint32_t number) {
    if (b.part_card == 0) {
      b.title = to_display_text(trimmed(line));
      b.part_card = 1;
      return;
    }
    if (b.part_card == 1) {
      std::string_view fields[1];
      split_card(line, kTenWide, b.format, fields);
      DeckPart p;
      p.id = id_field(f, number, fields[0], "part ID");
      p.title = std::move(b.title);
      p.place = {f.index, number};
      deck_.parts.push_back(std::move(p));
      b.part_cards_left = static_cast<std::uint8_t>(b.part.extra_cards + (b.part.inertia ? 3 : 0));
      b.part_card = b.part_cards_left > 0 ? 2 : 0;
      return;
    }
    // The option cards: the first inertia card's IRCS asks for one more.
    if (b.part.inertia && b.part_card == 2) {
      std::string_view fields[5];
      split_card(line, kTenWide, b.format, fields);
      const std::optional<std::int64_t> ircs = field_integer(fields[4]);
      if (ircs && *ircs == 1) ++b.part_cards_left;
    }
    // Moves past 2, so that IRCS is looked for on the first option card only.
    ++b.part_card;
    if (--b.part_cards_left == 0) b.part_card = 0;
  }

  void count_element(std::int64_t part, ElementKind kind) {
    // Neighbouring elements often share a part, so the last counter is kept to save the lookup.
    // The pointer stays valid while the map grows, as an unordered_map doesn't move its elements;
    // entries are erased only in finish().
    if (counted_ == nullptr || part != counted_part_) {
      counted_ = &counts_[part];
      counted_part_ = part;
    }
    ++(*counted_)[static_cast<std::size_t>(kind)];
  }

  // Appends the non-blank node fields of `fields` that `mask` marks.
  void take_nodes(const FileState& f, const BlockState& b, std::span<const std::string_view> fields,
                  std::uint16_t mask, std::uint32_t number) {
    DeckElements& e = deck_.elements;
    std::size_t position = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // `position` counts node fields only, not columns, so messages and required_nodes speak of
      // the element's first, second or later node.
      if ((mask & (1u << i)) == 0) continue;
      const std::optional<std::int64_t> v = field_integer(fields[i]);
      if (!v || *v < 0) {
        fail(f, number,
             fmt::format("node field {} '{}' of element {} is not a node ID", position + 1,
                         message_text(trimmed(fields[i])), e.id.back()));
      }
      // Zero or blank is an error among the required nodes and is left out after them. With
      // required_nodes 4, positions 0 to 3 must be filled.
      if (*v == 0 && position < b.layout.required_nodes) {
        fail(f, number,
             fmt::format("element {} of *{} has no node {}: its card is cut short", e.id.back(),
                         b.keyword, position + 1));
      }
      if (*v != 0) e.nodes.push_back(*v);
      ++position;
    }
    // One entry for each element, giving the end of its nodes: elements with 4 and then 8 nodes
    // add 4 and 12.
    e.first.push_back(e.nodes.size());
  }

  void element_line(const FileState& f, BlockState& b, std::string_view line,
                    std::uint32_t number) {
    // Pending cards are handled before the test for a blank line, because a blank line is one of
    // them here and not a gap between elements.
    if (b.nodes_pending) {
      std::string_view fields[10];
      split_card(line, kSolidNodeCard, b.format, fields);
      // The mask has its ten lowest bits set, one for each field of the card.
      take_nodes(f, b, fields, 0x3FF, number);
      b.nodes_pending = false;
      b.cards_left = b.layout.extra_cards;
      return;
    }
    if (b.cards_left > 0) {  // an option's card: blank is its defaults
      --b.cards_left;
      return;
    }
    if (is_blank_line(line)) return;
    std::string_view fields[10];
    // The layout may have at most ten fields, the size of the array.
    const std::span<std::string_view> card(fields, b.layout.fields);
    split_card(line, std::span(b.layout.widths.data(), b.layout.fields), b.format, card);
    DeckElements& e = deck_.elements;
    const std::int64_t id = id_field(f, number, fields[0], "element ID");
    const std::optional<std::int64_t> part = field_integer(fields[1]);
    if (!part || *part <= 0) {
      fail(f, number,
           fmt::format("the part ID '{}' of element {} is not a whole number above 0",
                       message_text(trimmed(fields[1])), id));
    }
    // id, part and kind grow together here, while `first` follows in take_nodes. For an element on
    // two cards that is one line later, and end_block refuses a block that stops in between.
    e.id.push_back(id);
    e.part.push_back(*part);
    e.kind.push_back(b.layout.kind);
    count_element(*part, b.layout.kind);
    // Nothing after the element and part IDs means the two-card form. A written "0" isn't blank
    // and keeps the one-card form.
    if (b.layout.nodes_may_follow &&
        std::all_of(card.begin() + 2, card.end(),
                    [](std::string_view s) { return trimmed(s).empty(); })) {
      b.nodes_pending = true;
      return;
    }
    const std::size_t before = e.nodes.size();
    take_nodes(f, b, card, b.layout.node_fields, number);
    b.cards_left = b.layout.extra_cards;
    // The second thickness card of a shell with eight nodes.
    if (b.layout.extra_card_for_eight_nodes && e.nodes.size() - before > 4) {
      // Fields 6 to 9 are the fifth to eighth node, after two IDs and four nodes. One that isn't 0
      // is enough for the extra card.
      bool eight = false;
      for (std::size_t i = 6; i < 10; ++i)
        eight = eight || field_integer(fields[i]).value_or(0) != 0;
      if (eight) ++b.cards_left;
    }
  }

  // Each line of the block names a file of its own, so one *INCLUDE may bring in several. A blank
  // line is passed over, even inside a continued name.
  void include_line(FileState& f, BlockState& b, std::string_view line, std::uint32_t number) {
    std::string_view name = trimmed(line);
    if (name.empty()) return;
    // A long name goes on over lines that end in " +".
    if (name.size() >= 2 && name.ends_with(" +")) {
      // "models/long_ +" and then "name.k" give "models/long_name.k": the blanks around each piece
      // are removed before joining.
      b.continued += std::string(trimmed(name.substr(0, name.size() - 2)));
      return;
    }
    const std::string full = b.continued + std::string(name);
    // Cleared before the file is read, so that the next line starts a new name and end_block finds
    // nothing unfinished.
    b.continued.clear();
    const std::optional<fs::path> found = search_.find(full, f.folder);
    if (!found) {
      // The second search only chooses the message: something of that name exists but can't be
      // read as a file.
      if (const auto other = search_.find_anything(full, f.folder)) {
        throw ValueError(
            fmt::format("{}: the included file '{}' is no keyword file: {} is not a "
                        "regular file",
                        deck_.where({f.index, number}), message_text(full), other->string()));
      }
      throw FileNotFoundError(fmt::format("{}: the included file '{}' is not there (looked in {})",
                                          deck_.where({f.index, number}), message_text(full),
                                          short_list(search_.folders(f.folder), 6)));
    }
    // Tested for a value first, since two missing IDs would compare equal.
    if (leave_out_ && file_id(*found) == leave_out_) {
      deck_.warnings.push_back(
          fmt::format("{} is included at {}: it is the file being written, and was not read",
                      found->string(), deck_.where({f.index, number})));
      return;
    }
    // The formats are passed by value, so a *KEYWORD line in the included file doesn't change how
    // this one goes on.
    read_file(*found, DeckPlace{f.index, number}, f.long_format, f.i10);
  }

  void set_line(const FileState& f, BlockState& b, std::string_view line, std::uint32_t number) {
    if (b.set_read) return;
    // Comes before the blank test, because a title line may be blank and still takes up its line.
    if (b.set_title_pending) {
      b.set_title_pending = false;
      return;
    }
    if (is_blank_line(line)) return;
    std::string_view fields[1];
    split_card(line, kTenWide, b.format, fields);
    deck_.node_sets.push_back({id_field(f, number, fields[0], "set ID"), {f.index, number}});
    // Only the set's ID and place are kept; its remaining lines are passed over.
    b.set_read = true;
  }

  void finish() {
    auto by_id = [](const auto& a, const auto& b) { return a.id < b.id; };
    const auto check_twice = [&](const auto& items, const char* what) {
      // Compares neighbours only, so the items must be sorted by ID. The sorts are stable, so the
      // place read first is also named first.
      for (std::size_t i = 1; i < items.size(); ++i) {
        if (items[i].id == items[i - 1].id) {
          throw ValueError(fmt::format("{} {} is defined twice: at {} and at {}", what, items[i].id,
                                       deck_.where(items[i - 1].place),
                                       deck_.where(items[i].place)));
        }
      }
    };
    // A deck written in order of ID skips the sort. Equal IDs count as sorted and are found by the
    // check that follows.
    if (!std::is_sorted(deck_.nodes.begin(), deck_.nodes.end(), by_id))
      std::stable_sort(deck_.nodes.begin(), deck_.nodes.end(), by_id);
    check_twice(deck_.nodes, "node");
    std::stable_sort(deck_.parts.begin(), deck_.parts.end(), by_id);
    check_twice(deck_.parts, "part");
    for (DeckPart& p : deck_.parts) {
      const auto it = counts_.find(p.id);
      if (it == counts_.end()) continue;
      p.elements = it->second;
      // What was matched is taken out, so the counts left over belong to parts that elements name
      // but no *PART defines. This also ends the use of counted_, which may point to an erased
      // entry.
      counts_.erase(it);
    }
    for (const auto& [part, per_kind] : counts_) {
      std::uint64_t total = 0;
      for (const std::uint64_t c : per_kind) total += c;
      deck_.undefined_parts.emplace_back(part, total);
    }
    // The map gives its entries in no fixed order; sorting puts them in order of part ID.
    std::sort(deck_.undefined_parts.begin(), deck_.undefined_parts.end());
  }

  // A reference: the caller's control must outlive the reader.
  const DeckReadControl& control_;
  IncludeSearch search_;
  std::optional<FileId> leave_out_;
  ModelDeck deck_;
  std::vector<std::pair<FileId, std::uint32_t>> stack_;  // the files being read, outermost first
  std::unordered_map<std::int64_t, std::array<std::uint64_t, kElementKinds>> counts_;
  std::array<std::uint64_t, kElementKinds>* counted_ = nullptr;
  std::int64_t counted_part_ = 0;
  std::uint64_t bytes_read_ = 0;
  std::uint64_t bytes_known_ = 0;
};

}  // namespace

ModelDeck read_model_deck(const std::string& main_file, const DeckReadControl& control) {
  Reader reader(main_file, control);
  return reader.read(main_file);
}

}  // namespace sm
