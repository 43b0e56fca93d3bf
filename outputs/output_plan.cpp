#include "outputs/output_plan.h"

namespace sm {

bool OutputPlan::empty() const {
  // An output folder of blanks only is no output folder.
  return folder.find_first_not_of(" \t\r\n\v\f") == std::string::npos && curves.empty() &&
         report.empty() && calibration.empty() && calibration_figure.empty() && design.empty() &&
         design_figure.empty();
}

}  // namespace sm
