#include "inputs/health_limits.h"

namespace sm {

const char* to_text(HealthExclusion e) {
  switch (e) {
    case HealthExclusion::None:
      return "none";
    case HealthExclusion::Failed:
      return "failed";
    case HealthExclusion::Suspect:
      return "suspect";
  }
  return "";
}

std::optional<HealthExclusion> health_exclusion_from(std::string_view text) {
  for (const HealthExclusion e :
       {HealthExclusion::None, HealthExclusion::Failed, HealthExclusion::Suspect}) {
    if (text == to_text(e)) return e;
  }
  return std::nullopt;
}

}  // namespace sm
