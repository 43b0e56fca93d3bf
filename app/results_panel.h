// The "Result" frame's contents: the buttons that open the latest
// evaluation's superplot, scatter figure and result table.
#pragma once

#include <QWidget>

namespace sm {

class ResultsPanel : public QWidget {
  Q_OBJECT

 public:
  explicit ResultsPanel(QWidget* parent = nullptr);

 signals:
  void superplot_requested();
  void scatter_plot_requested();
  void result_table_requested();
};

}  // namespace sm
