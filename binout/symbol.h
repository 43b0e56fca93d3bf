// One entry of the LSDA tree: a directory or a typed variable stored in a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "binout/lsda_types.h"

namespace sm::lsda {

class Diskfile;
class SymbolArena;

class Symbol {
 public:
  static constexpr std::int64_t kWholeEnd = 2000000000;

  // The root: a directory named "/", which holds the storage of its tree.
  Symbol();
  Symbol(const Symbol&) = delete;
  Symbol& operator=(const Symbol&) = delete;
  ~Symbol();

  std::string name;          // text for a directory, stored bytes for a variable
  std::int64_t type = 0;     // 0 for a directory, else the type code as stored
  std::uint64_t offset = 0;  // position of the variable's DATA record
  std::uint64_t length = 0;  // number of values, or of entries of a directory
  Diskfile* file = nullptr;  // the file holding the DATA record
  Symbol* parent = nullptr;

  bool is_directory() const { return is_directory_; }
  const std::vector<Symbol*>& children() const { return children_; }

  // Appends a new entry; names must not already be taken in their name space.
  Symbol* add_directory(std::string_view dir_name);
  Symbol* add_variable(std::string_view var_name);
  // Lookups in one name space of this directory.
  Symbol* subdirectory(std::string_view dir_name) const;
  Symbol* variable(std::string_view var_name) const;

  // A subdirectory, or an absolute path of subdirectories; absent when missing.
  // Called on a variable, its directory answers.
  Symbol* get(std::string_view text) const;
  // A variable of this directory by its stored name.
  Symbol* get_variable(std::string_view bytes) const;

  // Absolute path of a directory ("/" for the root).
  std::string path() const;

  // Values of a range, links followed; a directory gives its entry names sorted.
  Values read(std::int64_t start = 0, std::int64_t end = kWholeEnd) const;
  // The same without following links (a LINK gives its target name).
  Values lread(std::int64_t start = 0, std::int64_t end = kWholeEnd) const;
  // The bytes of the range as stored.
  Bytes read_raw(std::int64_t start = 0, std::int64_t end = kWholeEnd) const;

  // The variable a LINK names (links followed), or this one.
  const Symbol& resolve() const;
  // Normalises [start, end) against the count; false when empty.
  bool clamp_range(std::int64_t& start, std::int64_t& end) const;
  // Reads the stored bytes of values [start, start + count) into `buffer`,
  // checked against the file; returns buffer's bytes.
  const unsigned char* value_bytes(std::uint64_t start, std::uint64_t count,
                                   std::string& buffer) const;
  // Decodes values [start, start + count) into out (numeric types only);
  // `scratch` carries the raw bytes, so loops over states reuse one buffer.
  template <typename Out>
  void decode_into(std::uint64_t start, std::uint64_t count, Out* out, std::string& scratch) const;
  template <typename Out>
  void decode_into(std::uint64_t start, std::uint64_t count, Out* out) const;

  // Throws unless this is a variable of a valid type code with a file.
  void check_numeric() const;
  // Bytes of the DATA record before the values: length, command, type, name.
  std::uint64_t data_header_size() const;
  // Throws unless the DATA record header at `header` (data_header_size()
  // bytes, read from `offset`) names this variable with its type and count.
  void check_data_header(const unsigned char* header) const;

  // Removes every entry (the writer forgets what it wrote).
  void clear_children();
  // Keeps only the entry `keep` (the writer's path to its current directory).
  void keep_only(const Symbol* keep);

 private:
  friend class SymbolArena;
  Symbol(std::string_view entry_name, Symbol* parent_dir, bool directory);
  void reset(std::string_view entry_name, Symbol* parent_dir, bool directory);
  static constexpr std::size_t kLinearLookup = 16;  // entries scanned without an index
  Symbol* append(std::string_view entry_name, bool directory);
  Symbol* find(std::string_view entry_name, bool directory) const;

  bool is_directory_ = true;
  std::vector<Symbol*> children_;
  // Large directories (nodout's states) get hash lookups; small ones scan.
  // The keys view the entries' own names.
  struct Index {
    std::unordered_map<std::string_view, Symbol*> dirs, vars;
  };
  std::unique_ptr<Index> index_;
  SymbolArena* arena_ = nullptr;
  std::unique_ptr<SymbolArena> own_arena_;  // the root's
};

}  // namespace sm::lsda
