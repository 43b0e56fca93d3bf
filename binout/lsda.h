// A set of LSDA files read as one directory tree, with the writing side that
// creates files or appends to the last of a set.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "binout/diskfile.h"
#include "binout/read_planner.h"
#include "binout/symbol.h"

namespace sm::lsda {

// Values handed to `write`: integers, unsigned integers, reals, or bytes
// (the text of a LINK, or characters of an I1/U1 array).
using WriteValues = std::variant<std::span<const std::int64_t>, std::span<const std::uint64_t>,
                                 std::span<const double>, std::string_view>;

class Lsda {
 public:
  // Directory levels below the root a path may reach.
  static constexpr std::size_t kMaxDepth = 256;

  // Opens the files (and their "%NN" continuations) with mode "r" or "r+",
  // or creates the one file named with mode "w" or "w+". With `only` (mode
  // "r"), the tree holds the variables of those top directories alone: a
  // reader of nodout need not build the tens of thousands of symbols glstat,
  // rcforc and matsum have in a solver's files. With `variables` too, only
  // the variables of those names: nodout's displacements, velocities and
  // accelerations are twice the symbols of its coordinates.
  explicit Lsda(const std::vector<std::string>& files, const std::string& mode = "r",
                const Layout& layout = Layout::native(), std::vector<std::string> only = {},
                std::vector<std::string> variables = {});
  explicit Lsda(const std::string& file, const std::string& mode = "r",
                const Layout& layout = Layout::native());
  ~Lsda();
  Lsda(const Lsda&) = delete;
  Lsda& operator=(const Lsda&) = delete;

  // create: 1 creates missing directories, 2 only when the mode writes, else never.
  Symbol* cd(std::string_view path, int create = 2);
  Symbol* get(std::string_view path) const { return cwd_->get(path); }
  Symbol& root() { return *root_; }
  const Symbol& root() const { return *root_; }
  OpenMode mode() const { return mode_; }
  const std::vector<std::unique_ptr<Diskfile>>& files() const { return files_; }
  // What the files' reads ask of the system (files opened for reading).
  const ReadPlanner& planner() const { return planner_; }

  // Writes one variable into the current directory; nullptr with mode "r".
  Symbol* write(std::string_view name, int type, const WriteValues& values);
  // Appends a symbol table for what was written since the last one.
  void flush();
  // Size in bytes of the file being written; 0 with mode "r".
  std::uint64_t filesize() const;
  // Completes the current file and continues in "<name>%NNN"; the new number.
  std::optional<int> nextfile();
  void close();

  // The files a name stands for: itself and its "%" continuations, sorted.
  static std::vector<std::string> with_continuations(const std::vector<std::string>& names);

 private:
  void read_symbol_tables(Diskfile& file);
  void enter_variable(Diskfile& file, std::uint64_t record_pos, std::string_view name,
                      std::int64_t type, std::int64_t offset, std::int64_t count);
  void write_symbol_table();

  std::vector<std::unique_ptr<Diskfile>> files_;
  ReadPlanner planner_;
  std::unique_ptr<Symbol> root_;
  Symbol* cwd_ = nullptr;
  OpenMode mode_;
  bool make_dirs_ = false;
  Layout layout_;
  std::vector<std::string> only_;       // top directories whose variables are kept; all when empty
  std::vector<std::string> variables_;  // names of the variables kept there; all when empty
  // While the tables are read, directories below a top directory `only`
  // leaves out are not made: the levels the CD records went down there are
  // counted instead, so that ".." climbs back out.
  bool reading_tables_ = false;
  std::size_t pruned_depth_ = 0;
  Diskfile* fw_ = nullptr;
  std::vector<Symbol*> dirty_symbols_;
  std::unordered_set<const Symbol*> dirty_set_;
  std::optional<std::string> lastpath_;
};

// The shortest directory change from `from` (absent: none yet) to `to`.
std::string min_cd(const std::optional<std::string>& from, const std::string& to);

}  // namespace sm::lsda
