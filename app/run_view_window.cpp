#include "app/run_view_window.h"

#include <fmt/format.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfWriter>
#include <QPushButton>
#include <QSlider>
#include <QSvgGenerator>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/error_dialog.h"
#include "base/errors.h"
#include "base/output_transaction.h"
#include "runs/run_folders.h"
#include "runs/run_keyword_nodes.h"

namespace sm {

namespace {

const QColor kLeft(214, 39, 40);
const QColor kRight(44, 160, 44);

QString three(double v) { return QString::fromStdString(fmt::format("{:.3f}", v)); }

// The first step of a history's minimum.
std::size_t step_of_minimum(const std::vector<double>& d) {
  return static_cast<std::size_t>(std::min_element(d.begin(), d.end()) - d.begin());
}

bool local_frame(IndicatorKind kind) {
  return kind == IndicatorKind::NNLocal || kind == IndicatorKind::VezidLocal;
}

QCPGraph* points(QCustomPlot* plot, const QColor& colour, QCPScatterStyle::ScatterShape shape,
                 double size) {
  QCPGraph* g = plot->addGraph();
  g->setLineStyle(QCPGraph::lsNone);
  g->setScatterStyle(QCPScatterStyle(shape, colour, colour, size));
  return g;
}

}  // namespace

RunViewWindow::RunViewWindow(std::shared_ptr<const Evaluation> evaluation, std::size_t row,
                             std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      evaluation_(std::move(evaluation)),
      row_(row),
      dialogs_(std::move(dialogs)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString("Run %1").arg(run()));
  build();
  fill_facts("(reading)", "(reading)");
  draw_histories();
  // The run is read on a worker; what it finds comes back to this thread.
  const EvaluationRequest& request = evaluation_->request;
  loader_ = std::thread([this, request, run = run()] {
    try {
      const AnalysisSettings& s = request.settings;
      const std::string folder = s.one_sim_run.value_or(false)
                                     ? s.one_sim_direc.value_or("")
                                     : RunFolders(s.multi_sim_direc.value_or("")).find(run);
      KeyFileNodes nodes;
      std::string key;
      if (s.has_same_keyfile.value_or(false)) {
        key = s.same_keyfile_path.value_or("");
        nodes = extract_nodes_ids_from_key_file(key);
      } else {
        std::vector<std::string> ignored;
        const auto keys = keyword_files(folder, s.diff_keyfile_common_name.value_or(""));
        key = keys.empty() ? std::string() : keys.back();
        nodes = run_keyword_nodes(run, folder, s.diff_keyfile_common_name.value_or(""), ignored);
      }
      RunGeometry g =
          load_run_geometry(folder, s.max_time.value_or(0), nodes, local_frame(request.kind));
      if (closing_) return;
      QMetaObject::invokeMethod(
          this,
          [this, g = std::move(g), folder, key]() mutable {
            on_loaded(std::move(g), QString::fromStdString(folder), QString::fromStdString(key));
          },
          Qt::QueuedConnection);
    } catch (...) {
      if (closing_) return;
      QMetaObject::invokeMethod(
          this,
          [this, failure = std::current_exception()] {
            try {
              std::rethrow_exception(failure);
            } catch (const std::exception& e) {
              show_error(*dialogs_, this, e);
            }
            emit ready();
            close();
          },
          Qt::QueuedConnection);
    }
  });
}

RunViewWindow::~RunViewWindow() {
  closing_ = true;
  if (loader_.joinable()) loader_.join();
}

void RunViewWindow::build() {
  content_ = new QWidget;
  facts_ = new QTextEdit;
  facts_->setReadOnly(true);
  facts_->setAccessibleName("run_facts");
  facts_->setMinimumWidth(330);
  histories_ = new QCustomPlot;
  histories_->setMinimumSize(520, 260);
  side_ = new QCustomPlot;
  side_->setAccessibleName("side_view");
  side_->setMinimumSize(520, 320);
  auto* plots = new QVBoxLayout;
  plots->addWidget(histories_, 1);
  plots->addWidget(side_, 1);
  auto* top_row = new QHBoxLayout(content_);
  top_row->addWidget(facts_);
  top_row->addLayout(plots, 1);

  slider_ = new QSlider(Qt::Horizontal);
  slider_->setAccessibleName("run_time");
  slider_->setRange(0, 0);
  connect(slider_, &QSlider::valueChanged, this,
          [this](int v) { set_step(static_cast<std::size_t>(v)); });
  time_label_ = new QLabel("t = ");
  play_ = new QPushButton("Play");
  play_->setObjectName("Play");
  timer_ = new QTimer(this);
  timer_->setInterval(40);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!geometry_) return;
    const std::size_t next = step_ + 1 < geometry_->times.size() ? step_ + 1 : 0;
    set_step(next);
  });
  connect(play_, &QPushButton::clicked, this, [this] { set_playing(!timer_->isActive()); });
  top_ = new QCheckBox("Top view");
  top_->setObjectName("Top view");
  connect(top_, &QCheckBox::toggled, this, [this](bool on) { set_top_view(on); });
  auto* save_button = new QPushButton("Save");
  save_button->setObjectName("Save");
  connect(save_button, &QPushButton::clicked, this, [this] { save(); });
  auto* controls = new QHBoxLayout;
  controls->addWidget(play_);
  controls->addWidget(slider_, 1);
  controls->addWidget(time_label_);
  controls->addWidget(top_);
  controls->addWidget(save_button);
  slider_->setEnabled(false);
  play_->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(content_, 1);
  layout->addLayout(controls);
  resize(1100, 720);
}

QString RunViewWindow::facts() const { return facts_->toPlainText(); }

void RunViewWindow::fill_facts(const QString& folder, const QString& keyword_file) {
  const RunRecord& r = record();
  const ResultRow& row = r.row;
  QString text = QString("Run %1\nRun folder: %2\nKeyword file: %3\n\n")
                     .arg(row.run)
                     .arg(folder, keyword_file);
  const auto cls = [](const std::string& c) {
    return c.empty() ? QString("none") : QString::fromStdString(c);
  };
  const struct {
    const char* name;
    const Cell* observed;
    const std::string* prediction;
    const std::string* cls;
    const std::vector<double>* d;
    const std::vector<std::int64_t>* nodes;
    double minimum;
  } sides[] = {{"Left", &row.left_observed, &row.left_prediction, &row.left_class, &r.left,
                &r.left_nodes, row.left_min},
               {"Right", &row.right_observed, &row.right_prediction, &row.right_class, &r.right,
                &r.right_nodes, row.right_min}};
  for (const auto& s : sides) {
    const std::string observed = cell_text(*s.observed);
    text += QString("%1 side\n  observed: %2\n  prediction: %3 (%4)\n")
                .arg(s.name)
                .arg(observed.empty() ? QString("none") : QString::fromStdString(observed))
                .arg(QString::fromStdString(*s.prediction))
                .arg(cls(*s.cls));
    if (!s.d->empty()) {
      const std::size_t k = step_of_minimum(*s.d);
      text +=
          QString("  minimal distance: %1 at t = %2").arg(three(s.minimum)).arg(three(r.times[k]));
      if (k < s.nodes->size()) text += QString(", belt node %1").arg((*s.nodes)[k]);
      text += "\n";
    }
    text += "\n";
  }
  text += "Warnings:";
  if (r.warnings.empty()) text += " none";
  for (const std::string& w : r.warnings) text += "\n  " + QString::fromStdString(w);
  facts_->setPlainText(text);
}

void RunViewWindow::draw_histories() {
  const RunRecord& r = record();
  QCustomPlot* p = histories_;
  p->clearGraphs();
  p->clearItems();
  const QVector<double> t(r.times.begin(), r.times.end());
  const auto line = [&](const std::vector<double>& d, const QColor& colour, Qt::PenStyle style,
                        const char* name) {
    QCPGraph* g = p->addGraph();
    g->setData(t, QVector<double>(d.begin(), d.end()), true);
    g->setPen(QPen(colour, 1.5, style));
    g->setName(name);
  };
  line(r.left, kLeft, Qt::DotLine, "Left");
  line(r.right, kRight, Qt::SolidLine, "Right");
  // Each minimum marked where it is first reached.
  for (const auto& [d, colour] : {std::pair{&r.left, kLeft}, std::pair{&r.right, kRight}}) {
    if (d->empty()) continue;
    QCPGraph* mark = points(p, colour, QCPScatterStyle::ssCircle, 8);
    const std::size_t k = step_of_minimum(*d);
    mark->setData({r.times[k]}, {(*d)[k]});
    mark->removeFromLegend();
  }
  const auto horizontal = [&](double y, const QPen& pen) {
    auto* l = new QCPItemStraightLine(p);
    l->point1->setCoords(0, y);
    l->point2->setCoords(1, y);
    l->setPen(pen);
  };
  horizontal(0, QPen(Qt::blue, 1, Qt::DashLine));
  const AnalysisSettings& s = evaluation_->request.settings;
  if (s.has_critical_area && s.neg_threshold && s.pos_threshold) {
    horizontal(*s.neg_threshold, QPen(Qt::black, 1, Qt::DashLine));
    horizontal(*s.pos_threshold, QPen(Qt::black, 1, Qt::DashLine));
  }
  cursor_ = new QCPItemStraightLine(p);
  cursor_->setPen(QPen(QColor(120, 120, 120), 1));
  cursor_->point1->setCoords(0, 0);
  cursor_->point2->setCoords(0, 1);
  p->xAxis->setLabel("Time");
  p->yAxis->setLabel("X distance between nearest node and ASIS");
  p->legend->setVisible(true);
  p->rescaleAxes();
  p->yAxis->scaleRange(1.1);
  p->replot();
}

void RunViewWindow::on_loaded(RunGeometry geometry, QString folder, QString keyword_file) {
  geometry_ = std::move(geometry);
  fill_facts(folder, keyword_file);
  const RunRecord& r = record();
  const std::size_t steps = std::min(geometry_->times.size(), r.times.size());
  // Opens at the smaller of the two minima.
  std::size_t start = 0;
  if (!r.left.empty() && !r.right.empty()) {
    start = r.row.left_min <= r.row.right_min ? step_of_minimum(r.left) : step_of_minimum(r.right);
  }
  slider_->setEnabled(steps > 0);
  play_->setEnabled(steps > 0);
  {
    const QSignalBlocker quiet(slider_);
    slider_->setRange(0, static_cast<int>(steps == 0 ? 0 : steps - 1));
    slider_->setValue(static_cast<int>(start));
  }
  step_ = start;
  set_step(start);
  emit ready();
}

void RunViewWindow::set_step(std::size_t step) {
  if (!geometry_ || geometry_->times.empty()) return;
  step_ = std::min(step, geometry_->times.size() - 1);
  if (slider_->value() != static_cast<int>(step_)) {
    const QSignalBlocker quiet(slider_);
    slider_->setValue(static_cast<int>(step_));
  }
  const double t = geometry_->times[step_];
  time_label_->setText("t = " + three(t));
  cursor_->point1->setCoords(t, 0);
  cursor_->point2->setCoords(t, 1);
  histories_->replot(QCustomPlot::rpQueuedReplot);
  draw_side();
}

void RunViewWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The side view keeps equal scales in its new shape, once it has it.
  QMetaObject::invokeMethod(
      this, [this] { draw_side(); }, Qt::QueuedConnection);
}

double RunViewWindow::cursor_time() const { return cursor_->point1->coords().x(); }

void RunViewWindow::set_playing(bool on) {
  if (on && geometry_) {
    timer_->start();
  } else {
    timer_->stop();
  }
  play_->setText(timer_->isActive() ? "Pause" : "Play");
}

void RunViewWindow::set_top_view(bool on) {
  top_view_ = on;
  reach_x_ = -1;  // the other plane has other reaches
  if (top_->isChecked() != on) top_->setChecked(on);
  draw_side();
}

double RunViewWindow::drawn_distance(int side) const {
  const RunRecord& r = record();
  const auto& nodes = side == 0 ? r.left_nodes : r.right_nodes;
  if (!geometry_ || step_ >= nodes.size()) return 0;
  return geometry_->distance(side, step_, nodes[step_]);
}

void RunViewWindow::draw_side() {
  if (!geometry_) return;
  const RunGeometry& g = *geometry_;
  const RunRecord& r = record();
  QCustomPlot* p = side_;
  p->clearGraphs();
  p->clearItems();
  // The second coordinate: z from the side, y from above.
  const auto up = [this](const Point3& q) { return top_view_ ? q.y : q.z; };
  QCPGraph* belt = points(p, QColor(150, 150, 150), QCPScatterStyle::ssDisc, 5);
  QVector<double> bx, by;
  for (std::size_t k = 0; k < g.belt_ids.size(); ++k) {
    bx << g.belt_at(step_, k).x;
    by << up(g.belt_at(step_, k));
  }
  belt->setData(bx, by);
  belt->setName("Lap belt");
  const struct {
    const Point3* asis;
    const std::vector<std::int64_t>* nodes;
    QColor colour;
    const char* name;
  } sides[] = {{&g.left_asis[step_], &r.left_nodes, kLeft, "Left"},
               {&g.right_asis[step_], &r.right_nodes, kRight, "Right"}};
  for (int s = 0; s < 2; ++s) {
    const auto& side = sides[s];
    QCPGraph* asis = points(p, side.colour, QCPScatterStyle::ssSquare, 10);
    asis->setData({side.asis->x}, {up(*side.asis)});
    asis->setName(QString("%1 ASIS").arg(side.name));
    if (step_ >= side.nodes->size()) continue;
    const std::size_t k = g.belt_index((*side.nodes)[step_]);
    if (k == static_cast<std::size_t>(-1)) continue;
    const Point3& node = g.belt_at(step_, k);
    QCPGraph* used = points(p, side.colour, QCPScatterStyle::ssCircle, 12);
    used->setData({node.x}, {up(node)});
    used->setName(QString("%1 belt node %2").arg(side.name).arg((*side.nodes)[step_]));
    // The distance: along x, from the belt node to the ASIS, at the ASIS's height.
    auto* d = new QCPItemLine(p);
    d->start->setCoords(node.x, up(*side.asis));
    d->end->setCoords(side.asis->x, up(*side.asis));
    d->setPen(QPen(side.colour, 1.5, Qt::DashLine));
    auto* label = new QCPItemText(p);
    label->position->setCoords((node.x + side.asis->x) / 2, up(*side.asis));
    // Left above its line, right below: the two never overlap.
    label->setPositionAlignment(Qt::AlignHCenter | (s == 0 ? Qt::AlignBottom : Qt::AlignTop));
    label->setText(three(drawn_distance(s)));
    label->setColor(side.colour);
  }
  // The view follows the pelvis: centred on the two ASIS points, as large as
  // the belt and pelvis ever reach around them, with equal scales.
  const auto centre = [&](std::size_t t) {
    return Point3{(g.left_asis[t].x + g.right_asis[t].x) / 2,
                  (g.left_asis[t].y + g.right_asis[t].y) / 2,
                  (g.left_asis[t].z + g.right_asis[t].z) / 2};
  };
  if (reach_x_ < 0) {
    reach_x_ = reach_up_ = 0;
    for (std::size_t t = 0; t < g.times.size(); ++t) {
      const Point3 c = centre(t);
      const auto take = [&](const Point3& q) {
        reach_x_ = std::max(reach_x_, std::abs(q.x - c.x));
        reach_up_ = std::max(reach_up_, std::abs(up(q) - up(c)));
      };
      for (std::size_t k = 0; k < g.belt_ids.size(); ++k) take(g.belt_at(t, k));
      take(g.left_asis[t]);
      take(g.right_asis[t]);
    }
  }
  const Point3 c = centre(step_);
  const double pad = 0.1 * std::max(reach_x_, reach_up_) + 1e-9;
  const QRect area = p->axisRect()->rect();
  const double w = std::max(1, area.width());
  const double h = std::max(1, area.height());
  const double per_pixel = std::max(2 * (reach_x_ + pad) / w, 2 * (reach_up_ + pad) / h);
  p->xAxis->setRange(c.x - per_pixel * w / 2, c.x + per_pixel * w / 2);
  p->yAxis->setRange(up(c) - per_pixel * h / 2, up(c) + per_pixel * h / 2);
  const char* frame = g.local ? "local" : "global";
  p->xAxis->setLabel(QString("x (%1)").arg(frame));
  p->yAxis->setLabel(QString("%1 (%2)").arg(top_view_ ? "y" : "z", frame));
  p->legend->setVisible(true);
  p->replot(QCustomPlot::rpQueuedReplot);
}

void RunViewWindow::save() {
  const auto chosen = dialogs_->choose_figure_file(this, QString("run_%1.png").arg(run()));
  if (!chosen) return;
  try {
    const std::string target = chosen->toStdString();
    const QString ext = QFileInfo(*chosen).suffix().toLower();
    if (ext != "png" && ext != "pdf" && ext != "svg")
      throw ValueError(fmt::format("{}: the run view is saved as .png, .pdf or .svg", target));
    histories_->replot();
    side_->replot();
    OutputTransaction out;
    const QString temp = QString::fromStdString(out.add(target, target));
    bool painted = false;
    if (ext == "png") {
      painted = content_->grab().save(temp, "PNG");
    } else if (ext == "pdf") {
      QPdfWriter pdf(temp);
      pdf.setPageSize(QPageSize(content_->size(), QPageSize::Point));
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      pdf.setResolution(72);
      QPainter painter(&pdf);
      content_->render(&painter);
      painted = painter.end();
    } else {
      QSvgGenerator svg;
      svg.setFileName(temp);
      svg.setSize(content_->size());
      svg.setViewBox(QRect(QPoint(0, 0), content_->size()));
      QPainter painter(&svg);
      content_->render(&painter);
      painted = painter.end();
    }
    if (!painted) throw IOError(fmt::format("cannot write {}", target));
    out.commit();
  } catch (const std::exception& e) {
    show_error(*dialogs_, this, e);
  }
}

RunViewWindow* open_run_view(std::shared_ptr<const Evaluation> evaluation, std::size_t row,
                             std::shared_ptr<Dialogs> dialogs, QWidget* parent) {
  if (!evaluation || row >= evaluation->records.size()) return nullptr;
  const std::int64_t run = evaluation->records[row].row.run;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* view = qobject_cast<RunViewWindow*>(w);
    if (view != nullptr && view->evaluation() == evaluation.get() && view->run() == run) {
      view->show();
      view->raise();
      view->activateWindow();
      return view;
    }
  }
  auto* view = new RunViewWindow(std::move(evaluation), row, std::move(dialogs), parent);
  view->show();
  view->raise();
  return view;
}

}  // namespace sm
