/*
 * Opens a set of LSDA files and merges their symbol tables into one tree of directories and
 * variables. The constructor adds the continuation files, opens them all and reads their headers;
 * read_symbol_tables then follows each file's chain of tables, with cd moving the current
 * directory and enter_variable recording where a variable's values lie. cwd_ and pruned_depth_
 * together say where that walk stands. Symbols hold plain pointers to the open files, so close
 * drops the tree and the files together.
 */
#include "binout/lsda.h"

#include <dirent.h>
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/errors.h"
#include "base/utf8.h"
#include "binout/byte_order.h"
#include "binout/lsda_error.h"

namespace sm::lsda {

namespace {

// The length test guards the reads of rest[0] to rest[2]. With base "binout", "binout%001"
// qualifies and "binout%1" is too short.
bool is_continuation_of(std::string_view entry, std::string_view base) {
  // base + "%" + two digits + anything
  if (entry.size() < base.size() + 3 || entry.substr(0, base.size()) != base) return false;
  const std::string_view rest = entry.substr(base.size());
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return rest[0] == '%' && digit(rest[1]) && digit(rest[2]);
}

}  // namespace

std::vector<std::string> Lsda::with_continuations(const std::vector<std::string>& names) {
  std::vector<std::string> all = names;
  // Each directory is listed once, however many of its files are named: on
  // a share every listing is a round trip.
  std::map<std::string, std::set<std::string, std::less<>>> bases_in;  // directory -> names
  for (const std::string& name : names) {
    const auto slash = name.rfind('/');
    const std::string dir_prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    bases_in[dir_prefix].insert(name.substr(dir_prefix.size()));
  }
  for (const auto& [dir_prefix, bases] : bases_in) {
    const std::string dir = dir_prefix.empty() ? "." : dir_prefix;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) continue;  // the files themselves then fail to open
    while (const dirent* e = ::readdir(d)) {
      // A continuation is a base, "%" and two digits: its base ends before one of its "%".
      const std::string_view entry = e->d_name;
      // A base may itself hold "%", so each one is tried as its end: "a%01%02" is looked up as
      // "a", then as "a%01".
      for (auto p = entry.find('%'); p != std::string_view::npos; p = entry.find('%', p + 1)) {
        const auto base = bases.find(entry.substr(0, p));
        if (base != bases.end() && is_continuation_of(entry, *base)) {
          all.push_back(dir_prefix + e->d_name);
          break;
        }
      }
    }
    ::closedir(d);
  }
  // This is the order the files are read in, and a later file's entry replaces an earlier one of
  // the same name, so "binout" must precede "binout%001". A continuation the caller also named is
  // opened only once.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

Lsda::Lsda(const std::string& file, const std::string& mode, const Layout& layout)
    : Lsda(std::vector<std::string>{file}, mode, layout) {}

Lsda::Lsda(const std::vector<std::string>& files, const std::string& mode, const Layout& layout,
           std::vector<std::string> only, std::vector<std::string> variables)
    : root_(std::make_unique<Symbol>()),
      cwd_(root_.get()),
      mode_(open_mode(mode)),
      layout_(layout),
      only_(mode_ == OpenMode::Read ? std::move(only) : std::vector<std::string>{}),
      variables_(mode_ == OpenMode::Read ? std::move(variables) : std::vector<std::string>{}) {
  if (creates(mode_)) {
    if (files.size() != 1) {
      throw ValueError(
          fmt::format("mode '{}' creates exactly one file; {} names given", mode, files.size()));
    }
    make_dirs_ = true;
    files_.push_back(std::make_unique<Diskfile>(files.front(), mode, layout));
    files_.back()->set_order(files_.size() - 1);
    fw_ = files_.back().get();
    return;
  }
  make_dirs_ = mode_ == OpenMode::ReadAppend;
  for (const std::string& name : with_continuations(files)) {
    files_.push_back(std::make_unique<Diskfile>(name, mode));
    files_.back()->set_order(files_.size() - 1);
    planner_.add(*files_.back());
    files_.back()->read_header();
  }
  planner_.tables_ahead(files_);
  reading_tables_ = true;
  for (const auto& file : files_) {
    // Relative directory changes in one file must not continue from where the previous file ended,
    // so each starts at the root.
    cwd_ = root_.get();
    pruned_depth_ = 0;
    read_symbol_tables(*file);
  }
  reading_tables_ = false;
  cwd_ = root_.get();
  pruned_depth_ = 0;
  // New data goes to the last file in sorted order. Until fw_ is set, cd makes directories even
  // where a variable has the same name.
  if (mode_ == OpenMode::ReadAppend && !files_.empty()) fw_ = files_.back().get();
}

// An error from the last flush is lost here; a caller that needs to know of it must call close()
// first.
Lsda::~Lsda() {
  try {
    close();
  } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor must not throw
  }
}

// The first record holds the offset of the first table. A table is a BEGINSYMBOLTABLE record, then
// CD and VARIABLE records, then ENDSYMBOLTABLE, directly followed by the offset of the next table;
// an offset of 0 ends the chain.
void Lsda::read_symbol_tables(Diskfile& f) {
  const std::uint64_t L = static_cast<std::uint64_t>(f.lengthsize());
  const std::uint64_t C = static_cast<std::uint64_t>(f.commandsize());
  const std::uint64_t O = static_cast<std::uint64_t>(f.offsetsize());
  f.seek(f.first_record());
  if (f.first_record() + L + C > f.size()) return;  // header only: nothing written yet
  const auto unexpected = [&f](int expected, std::int64_t found, std::uint64_t at) {
    return LsdaError(fmt::format("expected command {}, found {} at offset {} of {}", expected,
                                 found, at, f.name()));
  };
  const auto [first_length, first_command] = f.readcommand();
  (void)first_length;
  if (first_command != SYMBOLTABLEOFFSET)
    throw unexpected(SYMBOLTABLEOFFSET, first_command, f.first_record());
  std::unordered_set<std::int64_t> tables_read;
  // Whether the current directory's variables are kept (see `only`).
  const auto kept = [this] {
    if (only_.empty()) return true;
    // Climbs to the directory just below the root: /nodout/d000001 gives nodout. Under a left-out
    // directory cd keeps cwd_ on that top directory, so the answer holds for the levels it only
    // counts.
    const Symbol* top = cwd_;
    while (top->parent != nullptr && top->parent->parent != nullptr) top = top->parent;
    return top->parent == nullptr ||
           std::find(only_.begin(), only_.end(), top->name) != only_.end();
  };
  bool keep = kept();
  std::uint64_t previous_table = 0;
  std::uint64_t previous_length = 0;
  for (;;) {
    // Noted before the offset is read, so that when the chain ends in a 0, lastoffset is the place
    // of that 0, where an appended table is linked in.
    f.set_lastoffset(f.tell());
    const std::int64_t table = f.readoffset();
    if (table == 0) break;
    if (table < 0 || static_cast<std::uint64_t>(table) >= f.size()) {
      throw LsdaError(fmt::format(
          "{}: symbol table offset {} (field at offset {}) lies outside the file ({} bytes)",
          f.name(), table, f.lastoffset(), f.size()));
    }
    // A chain that returns to a table already read ends there.
    if (!tables_read.insert(table).second) break;
    f.seek(static_cast<std::uint64_t>(table));
    const auto here = static_cast<std::uint64_t>(table);
    planner_.before_table(f, here, previous_length);
    const auto [table_length, begin] = f.readcommand();
    if (begin != BEGINSYMBOLTABLE) throw unexpected(BEGINSYMBOLTABLE, begin, here);
    const auto this_length = static_cast<std::uint64_t>(std::max<std::int64_t>(table_length, 0));
    // The distance between two table starts, such as 5000 - 2000 = 3000; 0 for the first table or
    // when the chain goes backwards.
    const std::uint64_t stride =
        previous_table != 0 && here > previous_table ? here - previous_table : 0;
    planner_.table_found(f, here, this_length, stride);
    previous_table = here;
    previous_length = this_length;
    for (;;) {
      const std::uint64_t record = f.tell();
      const auto [length, command] = f.readcommand();
      if (command == ENDSYMBOLTABLE) break;  // the offset of the next table follows
      if (command != CD && command != VARIABLE) throw unexpected(ENDSYMBOLTABLE, command, record);
      // Without this test the payload subtraction below could wrap to a huge number, and a record
      // of length 0 would be read again for ever.
      if (length < 0 || static_cast<std::uint64_t>(length) < L + C) {
        throw LsdaError(
            fmt::format("{}: record at offset {} has length {}, less than its {} header bytes",
                        f.name(), record, length, L + C));
      }
      // With the default widths, a VARIABLE record of length 32 has 32 - 8 - 1 = 23 payload bytes;
      // type, offset and count take 1 + 8 + 8 = 17, leaving a 6-byte name.
      const std::uint64_t payload = static_cast<std::uint64_t>(length) - L - C;
      f.check_range(record, static_cast<std::uint64_t>(length), "symbol-table record");
      const auto* bytes = f.window(record + L + C, payload);
      // body, and name below, point into the read-ahead window and last only until its next call,
      // so the record is finished before another is read.
      const std::string_view body(reinterpret_cast<const char*>(bytes), payload);
      if (command == CD) {
        if (!is_valid_utf8(body)) {
          throw LsdaError(
              fmt::format("{}: directory path at offset {} is not valid UTF-8", f.name(), record));
        }
        try {
          // The 1 forces creation, since mode "r" builds its tree from these records too and 2
          // would make nothing there. Paths may be relative, so no CD record can be skipped.
          cd(body, 1);
        } catch (const LsdaError& e) {
          throw LsdaError(
              fmt::format("{}: CD record at offset {}: {}", f.name(), record, e.what()));
        }
        keep = kept();
      } else if (keep) {
        const std::uint64_t tail = static_cast<std::uint64_t>(f.comp1());
        if (payload < tail) {
          throw LsdaError(
              fmt::format("{}: VARIABLE record at offset {} has {} payload bytes, fewer than the "
                          "{} of its fields",
                          f.name(), record, payload, tail));
        }
        const std::uint64_t n = payload - tail;
        const std::string_view name(reinterpret_cast<const char*>(bytes), n);
        if (variables_.empty() ||
            std::find(variables_.begin(), variables_.end(), name) != variables_.end()) {
          const unsigned char* fields = bytes + n;
          const int T = f.typesize();
          const std::int64_t type = load_int(fields, T, f.big_endian());
          const std::int64_t offset = load_int(fields + T, f.offsetsize(), f.big_endian());
          const std::int64_t count = load_int(fields + T + O, f.lengthsize(), f.big_endian());
          enter_variable(f, record, name, type, offset, count);
        }
      }
      f.seek(record + static_cast<std::uint64_t>(length));
    }
  }
}

void Lsda::enter_variable(Diskfile& f, std::uint64_t record_pos, std::string_view name,
                          std::int64_t type, std::int64_t offset, std::int64_t count) {
  if (offset < 0 || count < 0) {
    throw LsdaError(fmt::format("{}: VARIABLE record at offset {} holds offset {} and count {}",
                                f.name(), record_pos, offset, count));
  }
  if (valid_type(type)) {
    // The whole DATA record must lie inside the file; checked once here so
    // that reads cannot be asked to allocate for values that are not there.
    const auto size = static_cast<std::uint64_t>(element_size(static_cast<int>(type)));
    // Three 8-byte values named "time" at offset 100, with the default widths, end at 3 * 8 + 100
    // + 11 + 4 = 139. The overflow checks keep a huge count from wrapping to a small end that
    // would pass.
    std::uint64_t end = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(count), size, &end) ||
        __builtin_add_overflow(end,
                               static_cast<std::uint64_t>(offset) +
                                   static_cast<std::uint64_t>(f.comp2()) + name.size(),
                               &end) ||
        end > f.size()) {
      throw LsdaError(
          fmt::format("{}: variable {} (record at offset {}) has {} values at offset {} past the "
                      "end of the file ({} bytes)",
                      f.name(), to_display_text(name), record_pos, count, offset, f.size()));
    }
  }
  // A name already in this directory keeps its Symbol and takes the new record's values, so the
  // last record read wins, across files as well.
  Symbol* var = cwd_->variable(name);
  if (var == nullptr) var = cwd_->add_variable(name);
  var->type = type;
  var->offset = static_cast<std::uint64_t>(offset);
  var->length = static_cast<std::uint64_t>(count);
  var->file = &f;
}

Symbol* Lsda::cd(std::string_view path, int create) {
  if (!is_valid_utf8(path)) throw DecodeError("directory path is not valid UTF-8");
  const bool may_create = create == 1 || (create == 2 && make_dirs_);
  if (path == "/") {
    cwd_ = root_.get();
    pruned_depth_ = 0;
    return cwd_;
  }
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // dir and pruned are working copies, stored only at the end, so an error on the way leaves the
  // current directory unchanged.
  Symbol* dir = cwd_;
  std::size_t pruned = pruned_depth_;
  if (!path.empty() && path.front() == '/') {
    dir = root_.get();
    pruned = 0;
    path.remove_prefix(1);
  }
  // A top directory left out: its states would be thousands of directories
  // made and dropped unread.
  const auto left_out = [this, may_create](const Symbol* at) {
    // The left-out top directory itself is made; only what lies below it is not. With `only`
    // holding nodout, "/glstat/d000001" makes glstat and counts one level.
    return reading_tables_ && may_create && !only_.empty() && at->parent == root_.get() &&
           std::find(only_.begin(), only_.end(), at->name) == only_.end();
  };
  std::size_t depth = 0;
  for (const Symbol* up = dir; up->parent != nullptr; up = up->parent) ++depth;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view element = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (element.empty()) continue;  // "//" means nothing more than "/"
    if (element == "..") {
      // Counted levels are climbed first: with pruned at 2 below glstat, ".." makes it 1 and dir
      // stays on glstat. At the root ".." does nothing.
      if (pruned > 0) {
        --pruned;
      } else if (dir->parent != nullptr) {
        dir = dir->parent;
        --depth;
      }
    } else if (pruned > 0 || left_out(dir)) {
      if (depth + pruned >= kMaxDepth) {
        throw LsdaError(fmt::format("directories nested deeper than {} levels", kMaxDepth));
      }
      ++pruned;
    } else if (Symbol* sub = dir->subdirectory(element)) {
      dir = sub;
      ++depth;
    } else if (may_create && (fw_ == nullptr || dir->variable(element) == nullptr)) {
      // Far deeper than any solver writes; a crafted path could exhaust memory and stack.
      if (depth >= kMaxDepth) {
        throw LsdaError(fmt::format("directories nested deeper than {} levels", kMaxDepth));
      }
      // Written variables share the directories' names: one stops the walk.
      dir = dir->add_directory(element);
      ++depth;
    } else {
      // A missing element ends the walk without an error: the deepest directory reached becomes
      // the current one, and the rest of the path is dropped.
      break;
    }
  }
  cwd_ = dir;
  pruned_depth_ = pruned;
  return cwd_;
}

// Every file is closed even when the flush or an earlier close fails. The first error is thrown
// only after the object is emptied, so a second call, such as the destructor's, finds nothing left
// to do.
void Lsda::close() {
  std::exception_ptr first_error;
  if (fw_ != nullptr) {
    try {
      flush();
    } catch (...) {
      first_error = std::current_exception();
    }
  }
  for (auto& file : files_) {
    try {
      file->close();
    } catch (...) {
      if (!first_error) first_error = std::current_exception();
    }
  }
  fw_ = nullptr;
  // Entries keep pointing at their files: drop the tree with them.
  files_.clear();
  // The new root keeps root() and cd usable after closing; Symbol pointers handed out earlier are
  // no longer valid.
  root_ = std::make_unique<Symbol>();
  cwd_ = root_.get();
  dirty_symbols_.clear();
  dirty_set_.clear();
  if (first_error) std::rethrow_exception(first_error);
}

}  // namespace sm::lsda
