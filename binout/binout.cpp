#include "binout/binout.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/errors.h"
#include "base/utf8.h"
#include "binout/block_reader.h"
#include "binout/file_pattern.h"
#include "binout/lsda_error.h"

namespace sm {

using lsda::Symbol;

std::size_t Array::size() const {
  return std::visit([](const auto& v) { return v.size(); }, data);
}

Binout::Binout(const std::string& filepath) : Binout(match_files(filepath)) {}

Binout::Binout(std::vector<std::string> files, std::vector<std::string> only,
               std::vector<std::string> variables)
    : filelist_(std::move(files)) {
  if (filelist_.empty()) throw IOError("No file was found.");
  lsda_ = std::make_unique<lsda::Lsda>(filelist_, "r", lsda::Layout::native(), std::move(only),
                                       std::move(variables));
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
  out.stored_columns = 1;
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
  std::vector<std::size_t> states;     // the state of each entry
  Array out;                           // rows in state order until sorted
};

// Checks that the entries stack into one array, and allocates it with
// one row per entry in state order.
void allocate(Gathered& g, const std::vector<std::size_t>* columns) {
  Array& out = g.out;
  const std::size_t n = g.entries.size();
  if (n == 0) {
    out.data = lsda::Reals{};
    out.shape = {0};
    return;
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
  out.stored_columns = row_length;
  std::size_t width = row_length;
  if (columns != nullptr && any_row) {
    for (const std::size_t c : *columns) {
      if (c >= row_length) {
        throw ValueError(fmt::format("Cannot read column {} of {}: states hold {} values", c,
                                     to_display_text(g.name), row_length));
      }
    }
    width = columns->size();
  }
  out.shape = any_scalar ? std::vector<std::size_t>{n} : std::vector<std::size_t>{n, width};
  const std::size_t size = n * width;
  if (any_real || (any_uint && any_int)) {
    out.data = lsda::Reals(size);
  } else if (any_uint) {
    out.data = lsda::UInt64s(size);
  } else {
    out.data = lsda::Int64s(size);
  }
}

// Asks for row k of the variable.
void add_row(Gathered& g, std::size_t k, const std::vector<std::size_t>* columns,
             lsda::BlockReader& reader) {
  // Variables of one value per state are read whole.
  const std::vector<std::size_t>* selected = g.out.ndim() == 2 ? columns : nullptr;
  std::visit(
      [&](auto& values) {
        reader.add(g.entries[k], values.data() + k * g.out.columns(), selected);
      },
      g.out.data);
}

// Puts the rows in time order when every state of the variable has one time.
void sort_rows(Gathered& g, const std::vector<const Symbol*>& time_of,
               const std::vector<double>& times) {
  const std::size_t n = g.entries.size();
  for (const std::size_t s : g.states) {
    if (time_of[s] == nullptr) return;
  }
  // Solvers write states in time order: then the stable sort below changes
  // nothing, which a look at each neighbour tells without sorting.
  bool in_order = true;
  for (std::size_t k = 1; k < n && in_order; ++k)
    in_order = !time_before(times[g.states[k]], times[g.states[k - 1]]);
  if (in_order) return;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return time_before(times[g.states[a]], times[g.states[b]]);
  });
  bool identity = true;
  for (std::size_t k = 0; k < n && identity; ++k) identity = order[k] == k;
  if (identity) return;
  std::visit(
      [&](auto& values) {
        const std::size_t columns = g.out.columns();
        auto sorted = values;
        for (std::size_t k = 0; k < n; ++k) {
          std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(order[k] * columns), columns,
                      sorted.begin() + static_cast<std::ptrdiff_t>(k * columns));
        }
        values = std::move(sorted);
      },
      g.out.data);
}

// What the arrays will hold is bounded by what the files hold: each data
// record is read for one state only, and the records read from a file fit
// in it. A crafted symbol table that points many states at one record would
// otherwise make a small file fill the memory.
void check_bounded_by_files(const std::vector<Gathered*>& gathered) {
  std::unordered_map<const lsda::Diskfile*, std::uint64_t> bytes;
  std::vector<std::pair<const lsda::Diskfile*, std::uint64_t>> records;
  for (const Gathered* each : gathered) {
    const Gathered& g = *each;
    records.clear();
    records.reserve(g.entries.size());
    for (const Symbol* e : g.entries) records.emplace_back(e->file, e->offset);
    // Mostly in file order already, as solvers write them.
    if (!std::is_sorted(records.begin(), records.end())) std::sort(records.begin(), records.end());
    const auto twice = std::adjacent_find(records.begin(), records.end());
    if (twice != records.end()) {
      throw LsdaError(fmt::format("{}: two states of {} point at the same data record at offset {}",
                                  twice->first->name(), to_display_text(g.name), twice->second));
    }
    const lsda::Diskfile* file = nullptr;
    std::uint64_t* counted = nullptr;
    for (const Symbol* e : g.entries) {
      // Looked up when the file changes only: states come file by file.
      if (e->file != file) counted = &bytes[file = e->file];
      std::uint64_t& used = *counted;
      // Extents were checked at open: each fits in its file, so no sum overflows here.
      used += e->length * static_cast<std::uint64_t>(lsda::element_size(static_cast<int>(e->type)));
      if (used > e->file->size()) {
        throw LsdaError(fmt::format(
            "{}: the states of {} point at more data ({} bytes) than the file holds ({} bytes)",
            e->file->name(), to_display_text(g.name), used, e->file->size()));
      }
    }
  }
}

// The variables of one directory's states, as a gather collects them.
struct Group {
  std::vector<Gathered> gathered;
  const std::vector<std::size_t>* columns = nullptr;
  std::vector<const Symbol*> time_of;  // per state, its time when it holds exactly one value
  std::vector<double> times;
  std::vector<bool> used;  // per state, whether a variable is read from it
};

Group collect(const Symbol& dir, const std::vector<std::string>& variables,
              const std::vector<std::size_t>* columns) {
  Group group;
  group.columns = columns;
  std::vector<Gathered>& gathered = group.gathered;
  gathered.resize(variables.size());
  for (std::size_t k = 0; k < variables.size(); ++k) gathered[k].name = variables[k];
  std::vector<const Symbol*>& time_of = group.time_of;
  time_of.reserve(dir.children().size());
  for (Gathered& g : gathered) {
    g.entries.reserve(dir.children().size());
    g.states.reserve(dir.children().size());
  }
  for (const auto& state : dir.children()) {
    if (!state->is_directory() || state->name == "metadata") continue;
    const std::size_t s = time_of.size();
    const Symbol* time = state->variable("time");
    const Symbol* resolved_time = time != nullptr ? &numeric(*time) : nullptr;
    time_of.push_back(resolved_time != nullptr && resolved_time->length == 1 ? resolved_time
                                                                             : nullptr);
    for (Gathered& g : gathered) {
      const Symbol* entry = state->variable(g.name);
      if (entry == nullptr) continue;
      g.entries.push_back(&numeric(*entry));
      g.states.push_back(s);
    }
  }
  group.times.resize(time_of.size());
  group.used.assign(time_of.size(), false);
  for (const Gathered& g : gathered) {
    for (const std::size_t s : g.states) group.used[s] = true;
  }
  return group;
}

// Where a state's reads begin: of its variables read, the first in the file
// (files in their order, as the reader sorts them); none when none is read.
using Place = std::optional<std::pair<std::size_t, std::uint64_t>>;
Place state_place(const Group& group, std::size_t s, const std::vector<std::size_t>& next) {
  Place place;
  const auto consider = [&](const Symbol* e) {
    const std::pair<std::size_t, std::uint64_t> p{e->file->order(), e->offset};
    if (!place || p < *place) place = p;
  };
  if (group.time_of[s] != nullptr && group.used[s]) consider(group.time_of[s]);
  for (std::size_t k = 0; k < group.gathered.size(); ++k) {
    const Gathered& g = group.gathered[k];
    if (next[k] < g.states.size() && g.states[next[k]] == s) consider(g.entries[next[k]]);
  }
  return place;
}

// Gathers the variables of several directories' states in one pass over the
// files: states that lie close together (one directory's beside another's)
// come in one read.
std::vector<std::vector<Array>> gather_all(const lsda::ReadPlanner& planner,
                                           std::vector<Group> groups) {
  std::vector<Gathered*> all;
  for (Group& group : groups) {
    for (Gathered& g : group.gathered) all.push_back(&g);
  }
  check_bounded_by_files(all);
  std::size_t targets = 0;
  for (Group& group : groups) {
    for (Gathered& g : group.gathered) allocate(g, group.columns);
    targets += group.time_of.size();
    for (const Gathered& g : group.gathered) targets += g.entries.size();
  }
  lsda::BlockReader reader(planner);
  reader.reserve(targets);
  // State by state, as solvers write them, the groups' states merged in file
  // order: the reader then finds its reads in file order and need not sort them.
  std::vector<std::vector<std::size_t>> next;
  next.reserve(groups.size());
  std::vector<std::size_t> state(groups.size(), 0);
  for (const Group& group : groups) next.emplace_back(group.gathered.size(), 0);
  std::vector<std::pair<std::uint64_t, int>> adds;  // offset, variable (-1: the time)
  for (;;) {
    std::size_t pick = groups.size();
    Place first;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      if (state[i] >= groups[i].time_of.size()) continue;
      const Place place = state_place(groups[i], state[i], next[i]);
      if (!place) {  // nothing to read there: taken at once
        pick = i;
        break;
      }
      if (pick == groups.size() || *place < *first) {
        pick = i;
        first = place;
      }
    }
    if (pick == groups.size()) break;
    Group& group = groups[pick];
    const std::size_t s = state[pick]++;
    // The state's variables in file order (writers order them their own way).
    adds.clear();
    if (group.time_of[s] != nullptr && group.used[s])
      adds.push_back({group.time_of[s]->offset, -1});
    for (std::size_t k = 0; k < group.gathered.size(); ++k) {
      const Gathered& g = group.gathered[k];
      if (next[pick][k] < g.states.size() && g.states[next[pick][k]] == s)
        adds.push_back({g.entries[next[pick][k]]->offset, static_cast<int>(k)});
    }
    std::sort(adds.begin(), adds.end());
    for (const auto& [offset, k] : adds) {
      if (k < 0) {
        reader.add(group.time_of[s], &group.times[s]);
      } else {
        Gathered& g = group.gathered[static_cast<std::size_t>(k)];
        add_row(g, next[pick][static_cast<std::size_t>(k)]++, group.columns, reader);
      }
    }
  }
  reader.load();
  std::vector<std::vector<Array>> out;
  out.reserve(groups.size());
  for (Group& group : groups) {
    std::vector<Array> arrays;
    arrays.reserve(group.gathered.size());
    for (Gathered& g : group.gathered) {
      sort_rows(g, group.time_of, group.times);
      arrays.push_back(std::move(g.out));
    }
    out.push_back(std::move(arrays));
  }
  return out;
}

// Gathers the variables over the states of `dir` in one pass.
std::vector<Array> gather(const lsda::ReadPlanner& planner, const Symbol& dir,
                          const std::vector<std::string>& variables,
                          const std::vector<std::size_t>* columns) {
  std::vector<Group> groups;
  groups.push_back(collect(dir, variables, columns));
  return std::move(gather_all(planner, std::move(groups)).front());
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
  return std::move(gather(lsda_->planner(), *dir, {v}, nullptr).front());
}

std::vector<Array> Binout::read_states(const std::vector<std::string>& dir_path,
                                       const std::vector<std::string>& variables,
                                       const std::vector<std::size_t>* columns) const {
  std::string missing;
  const Symbol* dir = walk(dir_path, dir_path.size(), &missing);
  if (dir == nullptr) throw ValueError("Cannot find: " + missing);
  return gather(lsda_->planner(), *dir, variables, columns);
}

std::vector<std::vector<Array>> Binout::read_states(
    const std::vector<StateRequest>& requests) const {
  std::vector<Group> groups;
  groups.reserve(requests.size());
  for (const StateRequest& r : requests) {
    std::string missing;
    const Symbol* dir = walk(r.dir_path, r.dir_path.size(), &missing);
    if (dir == nullptr) throw ValueError("Cannot find: " + missing);
    groups.push_back(collect(*dir, r.variables, r.columns));
  }
  return gather_all(lsda_->planner(), std::move(groups));
}

bool Binout::has_directory(const std::vector<std::string>& dir_path) const {
  return walk(dir_path, dir_path.size(), nullptr) != nullptr;
}

void Binout::prefetch_states(const std::vector<std::string>& dir_path,
                             const std::vector<std::string>& variables) const {
  std::string missing;
  const Symbol* dir = walk(dir_path, dir_path.size(), &missing);
  if (dir == nullptr) throw ValueError("Cannot find: " + missing);
  std::vector<const Symbol*> entries;
  entries.reserve(dir->children().size() * (variables.size() + 1));
  for (const auto& state : dir->children()) {
    if (!state->is_directory() || state->name == "metadata") continue;
    if (const Symbol* time = state->variable("time")) entries.push_back(&numeric(*time));
    for (const std::string& v : variables) {
      if (const Symbol* entry = state->variable(v)) entries.push_back(&numeric(*entry));
    }
  }
  lsda::BlockReader::announce(lsda_->planner(), entries);
}

}  // namespace sm
