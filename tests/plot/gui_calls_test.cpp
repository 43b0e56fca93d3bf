// Calls from worker threads onto the GUI thread: in order, on that thread,
// and not for a receiver that is gone.
#include "plot/gui_calls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <thread>
#include <vector>

namespace sm {
namespace {

TEST(GuiCalls, RunInOrderOnTheGuiThreadAndNotForAReceiverGone) {
  QObject alive;
  auto* gone = new QObject;
  std::vector<int> ran;
  bool gone_ran = false;
  bool elsewhere = false;
  const std::thread::id gui = std::this_thread::get_id();
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) {
      call_on_gui_thread(&alive, [&, i] {
        elsewhere = elsewhere || std::this_thread::get_id() != gui;
        ran.push_back(i);
        // A call that turns the event loop leaves the later ones in order.
        if (i == 50) QCoreApplication::processEvents();
      });
      if (i == 100) call_on_gui_thread(gone, [&] { gone_ran = true; });
    }
  });
  worker.join();
  delete gone;
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 200; }, 5000));
  std::vector<int> expected(200);
  for (int i = 0; i < 200; ++i) expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(ran, expected);
  EXPECT_FALSE(gone_ran);
  EXPECT_FALSE(elsewhere);
}

}  // namespace
}  // namespace sm
