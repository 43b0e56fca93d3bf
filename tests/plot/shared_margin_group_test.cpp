// A margin group worked out once per layout pass lays cells out as the
// toolkit's own group does, pass after pass.
#include "plot/shared_margin_group.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "plot/figure_plot.h"

namespace sm {
namespace {

// Cells in a row whose y axes need labels of different widths, all in one
// group for their left and right margins.
std::vector<QCPAxisRect*> cells(QCustomPlot& plot, QCPMarginGroup* group,
                                const std::vector<double>& tops) {
  plot.plotLayout()->clear();
  std::vector<QCPAxisRect*> rects;
  for (std::size_t i = 0; i < tops.size(); ++i) {
    auto* rect = new QCPAxisRect(&plot);
    plot.plotLayout()->addElement(0, static_cast<int>(i), rect);
    rect->axis(QCPAxis::atLeft)->setRange(-tops[i], tops[i]);
    rect->setMarginGroup(QCP::msLeft | QCP::msRight, group);
    rects.push_back(rect);
  }
  return rects;
}

TEST(SharedMarginGroup, LaysCellsOutAsTheToolkitsGroup) {
  KeptLayoutPlot own;
  KeptLayoutPlot shared;
  own.setGeometry(0, 0, 1200, 300);
  shared.setGeometry(0, 0, 1200, 300);
  std::vector<double> tops{1, 250, 0.004, 7e6, 3};
  const auto own_rects = cells(own, new QCPMarginGroup(&own), tops);
  const auto shared_rects = cells(shared, new SharedMarginGroup(&shared), tops);
  // Each pass works the margins out anew: a label that widens widens them.
  for (const double widest : {7e6, 9e12, 0.5}) {
    SCOPED_TRACE(widest);
    own_rects[3]->axis(QCPAxis::atLeft)->setRange(-widest, widest);
    shared_rects[3]->axis(QCPAxis::atLeft)->setRange(-widest, widest);
    own.replot();
    shared.replot();
    for (std::size_t i = 0; i < tops.size(); ++i) {
      EXPECT_EQ(shared_rects[i]->margins(), own_rects[i]->margins()) << i;
      EXPECT_EQ(shared_rects[i]->rect(), own_rects[i]->rect()) << i;
    }
  }
  // The margins are common to the cells.
  EXPECT_EQ(shared_rects[0]->margins().left(), shared_rects[3]->margins().left());
}

}  // namespace
}  // namespace sm
