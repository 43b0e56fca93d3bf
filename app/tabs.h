// The indicator tabs: Nearest Node Global ("NND"), Nearest Node Local and the Vezid tabs.
#pragma once

#include <QPointer>
#include <vector>

#include "app/base_tab.h"

class QGroupBox;

namespace sm {

class NN3GlobalTab : public BaseTab {
 public:
  NN3GlobalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs = standard_dialogs());
  void create_widgets() override;
  void run_analysis() override;
};

class NN3LocalTab : public BaseTab {
 public:
  NN3LocalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs = standard_dialogs());
  void create_widgets() override;
  void run_analysis() override;
};

class VezidLocalTab : public BaseTab {
 public:
  VezidLocalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs = standard_dialogs());
  void create_widgets() override;
  void update_frames() override;
  void update_table() override;
  void run_analysis() override;
  void create_pretensioning_time_frame();
  void update_dynamic_pretensiong_time_frame();

  std::optional<std::vector<std::pair<std::int64_t, QPointer<QLineEdit>>>>
      pretensioning_time_entries;

 protected:
  VezidLocalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs, bool global);
  // The typed times, or the workbook; nothing when a typed time does not convert.
  bool add_pretensioning(EvaluationRequest& request) const;

  QGroupBox* dynamic_pretensiong_time_frame_ = nullptr;
};

class VezidGlobalTab : public VezidLocalTab {
 public:
  VezidGlobalTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs = standard_dialogs());
  void run_analysis() override;
};

}  // namespace sm
