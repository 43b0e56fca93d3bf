// The indicator tabs: one class, parameterised by the indicator. Its frames
// follow from the indicator: the z selection for Nearest Node Global ("NND"),
// the pretensioning time for the Vezid tabs.
#pragma once

#include <cstdint>
#include <utility>

#include "app/base_tab.h"

class QGroupBox;

namespace sm {

class IndicatorTab : public BaseTab {
 public:
  IndicatorTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs, IndicatorKind kind);

  IndicatorKind kind() const { return form().kind; }
  void create_widgets() override;
  void update_frames() override;
  void update_table() override;
  // The Vezid tabs' frame: a workbook of times, or the times typed.
  void create_pretensioning_time_frame();
  void update_dynamic_pretensiong_time_frame();

 private:
  QGroupBox* dynamic_pretensiong_time_frame_ = nullptr;
};

// The four tabs by their names.
class NN3GlobalTab : public IndicatorTab {
 public:
  NN3GlobalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs = standard_dialogs())
      : IndicatorTab(parent, std::move(dialogs), IndicatorKind::NNGlobal) {}
};

class NN3LocalTab : public IndicatorTab {
 public:
  NN3LocalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs = standard_dialogs())
      : IndicatorTab(parent, std::move(dialogs), IndicatorKind::NNLocal) {}
};

class VezidLocalTab : public IndicatorTab {
 public:
  VezidLocalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs = standard_dialogs())
      : IndicatorTab(parent, std::move(dialogs), IndicatorKind::VezidLocal) {}
};

class VezidGlobalTab : public IndicatorTab {
 public:
  VezidGlobalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs = standard_dialogs())
      : IndicatorTab(parent, std::move(dialogs), IndicatorKind::VezidGlobal) {}
};

}  // namespace sm
