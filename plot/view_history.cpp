/*
 * Keeps the views in one list with a position that Back and Forward move and a new view cuts
 * after.
 */
#include "plot/view_history.h"

namespace sm {

void ViewHistory::record(View view) {
  if (view == views_[position_]) return;
  views_.resize(position_ + 1);
  views_.push_back(std::move(view));
  position_ = views_.size() - 1;
}

// The pointer leads into the list, so a later record() may invalidate it.
const View* ViewHistory::back() {
  if (position_ == 0) return nullptr;
  return &views_[--position_];
}

const View* ViewHistory::forward() {
  if (position_ + 1 >= views_.size()) return nullptr;
  return &views_[++position_];
}

}  // namespace sm
