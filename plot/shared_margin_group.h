// A margin group whose common margins a layout pass works out once.
#pragma once

#include <qcustomplot.h>

#include <array>
#include <optional>
#include <vector>

namespace sm {

// The toolkit works a group's common margin out again for each member, each
// time asking every member: for a figure of hundreds of cells in one group
// that is most of laying it out. Within one pass the members' margins do not
// change (their ticks are set before), so while a pass holds the group, each
// side is worked out once; the same margins, the same pixels.
class SharedMarginGroup : public QCPMarginGroup {
 public:
  explicit SharedMarginGroup(QCustomPlot* plot) : QCPMarginGroup(plot) {}

  // Holds every such group of `plot` for one layout pass.
  class Pass {
   public:
    explicit Pass(const QCustomPlot& plot);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    std::vector<SharedMarginGroup*> held_;
  };

 protected:
  int commonMargin(QCP::MarginSide side) const override;

 private:
  bool held_ = false;
  mutable std::array<std::optional<int>, 4> known_;  // left, right, top, bottom
};

}  // namespace sm
