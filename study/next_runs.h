// The next runs to simulate: where the chosen models of the two sides are
// least sure of the sign of the minimal distance. Candidates are a
// quasi-random sample of the box (snapped to the bounds' steps); the batch
// is chosen greedily where U = min over the sides of |mu| / sigma is
// smallest, each chosen point added to both models as if observed at its
// mean before the next is chosen (so the batch spreads out), none closer
// than a small distance to a run made or chosen. With the expected
// misclassified share of the box before the new runs: the mean of
// Phi(-U) over the candidates.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inputs/bounds_table.h"
#include "study/design_study.h"

namespace sm {

// Candidates drawn in the box, and the least distance of a proposal to a
// run made or chosen, in the box scaled to a unit cube (a share of each range).
inline constexpr std::size_t kNextRunCandidates = 4096;
inline constexpr double kNextRunLeastDistance = 0.05;
// Where every candidate's U exceeds this, the edge is known well enough.
inline constexpr double kNextRunsEnoughU = 2;
// The most runs one batch proposes (each conditions the posterior of every candidate).
inline constexpr int kMostNextRuns = 1000;

struct SidePrediction {
  stats::Prediction at;
  double u = 0;  // |mu| / sigma
};

struct ProposedPoint {
  std::int64_t run = 0;
  std::vector<double> x;  // per parameter, in the table's order
  SidePrediction left, right;
};

struct NextRuns {
  std::vector<std::string> parameters;
  std::vector<ParameterBound> bounds;  // per parameter
  std::vector<ProposedPoint> runs;
  std::size_t candidates = 0;
  double expected_misclassified = 0;  // before the new runs
  double least_u = 0;                 // over the candidates, before the new runs
  std::vector<std::string> warnings;
};

// U of a prediction: |mu| / sigma; infinite where sigma is 0 (0 on the boundary itself).
double sign_certainty(const stats::Prediction& p);

// Each parameter's range over the runs of the study, without steps.
std::vector<ParameterBound> table_bounds(const DesignStudy& study);

// Value errors: `count` below 1 or above kMostNextRuns, a side without a model (its note says
// why), a parameter constant over the table. Proposals are numbered from
// `first_run`. Stops with Cancelled once *cancel turns true.
NextRuns suggest_next_runs(const DesignStudy& study, const std::vector<ParameterBound>& bounds,
                           int count, std::int64_t first_run,
                           const std::atomic<bool>* cancel = nullptr);

// The study's chosen models at each point (a row per point, the table's
// parameters), the predicted class "yes" when either side's mu is below 0.
std::vector<ProposedPoint> predict_points(const DesignStudy& study,
                                          const std::vector<std::int64_t>& runs,
                                          const std::vector<std::vector<double>>& points);

// A warning naming the points outside the range the study's runs span
// (where the models extrapolate); none when every point is inside.
std::optional<std::string> extrapolation_warning(const DesignStudy& study,
                                                 const std::vector<std::int64_t>& runs,
                                                 const std::vector<std::vector<double>>& points);

}  // namespace sm
