// What each indicator is, written once: its names for the command line,
// for people and for files, what it needs and how it is drawn, and how it is
// made. Everything else looks an indicator up here; a new indicator is its
// own files, a row of this table and a line in CMakeLists.txt.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "figures/figure.h"

namespace sm {

enum class IndicatorKind { NNGlobal, NNLocal, VezidLocal, VezidGlobal };

class BaseIndicator;
struct EvaluationRequest;

struct IndicatorInfo {
  IndicatorKind kind;
  const char* key;   // the command line's and the study JSON's name: "nn-global"
  const char* name;  // in results and reports: "Nearest Node Global"
  const char* stem;  // of its output files' names: "Nearest_Node_Global"
  // Measures in the local frame of the nodes 99999900, 99999901 and 99999902
  // rather than in global coordinates.
  bool local_frame;
  bool needs_pretensioning;  // follows a belt node chosen at the pretensioning time
  bool has_z_selection;      // chooses among the belt nodes by z (--z-select)
  Color colour;              // its curves where several indicators are drawn together
  std::unique_ptr<BaseIndicator> (*make)(const EvaluationRequest& request);
};

// Every indicator, in the order the command line lists and `all` evaluates them.
const std::vector<IndicatorInfo>& indicator_table();
const IndicatorInfo& indicator_info(IndicatorKind kind);
// The row of a command-line key or of a display name; null for none.
const IndicatorInfo* indicator_by_key(std::string_view key);
const IndicatorInfo* indicator_by_name(std::string_view name);

}  // namespace sm
