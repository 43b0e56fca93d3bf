// The figures as plain data: what to draw, not how. The plot library renders it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sm {

struct Color {
  double r = 0, g = 0, b = 0;
  std::string name;         // the name the figure asks for ("red", ...), empty for RGB
  bool is_default = false;  // the plotting facility's default colour
  bool operator==(const Color&) const = default;

  static Color named(
      const std::string& n);  // "red", "green", "orange", "blue", "grey"/"gray", "black"
  static Color rgb(double r, double g, double b) { return {r, g, b, "", false}; }
  static Color default_color() { return {0.12, 0.47, 0.71, "", true}; }
};

enum class LineStyle { Solid, Dotted, Dashed };

struct Line {
  std::vector<double> x, y;
  LineStyle style = LineStyle::Solid;
  Color color;
  std::string label;
  double width_pt = 1.5;
  // The points in their own order (a contour), not ordered by x; a point of
  // NaN breaks the line.
  bool parametric = false;
  bool operator==(const Line&) const = default;
};

// A horizontal (y set) or vertical (x set) reference line across the cell.
struct RefLine {
  bool horizontal = true;
  double at = 0;
  LineStyle style = LineStyle::Dashed;
  Color color;
  double width_pt = 1.0;
  bool operator==(const RefLine&) const = default;
};

// Text placed at a fraction of the axes (0,0 lower left; 1,1 upper right),
// or at data coordinates of the cell.
struct CornerText {
  std::string text;
  double fx = 0, fy = 1;
  enum Align { Left, Right, Center, Top, Bottom } halign = Left, valign = Top;
  double size_pt = 40;
  Color color = Color::named("black");
  bool at_data = false;  // fx, fy are the cell's x and y
  bool operator==(const CornerText&) const = default;
};

struct Scatter {
  std::vector<double> x, y;
  Color color = Color::default_color();
  std::string label;  // legend entry when the cell has a legend
  enum Marker { Disc, Circle, Square } marker = Disc;
  double size_pt = 6;
  // Per point, the run it shows and what a pointer over it is told (an SVG
  // <title>); none for points that are no run's.
  std::vector<std::int64_t> runs = {};
  std::vector<std::string> titles = {};
  bool operator==(const Scatter&) const = default;
};

struct Legend {
  bool shown = false;
  // Best: the spot inside the axes that hides no point or text (upper right
  // among equals), chosen as the figure is laid out; Outside: beside the
  // axes, on their right; Above: above the axes, under the cell's title, its
  // entries side by side; Atop: the entries join the figure's one legend, a
  // row under its title, each label once (its look from the first such cell).
  enum Place {
    LowerLeft,
    UpperCenter,
    LowerRight,
    UpperRight,
    Best,
    Outside,
    Atop,
    Above
  } place = LowerLeft;
  bool shadow = false;
  bool white_face = false;
  std::string title;
  double frame_alpha = 1.0;
  bool operator==(const Legend&) const = default;
};

// How an axis places its ticks.
struct Ticks {
  enum Rule { Auto, WholeNumbers, Every } rule = Auto;
  double step = 0;                                    // with Every: a tick at every multiple
  std::vector<std::pair<double, std::string>> fixed;  // explicit ticks, when not empty
  double label_size_pt = 6;
  double rotation_deg = 0;
  bool operator==(const Ticks&) const = default;
};

struct Axis {
  std::string label;
  double label_size_pt = 7;
  std::optional<std::pair<double, double>> limits;
  Ticks ticks;
  bool operator==(const Axis&) const = default;
};

struct GridLines {
  bool x = false, y = false;
  LineStyle style = LineStyle::Solid;
  Color color = Color::rgb(0.69, 0.69, 0.69);  // a light grey that stays behind the curves
  double alpha = 1.0;
  bool operator==(const GridLines&) const = default;
};

// Values over a regular grid drawn as colours (a map of a predicted
// distance): a diverging scale, red below zero, white at zero, blue above,
// with its bar beside the cell.
struct Heatmap {
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;  // the first and last cells' centres
  int nx = 0, ny = 0;
  std::vector<double> values;  // ny rows of nx values, row 0 at y0; NaN: nothing drawn
  double low = -1, high = 1;   // the ends of the colour scale (low < 0 < high)
  std::string label;           // of the colour bar
  bool operator==(const Heatmap&) const = default;
};

struct PlotCell {
  std::string title;
  double title_size_pt = 8;
  double title_pad_pt = 0;
  Axis x, y;
  GridLines grid;
  std::vector<Line> lines;
  std::vector<RefLine> ref_lines;
  std::vector<Scatter> scatters;
  std::vector<CornerText> texts;
  Legend legend;
  std::optional<Heatmap> heatmap;  // drawn below everything else
  bool operator==(const PlotCell&) const = default;
};

struct Figure {
  double width_in = 0, height_in = 0;
  int dpi = 100;
  std::string title;
  double title_size_pt = 10;
  int rows = 1, columns = 1;
  bool share_y = false;         // one y range for every cell
  bool share_x_by_row = false;  // the cells of a row share their x range
  // A line across the whole figure at this fraction of its height.
  std::optional<double> separator_at;
  double separator_width_pt = 1.5;
  // Text in a column of its own left of the cells (the run view's facts); none when empty.
  std::string notes;
  double notes_size_pt = 8;
  std::vector<PlotCell> cells;  // row-major

  Figure() = default;
  Figure(int r, int c) : rows(r), columns(c), cells(static_cast<std::size_t>(r * c)) {}
  PlotCell& at(int row, int column) { return cells[index(row, column)]; }
  const PlotCell& at(int row, int column) const { return cells[index(row, column)]; }
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(column);
  }
  bool operator==(const Figure&) const = default;
};

}  // namespace sm
