/*
 * Holds the one fixed table that ties each indicator's names, traits and colour to the function
 * that constructs it from a request. The three lookups scan that table by kind, key or name and
 * hand out references or pointers into it. The table is a function-local static that nothing
 * changes after it is built, so these can be kept without copying the row.
 */
#include "indicators/indicator_table.h"

#include "indicators/evaluation.h"
#include "indicators/nn3_global.h"
#include "indicators/nn3_local.h"
#include "indicators/vezid.h"

namespace sm {

namespace {

// Of the four factories this alone passes use_max_z on, in step with has_z_selection being true
// only in its row.
std::unique_ptr<BaseIndicator> make_nn_global(const EvaluationRequest& r) {
  return std::make_unique<NN3_Global>(r.settings, r.use_max_z);
}
std::unique_ptr<BaseIndicator> make_nn_local(const EvaluationRequest& r) {
  return std::make_unique<NN3_Local>(r.settings);
}
std::unique_ptr<BaseIndicator> make_vezid_local(const EvaluationRequest& r) {
  return std::make_unique<VezidLocal>(r.settings, r.pretensioning_time,
                                      r.pretensioning_time_excel_file);
}
std::unique_ptr<BaseIndicator> make_vezid_global(const EvaluationRequest& r) {
  return std::make_unique<VezidGlobal>(r.settings, r.pretensioning_time,
                                       r.pretensioning_time_excel_file);
}

}  // namespace

const std::vector<IndicatorInfo>& indicator_table() {
  // Built on the first call. The three booleans of a row are positional (local_frame,
  // needs_pretensioning, has_z_selection), so swapped ones would still compile.
  static const std::vector<IndicatorInfo> table = {
      {IndicatorKind::NNGlobal, "nn-global", "Nearest Node Global", "Nearest_Node_Global", false,
       false, true, Color::rgb(0.12, 0.47, 0.71), make_nn_global},
      {IndicatorKind::NNLocal, "nn-local", "Nearest Node Local", "Nearest_Node_Local", true, false,
       false, Color::rgb(1.0, 0.50, 0.05), make_nn_local},
      {IndicatorKind::VezidLocal, "vezid-local", "Vezid Local", "Vezid_Local", true, true, false,
       Color::rgb(0.17, 0.63, 0.17), make_vezid_local},
      {IndicatorKind::VezidGlobal, "vezid-global", "Vezid Global", "Vezid_Global", false, true,
       false, Color::rgb(0.84, 0.15, 0.16), make_vezid_global},
  };
  return table;
}

const IndicatorInfo& indicator_info(IndicatorKind kind) {
  for (const IndicatorInfo& i : indicator_table())
    if (i.kind == kind) return i;
  return indicator_table().front();  // every kind has its row (tested)
}

const IndicatorInfo* indicator_by_key(std::string_view key) {
  // Compares the characters, case included: "NN-Global" finds no row.
  for (const IndicatorInfo& i : indicator_table())
    if (key == i.key) return &i;
  return nullptr;
}

const IndicatorInfo* indicator_by_name(std::string_view name) {
  for (const IndicatorInfo& i : indicator_table())
    if (name == i.name) return &i;
  return nullptr;
}

}  // namespace sm
