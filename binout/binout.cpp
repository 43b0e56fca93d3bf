#include "binout/binout.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "binout/block_reader.h"
#include "binout/errors.h"
#include "binout/file_pattern.h"
#include "binout/lsda_error.h"
#include "binout/utf8.h"

namespace sm {

using lsda::Symbol;

std::size_t Array::size() const {
  return std::visit([](const auto& v) { return v.size(); }, data);
}

Binout::Binout(const std::string& filepath) : Binout(match_files(filepath)) {}

Binout::Binout(std::vector<std::string> files) : filelist_(std::move(files)) {
  if (filelist_.empty()) throw IOError("No file was found.");
  lsda_ = std::make_unique<lsda::Lsda>(filelist_, "r");
}

const Symbol* Binout::walk(const std::vector<std::string>& names, std::size_t count,
                           std::string* missing) const {
  const Symbol* dir = &lsda_->root();
  for (std::size_t i = 0; i < count; ++i) {
    const Symbol* next = dir->get(names[i]);
    if (next == nullptr) {
      if (missing != nullptr) *missing = names[i];
      return nullptr;
    }
    dir = next;
  }
  return dir;
}

namespace {

lsda::Names listing(const Symbol& dir) {
  lsda::Names names;
  const Symbol* metadata = dir.subdirectory("metadata");
  if (metadata == nullptr) {
    for (const auto& child : dir.children()) names.push_back(to_display_text(child->name));
    return names;
  }
  std::unordered_set<std::string> seen;
  for (const auto& sub : dir.children()) {
    if (!sub->is_directory()) continue;
    for (const auto& entry : sub->children()) {
      if (seen.insert(entry->name).second) names.push_back(to_display_text(entry->name));
    }
  }
  return names;
}

const Symbol& numeric(const Symbol& entry) {
  const Symbol& target = entry.resolve();
  target.check_numeric();
  return target;
}

Array whole_variable(const Symbol& entry) {
  const Symbol& v = numeric(entry);
  const std::size_t n = v.length;
  Array out;
  out.shape = {n};
  switch (lsda::array_kind(static_cast<int>(v.type))) {
    case lsda::ArrayKind::UInt: {
      lsda::UInt64s values(n);
      v.decode_into(0, n, values.data());
      out.data = std::move(values);
      break;
    }
    case lsda::ArrayKind::Real: {
      lsda::Reals values(n);
      v.decode_into(0, n, values.data());
      out.data = std::move(values);
      break;
    }
    default: {
      lsda::Int64s values(n);
      v.decode_into(0, n, values.data());
      out.data = std::move(values);
      break;
    }
  }
  return out;
}

std::string metadata_text(const Symbol& entry) {
  const Symbol& v = numeric(entry);
  lsda::Bytes raw = v.read_raw();
  return to_display_text(raw.data);
}

// Total order for times, NaN last, so that sorting is well defined.
bool time_before(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

struct Gathered {
  std::string name;
  std::vector<const Symbol*> entries;  // resolved, in state order
  std::vector<const Symbol*> times;    // "time" of the states holding the variable
};

template <typename Out>
std::vector<Out> fill(const std::vector<const Symbol*>& entries,
                      const std::vector<std::size_t>& order, std::size_t columns,
                      const lsda::BlockReader& blocks) {
  std::vector<Out> out(entries.size() * columns);
  for (std::size_t k = 0; k < order.size(); ++k) {
    blocks.decode(entries[order[k]], out.data() + k * columns);
  }
  return out;
}

Array stack(const Gathered& g, const lsda::BlockReader& blocks) {
  Array out;
  const std::size_t n = g.entries.size();
  if (n == 0) {
    out.data = lsda::Reals{};
    out.shape = {0};
    return out;
  }
  bool any_scalar = false;
  bool any_row = false;
  bool any_real = false;
  bool any_uint = false;
  bool any_int = false;
  const std::size_t row_length = g.entries.front()->length;
  for (const Symbol* e : g.entries) {
    (e->length == 1 ? any_scalar : any_row) = true;
    if (any_scalar && any_row) {
      throw ValueError(fmt::format("Cannot stack {}: some states hold one value, others several",
                                   to_display_text(g.name)));
    }
    if (e->length != row_length) {
      throw ValueError(fmt::format("Cannot stack {}: states hold {} and {} values",
                                   to_display_text(g.name), row_length, e->length));
    }
    switch (lsda::array_kind(static_cast<int>(e->type))) {
      case lsda::ArrayKind::Real:
        any_real = true;
        break;
      case lsda::ArrayKind::UInt:
        any_uint = true;
        break;
      default:
        any_int = true;
        break;
    }
  }

  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::size_t time_count = 0;
  for (const Symbol* t : g.times) time_count += t->length;
  if (time_count == n) {
    std::vector<double> times(n);
    std::size_t at = 0;
    for (const Symbol* t : g.times) {
      blocks.decode(t, times.data() + at);
      at += t->length;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return time_before(times[a], times[b]); });
  }

  const std::size_t columns = row_length;
  out.shape = any_scalar ? std::vector<std::size_t>{n} : std::vector<std::size_t>{n, columns};
  if (any_real || (any_uint && any_int)) {
    out.data = fill<double>(g.entries, order, columns, blocks);
  } else if (any_uint) {
    out.data = fill<std::uint64_t>(g.entries, order, columns, blocks);
  } else {
    out.data = fill<std::int64_t>(g.entries, order, columns, blocks);
  }
  return out;
}

// Gathers the variables over the states of `dir` in one pass.
std::vector<Array> gather(const Symbol& dir, const std::vector<std::string>& variables) {
  std::vector<Gathered> gathered(variables.size());
  for (std::size_t k = 0; k < variables.size(); ++k) gathered[k].name = variables[k];
  for (Gathered& g : gathered) {
    g.entries.reserve(dir.children().size());
    g.times.reserve(dir.children().size());
  }
  for (const auto& state : dir.children()) {
    if (!state->is_directory() || state->name == "metadata") continue;
    const Symbol* time = state->variable("time");
    for (Gathered& g : gathered) {
      const Symbol* entry = state->variable(g.name);
      if (entry == nullptr) continue;
      g.entries.push_back(&numeric(*entry));
      if (time != nullptr) g.times.push_back(&numeric(*time));
    }
  }
  // One read per state for all its variables, instead of one per variable.
  lsda::BlockReader blocks;
  for (const Gathered& g : gathered) {
    for (const Symbol* e : g.entries) blocks.add(e);
    for (const Symbol* t : g.times) blocks.add(t);
  }
  blocks.load();
  std::vector<Array> out;
  out.reserve(gathered.size());
  for (const Gathered& g : gathered) out.push_back(stack(g, blocks));
  return out;
}

}  // namespace

ReadResult Binout::read(const std::vector<std::string>& names) const {
  if (const Symbol* dir = walk(names, names.size(), nullptr)) return listing(*dir);
  std::string missing;
  const Symbol* dir = walk(names, names.size() - 1, &missing);
  if (dir == nullptr) throw ValueError("Cannot find: " + missing);
  const std::string& v = names.back();
  if (const Symbol* metadata = dir->subdirectory("metadata")) {
    if (const Symbol* entry = metadata->variable(v)) {
      if (numeric(*entry).type == lsda::I1) return metadata_text(*entry);
      return whole_variable(*entry);
    }
  }
  return std::move(gather(*dir, {v}).front());
}

std::vector<Array> Binout::read_states(const std::vector<std::string>& dir_path,
                                       const std::vector<std::string>& variables) const {
  std::string missing;
  const Symbol* dir = walk(dir_path, dir_path.size(), &missing);
  if (dir == nullptr) throw ValueError("Cannot find: " + missing);
  return gather(*dir, variables);
}

}  // namespace sm
