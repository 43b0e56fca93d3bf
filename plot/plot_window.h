// The window that shows one figure with a navigation toolbar: Home, Back,
// Forward, Pan, Zoom, Save and the data coordinates under the cursor.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/input_files.h"
#include "figures/figure.h"
#include "plot/dialogs.h"
#include "plot/view_history.h"

class QCustomPlot;
class QLabel;
class QAction;
class QCPRange;
class QScrollArea;

namespace sm {

class FigureSaving;

class PlotWindow : public QWidget {
  Q_OBJECT

 public:
  PlotWindow(Figure figure, QWidget* parent, std::shared_ptr<Dialogs> dialogs);
  ~PlotWindow() override;

  QCustomPlot* plot() const { return plot_; }
  QAction* action(const QString& name) const;
  QString coordinates() const;

  void home();
  void back();
  void forward();
  void set_pan(bool on);
  void set_zoom(bool on);
  // Saves the figure at its own size, drawn off the window's thread with
  // progress and "Cancel" below the figure.
  void save();
  bool saving() const;
  // The files the figure was made from: "Save" onto one is refused.
  void protect(InputFiles inputs);
  // The figure at its own size in a scroll area, or fitted to the canvas.
  void set_actual_size(bool on);
  // The factor the figure is drawn with (1 at actual size).
  double scale() const;
  QScrollArea* canvas() const { return scroll_; }
  // The cell (its index in the figure) under a point of the plot, or -1.
  int cell_at(const QPoint& at) const;

 signals:
  // A cell was double-clicked (the superplot: a run).
  void cell_double_clicked(int cell);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Lays the figure out for the canvas: at the fitting scale, or at its own size.
  void lay_out();
  View current_view() const;
  void apply_view(const View& view);
  void record_view();
  void show_coordinates(const QPoint& at);
  void link_shared_y();

  Figure figure_;
  std::shared_ptr<Dialogs> dialogs_;
  QCustomPlot* plot_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* stage_ = nullptr;
  QSize full_size_;
  double scale_ = 0;
  bool actual_size_ = false;
  bool layout_pending_ = false;
  std::vector<QString> cell_titles_;
  QLabel* coordinates_ = nullptr;
  FigureSaving* saving_ = nullptr;
  std::optional<ViewHistory> history_;  // from the first layout on
  bool syncing_ = false;
};

// Opens a new window titled "Analysis Plot" for the figure, transient for `parent`.
PlotWindow* display_plot(const Figure& figure, QWidget* parent,
                         std::shared_ptr<Dialogs> dialogs = standard_dialogs());

}  // namespace sm
