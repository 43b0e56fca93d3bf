// The plot window's Home, Back and Forward: the views seen, in order, with
// the one shown. A new view drops the forward ones, as a browser does.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace sm {

// One cell's axis ranges: x (lower, upper) and y (lower, upper).
struct CellView {
  double x_lower = 0, x_upper = 0, y_lower = 0, y_upper = 0;
  bool operator==(const CellView&) const = default;
};
using View = std::vector<CellView>;

class ViewHistory {
 public:
  // Starts with the home view.
  explicit ViewHistory(View home) : views_{std::move(home)} {}

  // Adds a view after the one shown (dropping those forward of it); the same
  // view as the one shown is not added again.
  void record(View view);
  // The view to show for each move; nothing when there is nowhere to go.
  const View* back();
  const View* forward();
  const View& home() const { return views_.front(); }
  const View& shown() const { return views_[position_]; }
  std::size_t size() const { return views_.size(); }

 private:
  std::vector<View> views_;
  std::size_t position_ = 0;
};

}  // namespace sm
