#include "plot/figure_renderer.h"

#include <qcustomplot.h>

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

#include "figures/figure.h"
#include "plot/legend_spot.h"
#include "plot/shared_margin_group.h"

namespace sm {

namespace {

QColor qcolor(const Color& c, double alpha = 1.0) {
  QColor q =
      QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b));
  q.setAlphaF(static_cast<float>(alpha));
  return q;
}

Qt::PenStyle pen_style(LineStyle s) {
  switch (s) {
    case LineStyle::Dotted:
      return Qt::DotLine;
    case LineStyle::Dashed:
      return Qt::DashLine;
    case LineStyle::Solid:
      break;
  }
  return Qt::SolidLine;
}

// A legend with a drop shadow, as engineers know it from other plotting tools.
// The offset is fixed when the legend is laid out: it is drawn later, by
// whatever draws the plot, at the scale of that layout.
class ShadowLegend : public QCPLegend {
 public:
  // It knows its plot before it is placed: its layer and items need it.
  explicit ShadowLegend(QCustomPlot& plot) { initializeParentPlot(&plot); }
  bool shadow = false;
  double shadow_px = 0;
  // A legend placed best takes, at every layout, the spot of these axes
  // that hides least (`preferred` among equals).
  const QCPAxisRect* best_in = nullptr;
  Qt::Alignment preferred = Qt::AlignRight | Qt::AlignTop;

  void update(UpdatePhase phase) override {
    // The inset has sized it; its items are laid out in the rect given here.
    if (phase == upLayout && best_in != nullptr)
      setOuterRect(best_legend_spot(*best_in, outerRect().size(), preferred));
    QCPLegend::update(phase);
  }

 protected:
  void draw(QCPPainter* painter) override {
    if (shadow) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor(0, 0, 0, 90));
      painter->drawRect(
          mOuterRect.translated(static_cast<int>(shadow_px), static_cast<int>(shadow_px)));
    }
    QCPLegend::draw(painter);
  }
};

QSharedPointer<QCPAxisTicker> ticker_for(const Ticks& t) {
  if (!t.fixed.empty()) {
    auto text = QSharedPointer<QCPAxisTickerText>::create();
    for (const auto& [at, label] : t.fixed) text->addTick(at, QString::fromStdString(label));
    return text;
  }
  if (t.rule == Ticks::Every || t.rule == Ticks::WholeNumbers) {
    auto fixed = QSharedPointer<QCPAxisTickerFixed>::create();
    fixed->setTickStep(t.rule == Ticks::Every ? t.step : 1.0);
    // Whole numbers: steps of 1, 2, 5, 10, ...; Every: exactly the step.
    fixed->setScaleStrategy(t.rule == Ticks::Every ? QCPAxisTickerFixed::ssNone
                                                   : QCPAxisTickerFixed::ssMultiples);
    return fixed;
  }
  return QSharedPointer<QCPAxisTicker>::create();
}

// A label longer than the room along its axis is broken at the space nearest
// its middle, so that it never runs into the neighbouring cells.
QString fitted_label(const RenderContext& rc, const std::string& text, double points,
                     double room_px) {
  QString label = QString::fromStdString(text);
  if (room_px <= 0 || QFontMetricsF(rc.font(points)).horizontalAdvance(label) <= room_px)
    return label;
  const int middle = static_cast<int>(label.size() / 2);
  int best = -1;
  for (int i = 0; i < label.size(); ++i) {
    if (label[i] == ' ' && (best < 0 || std::abs(i - middle) < std::abs(best - middle))) best = i;
  }
  if (best >= 0) label[best] = '\n';
  return label;
}

void style_axis(const RenderContext& rc, QCPAxis* axis, const Axis& a, const GridLines& grid,
                bool grid_on, double room_px = 0) {
  axis->setLabel(fitted_label(rc, a.label, a.label_size_pt, room_px));
  axis->setLabelFont(rc.font(a.label_size_pt));
  axis->setTickLabelFont(rc.font(a.ticks.label_size_pt));
  axis->setTickLabelRotation(a.ticks.rotation_deg);
  axis->setTicker(ticker_for(a.ticks));
  // Tight paddings, as a constrained layout packs them: long y labels of short cells stay inside
  // their row.
  axis->setLabelPadding(static_cast<int>(rc.px(2)));
  axis->setTickLabelPadding(static_cast<int>(rc.px(2)));
  axis->setTickLengthIn(0);
  axis->setTickLengthOut(static_cast<int>(rc.px(3.5)));
  axis->setSubTicks(false);
  axis->grid()->setVisible(grid_on);
  QPen pen(qcolor(grid.color, grid.alpha), rc.px(0.8), pen_style(grid.style));
  axis->grid()->setPen(pen);
  axis->grid()->setZeroLinePen(Qt::NoPen);
  if (a.limits) axis->setRange(a.limits->first, a.limits->second);
}

// Data range of a cell's curves and points along one axis.
void extend(QCPRange& r, bool& any, const std::vector<double>& v) {
  for (const double d : v) {
    if (!std::isfinite(d)) continue;
    if (!any) {
      r = QCPRange(d, d);
      any = true;
    } else {
      r.expand(d);
    }
  }
}

QCPRange padded(QCPRange r) {
  const double span = r.size() > 0 ? r.size() : std::max(1.0, std::fabs(r.center()));
  return QCPRange(r.lower - 0.05 * span, r.upper + 0.05 * span);
}

struct CellRanges {
  QCPRange x, y;
  bool has_x = false, has_y = false;
};

CellRanges data_ranges(const PlotCell& cell) {
  CellRanges r;
  for (const Line& l : cell.lines) {
    extend(r.x, r.has_x, l.x);
    extend(r.y, r.has_y, l.y);
  }
  for (const Scatter& s : cell.scatters) {
    extend(r.x, r.has_x, s.x);
    extend(r.y, r.has_y, s.y);
  }
  for (const RefLine& l : cell.ref_lines)
    extend(l.horizontal ? r.y : r.x, l.horizontal ? r.has_y : r.has_x, {l.at});
  return r;
}

// A cell's box knows its plot from the start, as one placed in the layout
// does: the toolkit would give it the plot when it joins the layout, and
// then trips over the empty places beside a colour scale.
class CellBox : public QCPLayoutGrid {
 public:
  explicit CellBox(QCustomPlot& plot) { initializeParentPlot(&plot); }
};

// A legend beside the cell's axes, on their right (after a colour scale),
// at their top: it hides nothing of them.
void outside_legend(const RenderContext& rc, QCustomPlot& plot, QCPAxisRect* rect,
                    QCPLegend* legend, bool after_scale) {
  auto* box = static_cast<QCPLayoutGrid*>(rect->layout());
  int row = 0;
  for (int k = 0; k < box->elementCount(); ++k)
    if (box->elementAt(k) == rect) row = k / box->columnCount();
  const int column = after_scale ? 2 : 1;
  auto* beside = new QCPLayoutGrid;
  box->addElement(row, column, beside);
  box->setColumnStretchFactor(column, 0.001);
  beside->setRowSpacing(0);
  beside->setMargins(QMargins(static_cast<int>(rc.px(6)), static_cast<int>(rc.px(4)), 0, 0));
  beside->addElement(0, 0, legend);
  beside->addElement(1, 0, new QCPLayoutElement(&plot));  // room below that stretches
  beside->setRowStretchFactor(0, 0.001);
  beside->setRowStretchFactor(1, 1000);
}

// A row that holds `legend` in its middle, as wide as its entries.
QCPLayoutGrid* centred(QCustomPlot& plot, QCPLayoutGrid* row, QCPLegend* legend) {
  row->addElement(0, 0, new QCPLayoutElement(&plot));
  row->addElement(0, 1, legend);
  row->addElement(0, 2, new QCPLayoutElement(&plot));
  row->setColumnStretchFactor(0, 1000);
  row->setColumnStretchFactor(1, 0.001);
  row->setColumnStretchFactor(2, 1000);
  return row;
}

// A legend above the cell's axes, under its title, its entries side by side.
void above_legend(QCustomPlot& plot, QCPAxisRect* rect, QCPLegend* legend) {
  auto* box = static_cast<QCPLayoutGrid*>(rect->layout());
  int row = 0;
  for (int k = 0; k < box->elementCount(); ++k)
    if (box->elementAt(k) == rect) row = k / box->columnCount();
  box->insertRow(row);
  auto* strip = new QCPLayoutGrid;
  box->addElement(row, 0, strip);
  box->setRowStretchFactor(row, 0.001);
  legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  centred(plot, strip, legend);
}

// A legend styled as the model asks, not yet placed.
ShadowLegend* new_legend(const RenderContext& rc, QCustomPlot& plot, const Legend& look) {
  auto* legend = new ShadowLegend(plot);
  legend->shadow = look.shadow;
  legend->shadow_px = rc.px(2);
  legend->setLayer(QLatin1String("legend"));
  legend->setFont(rc.font(10));
  const int alpha = static_cast<int>(255 * look.frame_alpha);
  legend->setBrush(look.white_face ? QBrush(Qt::white) : QBrush(QColor(255, 255, 255, alpha)));
  legend->setBorderPen(QPen(QColor(0, 0, 0, look.white_face ? 255 : alpha), rc.px(0.6)));
  const int m = static_cast<int>(rc.px(4));
  legend->setMargins(QMargins(m, m, m, m));
  // The toolkit's defaults (32 x 18 and 7 pixels), scaled with the rest.
  legend->setIconSize(qRound(32 * rc.scale), qRound(18 * rc.scale));
  legend->setIconTextPadding(qRound(7 * rc.scale));
  if (!look.title.empty()) {
    legend->insertRow(0);
    auto* title = new QCPTextElement(&plot, QString::fromStdString(look.title), rc.font(10));
    legend->addElement(0, 0, title);
    title->setLayer(legend->layer());  // above the legend's face
  }
  return legend;
}

// An entry for the plottable, once per label in the figure's shared legend.
void add_entry(QCPLegend* legend, bool shared, QCPAbstractPlottable* plottable) {
  if (legend == nullptr || plottable->name().isEmpty()) return;
  for (int i = 0; shared && i < legend->itemCount(); ++i) {
    auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i));
    if (item != nullptr && item->plottable()->name() == plottable->name()) return;
  }
  legend->addItem(new QCPPlottableLegendItem(legend, plottable));
}

void draw_cell(const RenderContext& rc, QCustomPlot& plot, QCPAxisRect* rect, const PlotCell& cell,
               ShadowLegend* figure_legend) {
  QCPAxis* xa = rect->axis(QCPAxis::atBottom);
  QCPAxis* ya = rect->axis(QCPAxis::atLeft);
  ShadowLegend* legend = nullptr;
  const bool shared = cell.legend.shown && cell.legend.place == Legend::Atop;
  if (shared) {
    legend = figure_legend;
  } else if (cell.legend.shown) {
    legend = new_legend(rc, plot, cell.legend);
    const Qt::Alignment corner[] = {
        Qt::AlignLeft | Qt::AlignBottom, Qt::AlignHCenter | Qt::AlignTop,
        Qt::AlignRight | Qt::AlignBottom, Qt::AlignRight | Qt::AlignTop};
    if (cell.legend.place == Legend::Outside) {
      outside_legend(rc, plot, rect, legend, cell.heatmap.has_value());
    } else if (cell.legend.place == Legend::Above) {
      above_legend(plot, rect, legend);
    } else if (cell.legend.place == Legend::Best) {
      legend->best_in = rect;
      rect->insetLayout()->addElement(legend, legend->preferred);
    } else {
      rect->insetLayout()->addElement(legend, corner[static_cast<int>(cell.legend.place)]);
    }
  }
  if (cell.heatmap) {
    const Heatmap& h = *cell.heatmap;
    auto* map = new QCPColorMap(xa, ya);
    map->data()->setSize(h.nx, h.ny);
    map->data()->setRange(QCPRange(h.x0, h.x1), QCPRange(h.y0, h.y1));
    for (int iy = 0; iy < h.ny; ++iy)
      for (int ix = 0; ix < h.nx; ++ix)
        map->data()->setCell(
            ix, iy,
            h.values[static_cast<std::size_t>(iy) * static_cast<std::size_t>(h.nx) +
                     static_cast<std::size_t>(ix)]);
    // Red below zero, white at zero, blue above; zero where it lies on the scale.
    QCPColorGradient gradient;
    gradient.clearColorStops();
    gradient.setColorStopAt(0, QColor(202, 0, 32));
    gradient.setColorStopAt(-h.low / (h.high - h.low), Qt::white);
    gradient.setColorStopAt(1, QColor(5, 113, 176));
    gradient.setNanHandling(QCPColorGradient::nhTransparent);
    map->setGradient(gradient);
    map->setDataRange(QCPRange(h.low, h.high));
    map->setInterpolate(false);
    auto* scale = new QCPColorScale(&plot);
    scale->setType(QCPAxis::atRight);
    scale->setGradient(gradient);
    scale->setDataRange(QCPRange(h.low, h.high));
    scale->setBarWidth(static_cast<int>(rc.px(8)));
    scale->axis()->setLabel(QString::fromStdString(h.label));
    scale->axis()->setLabelFont(rc.font(cell.y.label_size_pt));
    scale->axis()->setTickLabelFont(rc.font(cell.y.ticks.label_size_pt));
    map->setColorScale(scale);
    // Beside the cell's axes, in the cell's own box.
    auto* box = static_cast<QCPLayoutGrid*>(rect->layout());
    int row = 0, column = 0;
    for (int k = 0; k < box->elementCount(); ++k) {
      if (box->elementAt(k) == rect) {
        row = k / box->columnCount();
        column = k % box->columnCount();
      }
    }
    box->addElement(row, column + 1, scale);
    box->setColumnStretchFactor(column + 1, 0.001);
    auto* group = new QCPMarginGroup(&plot);
    rect->setMarginGroup(QCP::msBottom | QCP::msTop, group);
    scale->setMarginGroup(QCP::msBottom | QCP::msTop, group);
  }
  for (const Line& l : cell.lines) {
    if (l.parametric) {
      auto* curve = new QCPCurve(xa, ya);
      curve->setData(QVector<double>(l.x.begin(), l.x.end()),
                     QVector<double>(l.y.begin(), l.y.end()));
      curve->setPen(QPen(qcolor(l.color), rc.px(l.width_pt), pen_style(l.style), Qt::FlatCap));
      curve->setName(QString::fromStdString(l.label));
      add_entry(legend, shared, curve);
      continue;
    }
    QCPGraph* g = plot.addGraph(xa, ya);
    g->setData(QVector<double>(l.x.begin(), l.x.end()), QVector<double>(l.y.begin(), l.y.end()),
               true);
    g->setPen(QPen(qcolor(l.color), rc.px(l.width_pt), pen_style(l.style), Qt::FlatCap));
    g->setName(QString::fromStdString(l.label));
    g->setAdaptiveSampling(true);
    add_entry(legend, shared, g);
  }
  for (const Scatter& s : cell.scatters) {
    QCPGraph* g = plot.addGraph(xa, ya);
    g->setData(QVector<double>(s.x.begin(), s.x.end()), QVector<double>(s.y.begin(), s.y.end()));
    g->setLineStyle(QCPGraph::lsNone);
    // Read only, by the export (void*: the pointer type QVariant holds without a declaration).
    g->setProperty(kScatterProperty,
                   QVariant::fromValue(const_cast<void*>(static_cast<const void*>(&s))));
    const QColor colour = qcolor(s.color);
    switch (s.marker) {
      case Scatter::Disc:
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, rc.px(s.size_pt)));
        break;
      case Scatter::Circle:
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(colour, rc.px(1.2)),
                                           Qt::NoBrush, rc.px(s.size_pt)));
        break;
      case Scatter::Square:
        g->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssSquare, colour, colour, rc.px(s.size_pt)));
        break;
    }
    g->setName(QString::fromStdString(s.label));
    add_entry(legend, shared, g);
  }
  // A legend without entries would be an empty box.
  if (legend != nullptr && !shared && legend->itemCount() == 0) legend->setVisible(false);
  for (const RefLine& l : cell.ref_lines) {
    // A segment from edge to edge of the cell (not an endless line), so that
    // formats without clipping (SVG) draw it inside the cell too.
    auto* line = new QCPItemLine(&plot);
    line->setClipToAxisRect(true);
    line->setClipAxisRect(rect);
    for (QCPItemPosition* end : {line->start, line->end}) {
      end->setAxes(xa, ya);
      end->setAxisRect(rect);
      end->setTypeX(l.horizontal ? QCPItemPosition::ptAxisRectRatio
                                 : QCPItemPosition::ptPlotCoords);
      end->setTypeY(l.horizontal ? QCPItemPosition::ptPlotCoords
                                 : QCPItemPosition::ptAxisRectRatio);
    }
    line->start->setCoords(l.horizontal ? 0.0 : l.at, l.horizontal ? l.at : 0.0);
    line->end->setCoords(l.horizontal ? 1.0 : l.at, l.horizontal ? l.at : 1.0);
    line->setPen(QPen(qcolor(l.color), rc.px(l.width_pt * 1.5), pen_style(l.style), Qt::FlatCap));
  }
  for (const CornerText& t : cell.texts) {
    auto* text = new QCPItemText(&plot);
    text->setClipToAxisRect(true);
    text->setClipAxisRect(rect);
    text->position->setAxisRect(rect);
    if (t.at_data) {
      text->position->setAxes(xa, ya);
      text->position->setType(QCPItemPosition::ptPlotCoords);
      text->position->setCoords(t.fx, t.fy);
    } else {
      text->position->setType(QCPItemPosition::ptAxisRectRatio);
      text->position->setCoords(t.fx, 1.0 - t.fy);
    }
    Qt::Alignment align = t.halign == CornerText::Right    ? Qt::AlignRight
                          : t.halign == CornerText::Center ? Qt::AlignHCenter
                                                           : Qt::AlignLeft;
    align |= t.valign == CornerText::Bottom   ? Qt::AlignBottom
             : t.valign == CornerText::Center ? Qt::AlignVCenter
                                              : Qt::AlignTop;
    text->setPositionAlignment(align);
    text->setText(QString::fromStdString(t.text));
    text->setFont(rc.font(t.size_pt));
    text->setColor(qcolor(t.color));
    text->setPadding(QMargins(0, 0, 0, 0));
  }
}

}  // namespace

void render_figure(const Figure& figure, QCustomPlot& plot, const RenderContext& rc) {
  plot.clearItems();
  plot.clearGraphs();
  plot.plotLayout()->clear();
  plot.setAutoAddPlottableToLegend(false);
  plot.setBackground(Qt::white);
  // Tick labels with a decimal point whatever the user's locale.
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::OmitGroupSeparator);
  plot.setLocale(c);
  plot.setNoAntialiasingOnDrag(true);
  // Whole polylines: dotted pens keep their pattern across points, and draw twice as fast.
  plot.setPlottingHint(QCP::phFastPolylines, true);
  auto* layout = plot.plotLayout();
  layout->setRowSpacing(static_cast<int>(rc.px(2)));
  int row = 0;
  if (!figure.title.empty()) {
    auto* title = new QCPTextElement(&plot, QString::fromStdString(figure.title),
                                     rc.font(figure.title_size_pt));
    layout->addElement(row++, 0, title);
  }
  // The legend the cells share, in a row of its own under the title,
  // centred, its entries side by side.
  ShadowLegend* figure_legend = nullptr;
  for (const PlotCell& cell : figure.cells) {
    if (figure_legend != nullptr || !cell.legend.shown || cell.legend.place != Legend::Atop)
      continue;
    figure_legend = new_legend(rc, plot, cell.legend);
    figure_legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    figure_legend->setColumnSpacing(static_cast<int>(rc.px(10)));
    auto* strip = new QCPLayoutGrid;
    layout->addElement(row, 0, strip);
    layout->setRowStretchFactor(row++, 0.001);
    centred(plot, strip, figure_legend);
  }
  auto* grid = new QCPLayoutGrid;
  if (figure.notes.empty()) {
    layout->addElement(row, 0, grid);
  } else {
    // The notes take the width their lines need; the cells the rest.
    auto* body = new QCPLayoutGrid;
    layout->addElement(row, 0, body);
    auto* notes = new QCPTextElement(&plot, QString::fromStdString(figure.notes),
                                     rc.font(figure.notes_size_pt));
    notes->setTextFlags(Qt::AlignLeft | Qt::AlignTop);
    notes->setMargins(QMargins(static_cast<int>(rc.px(6)), static_cast<int>(rc.px(6)),
                               static_cast<int>(rc.px(12)), 0));
    // A text element is only as high as its lines: below it, room that
    // stretches, so that the cells get the whole height.
    auto* column = new QCPLayoutGrid;
    column->setRowSpacing(0);
    column->addElement(0, 0, notes);
    column->addElement(1, 0, new QCPLayoutElement(&plot));
    column->setRowStretchFactor(0, 0.001);
    column->setRowStretchFactor(1, 1000);
    body->addElement(0, 0, column);
    body->addElement(0, 1, grid);
    body->setColumnStretchFactor(0, 0.001);
    body->setColumnStretchFactor(1, 1000);
  }
  layout->setRowStretchFactor(row, 1000);
  grid->setRowSpacing(static_cast<int>(rc.px(figure.separator_at ? 18 : 1)));
  grid->setColumnSpacing(static_cast<int>(rc.px(8)));

  std::vector<QCPAxisRect*> rects;
  std::vector<CellRanges> ranges;
  // The cells after the first join the layout when all are made: the toolkit
  // looks through the whole layout for each axis and item it makes, which
  // over cells already placed costs a square of their count (seconds for 400
  // cells). The first is placed at once: items take its axes as their first.
  std::vector<QCPLayoutGrid*> boxes;
  for (int r = 0; r < figure.rows; ++r) {
    for (int c = 0; c < figure.columns; ++c) {
      const PlotCell& cell = figure.at(r, c);
      auto* box = new CellBox(plot);
      box->setRowSpacing(0);
      boxes.push_back(box);
      if (boxes.size() == 1) grid->addElement(r, c, box);
      int inner = 0;
      if (!cell.title.empty()) {
        auto* title = new QCPTextElement(&plot, QString::fromStdString(cell.title),
                                         rc.font(cell.title_size_pt));
        title->setMargins(QMargins(
            0, 0, 0, static_cast<int>(rc.px(cell.title_pad_pt > 0 ? cell.title_pad_pt : 3))));
        box->addElement(inner++, 0, title);
      }
      auto* rect = new QCPAxisRect(&plot);
      box->addElement(inner, 0, rect);
      box->setRowStretchFactor(inner, 1000);
      for (QCPAxis* a : rect->axes()) {
        a->setBasePen(QPen(Qt::black, rc.px(0.8)));
        a->setTickPen(QPen(Qt::black, rc.px(0.8)));
      }
      rect->axis(QCPAxis::atTop)->setVisible(true);
      rect->axis(QCPAxis::atRight)->setVisible(true);
      for (const auto t : {QCPAxis::atTop, QCPAxis::atRight}) {
        rect->axis(t)->setTicks(false);
        rect->axis(t)->setTickLabels(false);
      }
      style_axis(rc, rect->axis(QCPAxis::atBottom), cell.x, cell.grid, cell.grid.x);
      // Room for the y label: the row's height less title and x-axis texts.
      const double row_px = figure.height_in * rc.scale * rc.logical_dpi / figure.rows;
      style_axis(rc, rect->axis(QCPAxis::atLeft), cell.y, cell.grid, cell.grid.y,
                 row_px - rc.px(36));
      draw_cell(rc, plot, rect, cell, figure_legend);
      rects.push_back(rect);
      ranges.push_back(data_ranges(cell));
    }
  }
  for (std::size_t k = 1; k < boxes.size(); ++k)
    grid->addElement(static_cast<int>(k) / figure.columns, static_cast<int>(k) % figure.columns,
                     boxes[k]);

  // Ranges: the model's limits, else the data's; one y range for all cells
  // when shared, one x range per row when shared.
  CellRanges all;
  for (const CellRanges& r : ranges) {
    if (r.has_y) {
      all.y = all.has_y
                  ? QCPRange(std::min(all.y.lower, r.y.lower), std::max(all.y.upper, r.y.upper))
                  : r.y;
      all.has_y = true;
    }
  }
  for (int r = 0; r < figure.rows; ++r) {
    CellRanges row_x;
    for (int c = 0; c < figure.columns; ++c) {
      const CellRanges& cr =
          ranges[static_cast<std::size_t>(r) * static_cast<std::size_t>(figure.columns) +
                 static_cast<std::size_t>(c)];
      if (cr.has_x) {
        row_x.x = row_x.has_x ? QCPRange(std::min(row_x.x.lower, cr.x.lower),
                                         std::max(row_x.x.upper, cr.x.upper))
                              : cr.x;
        row_x.has_x = true;
      }
    }
    for (int c = 0; c < figure.columns; ++c) {
      const std::size_t k = static_cast<std::size_t>(r) * static_cast<std::size_t>(figure.columns) +
                            static_cast<std::size_t>(c);
      const PlotCell& cell = figure.cells[k];
      QCPAxis* xa = rects[k]->axis(QCPAxis::atBottom);
      QCPAxis* ya = rects[k]->axis(QCPAxis::atLeft);
      const CellRanges& own = ranges[k];
      if (!cell.x.limits) {
        const bool use_row = figure.share_x_by_row && row_x.has_x;
        if (use_row || own.has_x) xa->setRange(padded(use_row ? row_x.x : own.x));
      }
      if (!cell.y.limits) {
        const bool use_all = figure.share_y && all.has_y;
        if (use_all || own.has_y) ya->setRange(padded(use_all ? all.y : own.y));
      }
    }
  }
  // The plot's own axis pointers name the first cell's axes (they are gone
  // with the default cell), for callers that look at a one-cell figure.
  if (!rects.empty()) {
    plot.xAxis = rects.front()->axis(QCPAxis::atBottom);
    plot.yAxis = rects.front()->axis(QCPAxis::atLeft);
    plot.xAxis2 = rects.front()->axis(QCPAxis::atTop);
    plot.yAxis2 = rects.front()->axis(QCPAxis::atRight);
  }
  // Shared y axes line up: the same left margin in every cell of a column.
  auto* group = new SharedMarginGroup(&plot);
  for (QCPAxisRect* rect : rects) rect->setMarginGroup(QCP::msLeft | QCP::msRight, group);

  if (figure.separator_at) {
    auto* line = new QCPItemLine(&plot);
    line->setClipToAxisRect(false);
    line->start->setType(QCPItemPosition::ptViewportRatio);
    line->end->setType(QCPItemPosition::ptViewportRatio);
    line->start->setCoords(0, 1.0 - *figure.separator_at);
    line->end->setCoords(1, 1.0 - *figure.separator_at);
    line->setPen(QPen(Qt::black, rc.px(figure.separator_width_pt)));
  }
}

}  // namespace sm
