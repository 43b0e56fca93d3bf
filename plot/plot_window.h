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

#include "figures/figure.h"

class QCustomPlot;
class QLabel;
class QAction;
class QCPRange;
class QScrollArea;

namespace sm {

// The questions the window asks the user; tests answer them without a modal loop.
class PlotDialogs {
 public:
  virtual ~PlotDialogs() = default;
  // The file to save the figure to, or nothing when the user cancels.
  virtual std::optional<std::string> save_file_name(QWidget* parent,
                                                    const std::string& suggested) = 0;
  virtual void show_error(QWidget* parent, const std::string& title, const std::string& text) = 0;
};

// Real file chooser and message box.
std::shared_ptr<PlotDialogs> standard_plot_dialogs();

class PlotWindow : public QWidget {
  Q_OBJECT

 public:
  PlotWindow(Figure figure, QWidget* parent, std::shared_ptr<PlotDialogs> dialogs);
  ~PlotWindow() override;

  QCustomPlot* plot() const { return plot_; }
  QAction* action(const QString& name) const;
  QString coordinates() const;

  void home();
  void back();
  void forward();
  void set_pan(bool on);
  void set_zoom(bool on);
  void save();
  // The figure at its own size in a scroll area, or fitted to the canvas.
  void set_actual_size(bool on);
  // The factor the figure is drawn with (1 at actual size).
  double scale() const;
  QScrollArea* canvas() const { return scroll_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Lays the figure out for the canvas: at the fitting scale, or at its own size.
  void lay_out();
  using View = std::vector<std::pair<QCPRange, QCPRange>>;
  View current_view() const;
  void apply_view(const View& view);
  void record_view();
  void show_coordinates(const QPoint& at);
  void link_shared_y();

  Figure figure_;
  std::shared_ptr<PlotDialogs> dialogs_;
  QCustomPlot* plot_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* stage_ = nullptr;
  QSize full_size_;
  double scale_ = 0;
  bool actual_size_ = false;
  bool layout_pending_ = false;
  std::vector<QString> cell_titles_;
  QLabel* coordinates_ = nullptr;
  std::vector<View> history_;
  std::size_t position_ = 0;
  bool syncing_ = false;
};

// Opens a new window titled "Analysis Plot" for the figure, transient for `parent`.
PlotWindow* display_plot(const Figure& figure, QWidget* parent,
                         std::shared_ptr<PlotDialogs> dialogs = standard_plot_dialogs());

}  // namespace sm
