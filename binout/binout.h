// Path-style access to the files of one binout: top directories, variable
// names, and variables gathered over all output states in time order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "binout/lsda.h"
#include "binout/lsda_types.h"

namespace sm {

// A one-dimensional array (shape {n}) or a row-major two-dimensional one
// (shape {rows, columns}; rows are states in ascending time).
struct Array {
  std::variant<lsda::Int64s, lsda::UInt64s, lsda::Reals> data;
  std::vector<std::size_t> shape;
  // columns() of the array as stored, which differs when only some were read.
  std::size_t stored_columns = 1;

  std::size_t ndim() const { return shape.size(); }
  std::size_t rows() const { return shape.empty() ? 0 : shape[0]; }
  std::size_t columns() const { return shape.size() == 2 ? shape[1] : 1; }
  std::size_t size() const;
  const lsda::Reals* reals() const { return std::get_if<lsda::Reals>(&data); }
  const lsda::Int64s* ints() const { return std::get_if<lsda::Int64s>(&data); }
};

// Names, a text (an I1 metadata variable), or an array.
using ReadResult = std::variant<lsda::Names, std::string, Array>;

class Binout {
 public:
  // Opens every file the pattern matches as one tree; "No file was found."
  // when it matches none.
  explicit Binout(const std::string& filepath);
  // Opens exactly these files as one tree; "No file was found." when none.
  // With `only`, the tree holds the variables of those top directories alone;
  // with `variables` too, only those of these names.
  explicit Binout(std::vector<std::string> files, std::vector<std::string> only = {},
                  std::vector<std::string> variables = {});

  const std::vector<std::string>& filelist() const { return filelist_; }
  lsda::Lsda& lsda() { return *lsda_; }
  const lsda::Lsda& lsda() const { return *lsda_; }
  const lsda::Symbol& lsda_root() const { return lsda_->root(); }

  ReadResult read(const std::vector<std::string>& names = {}) const;

  // The state-wise variables of the directory at `dir_path`, each as `read`
  // gives it, gathered in one pass over the states. With `columns`, the rows
  // of variables holding several values per state keep only those positions,
  // in that order (a value error when a state holds fewer).
  std::vector<Array> read_states(const std::vector<std::string>& dir_path,
                                 const std::vector<std::string>& variables,
                                 const std::vector<std::size_t>* columns = nullptr) const;
  // The same of several directories in one pass over the files (nodout's
  // coordinates and glstat's energies, say): states of one directory that
  // lie close to another's come in one read. Per request, its arrays.
  struct StateRequest {
    std::vector<std::string> dir_path;
    std::vector<std::string> variables;
    const std::vector<std::size_t>* columns = nullptr;
  };
  std::vector<std::vector<Array>> read_states(const std::vector<StateRequest>& requests) const;
  // Whether the tree has a directory at `dir_path`.
  bool has_directory(const std::vector<std::string>& dir_path) const;

  // Asks the system to start reading what read_states of these variables
  // will read, and returns at once. Throws as read_states does when the
  // directory or an entry is unusable.
  void prefetch_states(const std::vector<std::string>& dir_path,
                       const std::vector<std::string>& variables) const;

 private:
  const lsda::Symbol* walk(const std::vector<std::string>& names, std::size_t count,
                           std::string* missing) const;

  std::vector<std::string> filelist_;
  std::unique_ptr<lsda::Lsda> lsda_;
};

}  // namespace sm
