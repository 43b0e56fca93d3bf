/*
 * Turns the arrays read from glstat into a GlstatRecord cut to the evaluated time. glstat_request
 * sets the order of the names asked for and glstat_record tells the arrays apart by that order
 * alone, so both must be given the same use. Shapes are checked before anything is converted, and
 * a variable's state count is compared with the uncut times before its values are cut to the same
 * length.
 */
#include <fmt/format.h>

#include <algorithm>

#include "base/errors.h"
#include "base/short_list.h"
#include "binout/binout.h"
#include "runs/glstat_record.h"

namespace sm {

namespace {

std::vector<double> reals_of(const Array& a) {
  std::vector<double> out;
  std::visit(
      [&](const auto& v) {
        out.reserve(v.size());
        for (const auto x : v) out.push_back(static_cast<double>(x));
      },
      a.data);
  return out;
}

// The variables of a use, in GlstatVariable's order. The health check reads
// no kinetic energy and no added mass (its percentage says it).
std::vector<GlstatVariable> used_variables(GlstatUse use) {
  std::vector<GlstatVariable> out;
  for (std::size_t k = 0; k < kGlstatVariables; ++k) {
    const auto v = static_cast<GlstatVariable>(k);
    if (use == GlstatUse::Health &&
        (v == GlstatVariable::Kinetic || v == GlstatVariable::AddedMass))
      continue;
    out.push_back(v);
  }
  return out;
}

}  // namespace

std::vector<std::string> glstat_request(GlstatUse use) {
  std::vector<std::string> names{"time"};
  for (const GlstatVariable v : used_variables(use)) names.emplace_back(glstat_name(v));
  return names;
}

GlstatRecord glstat_record(std::vector<Array>& arrays, GlstatUse use, const double* until,
                           const std::vector<std::string>& files) {
  const std::string where = short_list(files);
  const std::vector<std::string> names = glstat_request(use);
  const std::vector<GlstatVariable> variables = used_variables(use);
  // An array without values passes here: an empty time array is refused below, an empty variable
  // stays empty in the record.
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    const Array& a = arrays[k];
    if (a.size() != 0 && (a.ndim() != 1 || a.size() != a.rows())) {
      throw FormatError(fmt::format("{}: glstat {} holds {} values per state; one is expected",
                                    where, names[k], a.stored_columns));
    }
  }
  GlstatRecord r;
  std::vector<double> time = reals_of(arrays[0]);
  if (time.empty()) throw FormatError(fmt::format("{}: glstat holds no times", where));
  r.stored_states = time.size();
  r.last_stored_time = time.back();
  std::size_t keep = time.size();
  // upper_bound keeps a state exactly at the limit: times 0, 1, 2 with a limit of 1 keep two
  // states. The times must be ascending for this search.
  if (until != nullptr)
    keep =
        static_cast<std::size_t>(std::upper_bound(time.begin(), time.end(), *until) - time.begin());
  time.resize(keep);
  r.time = std::move(time);
  for (std::size_t k = 0; k < variables.size(); ++k) {
    // Array 0 is the time, so variable k is in array k + 1, while its slot follows the
    // enumeration: the last Health variable has k = 7, comes from arrays[8] and goes to slot 9.
    const Array& a = arrays[k + 1];
    if (a.size() == 0) continue;
    if (a.rows() != r.stored_states) {
      throw FormatError(fmt::format(
          "{}: glstat {} holds {} states, but glstat has {} times; a state without time or {} "
          "would misalign them",
          where, names[k + 1], a.rows(), r.stored_states, names[k + 1]));
    }
    std::vector<double> v = reals_of(a);
    v.resize(keep);
    r.values[static_cast<std::size_t>(variables[k])] = std::move(v);
  }
  return r;
}

}  // namespace sm
