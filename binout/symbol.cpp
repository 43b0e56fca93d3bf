/*
 * Holds the tree of directories and typed variables of an LSDA database, and turns a variable's
 * DATA record into checked, decoded values. Entries come from an arena that the root owns, and a
 * directory keeps pointers to them in order of arrival, with a hash index once it grows large. A
 * read follows links, clamps the range to the stored count, fetches the record's header and bytes
 * through the entry's file, compares the header with the symbol and then decodes. An entry's type,
 * offset, length and file must therefore be set before its values are asked for.
 */
#include "binout/symbol.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/errors.h"
#include "base/utf8.h"
#include "binout/byte_order.h"
#include "binout/decode.h"
#include "binout/diskfile.h"
#include "binout/lsda_error.h"
#include "binout/symbol_arena.h"

namespace sm::lsda {

// The root has no parent, which is how get() and path() recognise the top of the tree. The arena
// belongs to it, so entries made there last no longer than the root does.
Symbol::Symbol() : name("/"), own_arena_(std::make_unique<SymbolArena>()) {
  arena_ = own_arena_.get();
}

// arena_ stays null here; it has to be set before append() is called on a directory made this way.
Symbol::Symbol(std::string_view entry_name, Symbol* parent_dir, bool directory)
    : name(entry_name), parent(parent_dir), is_directory_(directory) {}

// Defined here and not in the header, where SymbolArena is only declared: destroying own_arena_
// needs the complete type.
Symbol::~Symbol() = default;

// Puts a used entry back to the state of a new one. Clearing children_ keeps its capacity, so a
// recycled directory can be filled again without growing; arena_ is left as it is.
void Symbol::reset(std::string_view entry_name, Symbol* parent_dir, bool directory) {
  name = entry_name;
  type = 0;
  offset = 0;
  length = 0;
  file = nullptr;
  parent = parent_dir;
  is_directory_ = directory;
  children_.clear();
  index_.reset();
}

// Adds the entry to the list first, then to the index if there is one. Both forms of lookup return
// the first of two equal names, since emplace() does not replace a key.
Symbol* Symbol::append(std::string_view entry_name, bool directory) {
  Symbol* entry = arena_->make(entry_name, this, directory);
  // A solver's states are directories of one shape: a new one gets room for
  // as many entries as the one before, instead of growing step by step.
  if (directory && !children_.empty() && children_.back()->is_directory_)
    entry->children_.reserve(children_.back()->children_.size());
  children_.push_back(entry);
  length = children_.size();
  if (children_.size() <= kLinearLookup) return entry;
  // The 17th entry triggers the index. The loop takes in the new entry too, as it is already in
  // children_; later entries are added singly. Keys view the names in place, so an indexed entry
  // must not be renamed.
  if (!index_) {
    index_ = std::make_unique<Index>();
    for (Symbol* child : children_)
      (child->is_directory_ ? index_->dirs : index_->vars).emplace(child->name, child);
  } else {
    (directory ? index_->dirs : index_->vars).emplace(entry->name, entry);
  }
  return entry;
}

Symbol* Symbol::add_directory(std::string_view dir_name) { return append(dir_name, true); }

Symbol* Symbol::add_variable(std::string_view var_name) { return append(var_name, false); }

// Directories and variables are separate name spaces: one name may stand for both, and `directory`
// picks which is meant.
Symbol* Symbol::find(std::string_view entry_name, bool directory) const {
  if (!index_) {
    // Most lookups at open miss (a state's next variable): the length and
    // first byte tell nearly every other entry apart without a compare.
    const std::size_t n = entry_name.size();
    // The n == 0 test must come before the first bytes are compared, because an empty string_view
    // has no element 0.
    for (Symbol* child : children_) {
      const std::string& have = child->name;
      if (have.size() == n && child->is_directory_ == directory &&
          (n == 0 || have[0] == entry_name[0]) && have == entry_name)
        return child;
    }
    return nullptr;
  }
  const auto& map = directory ? index_->dirs : index_->vars;
  const auto it = map.find(entry_name);
  return it == map.end() ? nullptr : it->second;
}

Symbol* Symbol::subdirectory(std::string_view dir_name) const { return find(dir_name, true); }

Symbol* Symbol::variable(std::string_view var_name) const { return find(var_name, false); }

// A direct child whose name equals the whole text wins; only then is a leading '/' taken as a path
// from the root. "a/b" without the slash is not split.
Symbol* Symbol::get(std::string_view text) const {
  if (!is_directory_) return parent->get(text);
  if (Symbol* found = subdirectory(text)) return found;
  if (text.empty() || text.front() != '/') return nullptr;
  const Symbol* dir = this;
  while (dir->parent != nullptr) dir = dir->parent;
  std::string_view rest = text.substr(1);
  // For "/a/b" the first turn looks up "a" and leaves "b"; the second finds no slash and stops.
  // "/" skips the loop and gives the root, and "/a/" gives the same as "/a".
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view element = rest.substr(0, slash);
    dir = dir->subdirectory(element);
    if (dir == nullptr) return nullptr;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return const_cast<Symbol*>(dir);
}

Symbol* Symbol::get_variable(std::string_view bytes) const {
  if (!is_directory_) return parent->get_variable(bytes);
  return variable(bytes);
}

// Climbs from the entry to the root, then joins the names in reverse. The root's own name "/" is
// left out of the chain, otherwise paths would start with "//".
std::string Symbol::path() const {
  if (parent == nullptr) return "/";
  std::vector<const Symbol*> chain;
  for (const Symbol* s = this; s->parent != nullptr; s = s->parent) chain.push_back(s);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out += '/';
    out += (*it)->name;
  }
  return out;
}

// Negative positions count from the end, as in Python slices. With 10 values, [-4, -3) becomes [6,
// 7), and [-20, kWholeEnd) becomes [0, 10). Both arguments may have been changed even when the
// result is false.
bool Symbol::clamp_range(std::int64_t& start, std::int64_t& end) const {
  const auto n = static_cast<std::int64_t>(length);
  if (end > n) end = n;
  if (end < 0) end += n;
  if (start > n) return false;
  if (start < 0) start = std::max<std::int64_t>(start + n, 0);
  return start < end;
}

// The type is tested before the file, so the first message must cope with a null file. Both
// messages need a parent; lread() and read_raw() return early for directories.
void Symbol::check_numeric() const {
  if (!valid_type(type)) {
    throw LsdaError(fmt::format("{}: variable {} of {} has type code {}, expected 1 to 11",
                                file != nullptr ? file->name() : std::string("?"),
                                to_display_text(name), parent->path(), type));
  }
  if (file == nullptr) {
    throw LsdaError(
        fmt::format("variable {} of {} has no file", to_display_text(name), parent->path()));
  }
}

std::uint64_t Symbol::data_header_size() const {
  return static_cast<std::uint64_t>(file->comp2()) + name.size();
}

// The header is laid out as length (L bytes), command (C), type (T), one byte of name length, then
// the name. With L = 8 and C = T = 1, the command is at 8, the type at 9, the name length at 10
// and the name at 11.
void Symbol::check_data_header(const unsigned char* header) const {
  const int L = file->lengthsize();
  const int C = file->commandsize();
  const int T = file->typesize();
  const bool big = file->big_endian();
  const auto fail = [&](const std::string& what) {
    return LsdaError(fmt::format("{}: DATA record of {} at offset {} {}", file->name(),
                                 to_display_text(name), offset, what));
  };
  const std::int64_t command = load_int(header + L, C, big);
  if (command != DATA) {
    throw LsdaError(fmt::format("expected command {}, found {} at offset {} of {}", DATA, command,
                                offset, file->name()));
  }
  const std::uint64_t size =
      length * static_cast<std::uint64_t>(element_size(static_cast<int>(type)));
  const std::int64_t record_length = load_int(header, L, big);
  // The stored length counts the header as well as the values: a 15-byte header and three 8-byte
  // values need 39. The sign is tested first, since a negative length would turn into a huge
  // unsigned one.
  if (record_length < 0 || static_cast<std::uint64_t>(record_length) != data_header_size() + size) {
    throw fail(fmt::format("has length {}; its symbol gives {}", record_length,
                           data_header_size() + size));
  }
  const std::int64_t stored_type = load_int(header + L + C, T, big);
  if (stored_type != type) {
    throw fail(fmt::format("has type code {}; its symbol gives {}", stored_type, type));
  }
  const unsigned char name_length = header[L + C + T];
  // The view spans the symbol's name size, not the stored one, because the caller's buffer holds
  // no more header bytes than that. The lengths are compared separately below.
  const std::string_view stored_name(reinterpret_cast<const char*>(header) + L + C + T + 1,
                                     name.size());
  if (name_length != name.size() || stored_name != name) {
    throw fail(fmt::format(
        "holds the name {}",
        to_display_text(stored_name.substr(0, std::min<std::size_t>(name_length, name.size())))));
  }
}

// The caller keeps start + count within length; that is not checked here. The returned pointer is
// into `buffer` and holds until the buffer is changed.
const unsigned char* Symbol::value_bytes(std::uint64_t start, std::uint64_t count,
                                         std::string& buffer) const {
  check_numeric();
  const auto size = static_cast<std::uint64_t>(element_size(static_cast<int>(type)));
  const std::uint64_t header = data_header_size();
  std::uint64_t pos = 0;
  std::uint64_t bytes = 0;
  // For a record at 100 with a 15-byte header, value 2 of 8 bytes lies at 16 + 115 = 131. A
  // wrapped product would pass for a valid position, hence the checked arithmetic.
  if (__builtin_mul_overflow(start, size, &pos) ||
      __builtin_add_overflow(pos, offset + header, &pos) ||
      __builtin_mul_overflow(count, size, &bytes)) {
    throw LsdaError(fmt::format("{}: values of {} at offset {} lie beyond any file size",
                                file->name(), to_display_text(name), offset));
  }
  // The record's header is checked against the symbol before its values are used;
  // from the first value on it comes in the same read.
  if (start == 0) {
    buffer.resize(header + bytes);
    file->read_at(offset, buffer.data(), header + bytes);
    check_data_header(reinterpret_cast<const unsigned char*>(buffer.data()));
    // Dropping the header leaves just the values in the buffer, as in the other branch; read_raw()
    // hands the buffer on whole.
    buffer.erase(0, header);
  } else {
    buffer.resize(header);
    file->read_at(offset, buffer.data(), header);
    check_data_header(reinterpret_cast<const unsigned char*>(buffer.data()));
    buffer.resize(bytes);
    file->read_at(pos, buffer.data(), bytes);
  }
  return reinterpret_cast<const unsigned char*>(buffer.data());
}

template <typename Out>
void Symbol::decode_into(std::uint64_t start, std::uint64_t count, Out* out,
                         std::string& scratch) const {
  const unsigned char* p = value_bytes(start, count, scratch);
  decode_values(p, count, static_cast<int>(type), file->big_endian(), out);
}

template <typename Out>
void Symbol::decode_into(std::uint64_t start, std::uint64_t count, Out* out) const {
  std::string scratch;
  decode_into(start, count, out, scratch);
}

// The templates are defined in this file, so other files can link only against the types
// instantiated here; a new Out type needs its own lines.
template void Symbol::decode_into<std::int64_t>(std::uint64_t, std::uint64_t, std::int64_t*) const;
template void Symbol::decode_into<std::uint64_t>(std::uint64_t, std::uint64_t,
                                                 std::uint64_t*) const;
template void Symbol::decode_into<double>(std::uint64_t, std::uint64_t, double*) const;
template void Symbol::decode_into<std::int64_t>(std::uint64_t, std::uint64_t, std::int64_t*,
                                                std::string&) const;
template void Symbol::decode_into<std::uint64_t>(std::uint64_t, std::uint64_t, std::uint64_t*,
                                                 std::string&) const;
template void Symbol::decode_into<double>(std::uint64_t, std::uint64_t, double*,
                                          std::string&) const;

namespace {

// Sorts the display text, not the stored bytes. A name used by both a directory and a variable
// appears twice.
Names sorted_names(const Symbol& dir) {
  Names names;
  names.reserve(dir.children().size());
  for (const auto& child : dir.children()) names.push_back(to_display_text(child->name));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

Values Symbol::lread(std::int64_t start, std::int64_t end) const {
  if (is_directory_) return sorted_names(*this);
  check_numeric();
  const ArrayKind kind = array_kind(static_cast<int>(type));
  // An empty range still gives an array of the variable's own kind, without touching the file.
  if (!clamp_range(start, end)) {
    switch (kind) {
      case ArrayKind::Int:
        return Int64s{};
      case ArrayKind::UInt:
        return UInt64s{};
      case ArrayKind::Real:
        return Reals{};
      case ArrayKind::Bytes:
        return Bytes{};
    }
  }
  const auto first = static_cast<std::uint64_t>(start);
  const auto count = static_cast<std::uint64_t>(end - start);
  switch (kind) {
    case ArrayKind::Int: {
      Int64s out(count);
      decode_into(first, count, out.data());
      return out;
    }
    case ArrayKind::UInt: {
      UInt64s out(count);
      decode_into(first, count, out.data());
      return out;
    }
    case ArrayKind::Real: {
      Reals out(count);
      decode_into(first, count, out.data());
      return out;
    }
    case ArrayKind::Bytes:
      break;
  }
  // The range is already normalised, so the second clamp in read_raw() leaves it unchanged.
  return read_raw(start, end);
}

Bytes Symbol::read_raw(std::int64_t start, std::int64_t end) const {
  if (is_directory_) return Bytes{};
  check_numeric();
  if (!clamp_range(start, end)) return Bytes{};
  const auto first = static_cast<std::uint64_t>(start);
  const auto count = static_cast<std::uint64_t>(end - start);
  std::string buffer;
  value_bytes(first, count, buffer);
  return Bytes{std::move(buffer)};
}

const Symbol& Symbol::resolve() const {
  const Symbol* entry = this;
  // A chain of links can visit each variable of the directory once at most.
  std::size_t hops = 0;
  // Each link is looked up among the variables of its own directory. In a directory of 3 entries,
  // a cycle a, b, a is caught when the fourth link is followed, as 4 exceeds 3.
  while (!entry->is_directory_ && entry->type == LINK) {
    const Bytes target = entry->read_raw();
    const Symbol* next = entry->parent->variable(target.data);
    if (next == nullptr) {
      throw LookupError(fmt::format("link {} in {} names {}, which is not a variable there",
                                    to_display_text(entry->name), entry->parent->path(),
                                    to_display_text(target.data)));
    }
    if (++hops > entry->parent->children().size()) {
      throw LsdaError(
          fmt::format("links from {} in {} form a cycle", to_display_text(name), parent->path()));
    }
    entry = next;
  }
  return *entry;
}

Values Symbol::read(std::int64_t start, std::int64_t end) const {
  if (is_directory_) return sorted_names(*this);
  // The range is clamped against the count of the variable the link leads to, not the link's own
  // length.
  return resolve().lread(start, end);
}

// The index goes together with the entries, because its keys view their names.
void Symbol::clear_children() {
  for (Symbol* child : children_) arena_->release(child);
  children_.clear();
  index_.reset();
  length = 0;
}

// `keep` is matched by address among the direct children; if it is null or not one of them, the
// directory ends up empty. The kept entry's own children stay.
void Symbol::keep_only(const Symbol* keep) {
  Symbol* kept = nullptr;
  for (Symbol* child : children_) {
    if (child == keep) {
      kept = child;
    } else {
      arena_->release(child);
    }
  }
  children_.clear();
  index_.reset();
  length = 0;
  if (kept != nullptr) {
    children_.push_back(kept);
    length = 1;
  }
}

}  // namespace sm::lsda
