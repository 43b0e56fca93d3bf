// The Vezid indicators: at the first step after the run's pretensioning time,
// each side tracks one belt node (of the 14 nearest to the ASIS in y, the one
// with the smallest x) over the whole window; locally or globally.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "indicators/base_indicator.h"
#include "indicators/pretensioning.h"

namespace sm {

class VezidBase : public BaseIndicator {
 public:
  VezidBase(AnalysisSettings settings, std::optional<PretensioningMap> pretensioning_time,
            const std::optional<std::string>& pretensioning_time_excel_file);

  std::optional<PretensioningMap> pretensioning_time;

 protected:
  // The pretensioning time of a run; a lookup error when it has none.
  std::optional<double> time_of(std::int64_t run) const;
  // A coordinate of a column at a step, in the indicator's frame.
  using Coordinate = std::function<double(std::size_t step, std::size_t column)>;
  // The shared second half: tracking at the reference step, then the score.
  // Columns 0 to b-1 are the belt nodes with IDs belt_ids; `left` and
  // `right` the ASIS columns.
  void track(RunRecord& record, const RunContext& ctx, const std::vector<double>& times,
             std::size_t steps, const Coordinate& x, const Coordinate& y,
             const std::vector<std::int64_t>& belt_ids, std::size_t left, std::size_t right) const;
};

class VezidLocal : public VezidBase {
 public:
  VezidLocal(AnalysisSettings settings,
             std::optional<PretensioningMap> pretensioning_time = std::nullopt,
             const std::optional<std::string>& pretensioning_time_excel_file = std::nullopt);
  void compute_run(const RunContext& run, const RunData& data, RunDerived& derived,
                   RunRecord& record) const override;
};

class VezidGlobal : public VezidBase {
 public:
  VezidGlobal(AnalysisSettings settings,
              std::optional<PretensioningMap> pretensioning_time = std::nullopt,
              const std::optional<std::string>& pretensioning_time_excel_file = std::nullopt);
  void compute_run(const RunContext& run, const RunData& data, RunDerived& derived,
                   RunRecord& record) const override;
};

}  // namespace sm
