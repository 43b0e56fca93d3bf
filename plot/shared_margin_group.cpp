/*
 * Remembers a margin group's common margin for a side while a Pass lives, so that members asking
 * in turn share one computation.
 */
#include "plot/shared_margin_group.h"

#include <bit>

namespace sm {

SharedMarginGroup::Pass::Pass(const QCustomPlot& plot) {
  for (QCPMarginGroup* group : plot.findChildren<QCPMarginGroup*>(Qt::FindDirectChildrenOnly)) {
    if (auto* shared = dynamic_cast<SharedMarginGroup*>(group)) {
      shared->held_ = true;
      shared->known_ = {};
      held_.push_back(shared);
    }
  }
}

SharedMarginGroup::Pass::~Pass() {
  for (SharedMarginGroup* group : held_) {
    group->held_ = false;
    group->known_ = {};
  }
}

int SharedMarginGroup::commonMargin(QCP::MarginSide side) const {
  // The side is a one-bit flag, so its trailing zeros give the slot: 1, 2, 4, 8 become 0 to 3.
  const auto index = static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(side)));
  if (!held_ || index >= known_.size()) return QCPMarginGroup::commonMargin(side);
  std::optional<int>& known = known_[index];
  if (!known) known = QCPMarginGroup::commonMargin(side);
  return *known;
}

}  // namespace sm
