// The renderer and export, headless: sizes, the objects the model maps to,
// pixel probes, and every output format.
#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <zlib.h>

#include <QApplication>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "figures/figure.h"
#include "plot/band_canvas.h"
#include "plot/banded_drawing.h"
#include "plot/bmp_row_writer.h"
#include "plot/figure_export.h"
#include "plot/figure_plot.h"
#include "plot/figure_renderer.h"
#include "plot/jpeg_row_writer.h"
#include "plot/png_row_encoding.h"
#include "plot/png_row_writer.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

// A superplot-like figure: n cells, red dotted left and green solid right curves.
Figure grid(int rows, int columns, double width, double height, int curves) {
  Figure f(rows, columns);
  f.width_in = width;
  f.height_in = height;
  f.dpi = 200;
  f.share_y = true;
  f.title = "Title";
  for (int k = 0; k < curves; ++k) {
    PlotCell& c = f.cells[static_cast<std::size_t>(k)];
    c.title = std::to_string(k + 1);
    std::vector<double> t, l, r;
    for (int i = 0; i < 200; ++i) {
      t.push_back(i * 0.001);
      l.push_back(20 - 0.2 * i + k);
      r.push_back(10 + 0.05 * i);
    }
    c.lines.push_back({t, l, LineStyle::Dotted, Color::named("red"), "Left"});
    c.lines.push_back({t, r, LineStyle::Solid, Color::named("green"), "Right"});
    c.ref_lines.push_back({true, 0, LineStyle::Dashed, Color::named("blue"), 1});
    c.legend.shown = true;
    c.legend.shadow = true;
    c.legend.white_face = true;
    c.texts.push_back({"*", 0, 1, CornerText::Left, CornerText::Top, 40, Color::named("black")});
    c.grid.x = c.grid.y = true;
    c.x.label = "Time";
  }
  return f;
}

TEST(Render, ModelMapsToPlotObjects) {
  const Figure f = grid(2, 2, 10, 6, 3);
  QCustomPlot plot;
  plot.resize(960, 576);
  render_figure(f, plot, RenderContext{1.0, static_cast<double>(plot.logicalDpiY())});
  EXPECT_EQ(plot.axisRects().size(), 4);
  EXPECT_EQ(plot.graphCount(), 6);
  EXPECT_EQ(plot.graph(0)->pen().color(), QColor(255, 0, 0));
  EXPECT_EQ(plot.graph(0)->pen().style(), Qt::DotLine);
  EXPECT_EQ(plot.graph(1)->pen().style(), Qt::SolidLine);
  EXPECT_EQ(plot.graph(1)->pen().color(), QColor::fromRgbF(0, 0.5f, 0));
  // One y range for every cell, covering all curves (cell 3 reaches 22).
  const QCPRange first = plot.axisRects()[0]->axis(QCPAxis::atLeft)->range();
  for (QCPAxisRect* r : plot.axisRects()) EXPECT_EQ(r->axis(QCPAxis::atLeft)->range(), first);
  EXPECT_LE(first.lower, -19.8);
  EXPECT_GE(first.upper, 22);
  int empty = 0, legends = 0;
  for (QCPAxisRect* r : plot.axisRects()) {
    if (r->graphs().empty()) ++empty;
    if (r->insetLayout()->elementCount() == 1) {
      auto* legend = qobject_cast<QCPLegend*>(r->insetLayout()->elementAt(0));
      ASSERT_NE(legend, nullptr);
      EXPECT_EQ(legend->itemCount(), 2);
      EXPECT_EQ(r->insetLayout()->insetAlignment(0), Qt::AlignLeft | Qt::AlignBottom);
      ++legends;
    }
  }
  EXPECT_EQ(empty, 1);  // the cell after the last run
  EXPECT_EQ(legends, 3);
  EXPECT_EQ(plot.itemCount(), 6);  // a zero line and a mark per cell
  int texts = 0;
  for (int i = 0; i < plot.itemCount(); ++i) {
    if (auto* t = qobject_cast<QCPItemText*>(plot.item(i))) {
      EXPECT_EQ(t->text(), "*");
      EXPECT_DOUBLE_EQ(t->font().pointSizeF(), 40);
      ++texts;
    }
  }
  EXPECT_EQ(texts, 3);
}

// Tick labels carry a decimal point under a comma-decimal locale too.
TEST(Render, TickLabelsUseThePointInAnyLocale) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Figure f = grid(1, 1, 5, 3, 1);
  f.cells[0].lines[0].y = std::vector<double>(200, 0.5);
  f.cells[0].lines[1].y = std::vector<double>(200, 1.5);
  f.cells[0].ref_lines.clear();
  QCustomPlot plot;
  plot.resize(480, 288);
  render_figure(f, plot, RenderContext{1.0, static_cast<double>(plot.logicalDpiY())});
  plot.replot();
  QLocale::setDefault(before);
  const QVector<QString> labels = plot.axisRect(0)->axis(QCPAxis::atLeft)->tickVectorLabels();
  ASSERT_FALSE(labels.isEmpty());
  bool fraction = false;
  for (const QString& l : labels) {
    EXPECT_FALSE(l.contains(',')) << l.toStdString();
    fraction = fraction || l.contains('.');
  }
  EXPECT_TRUE(fraction);
}

// The legend's shadow is offset by 2 points at the scale the plot was laid
// out for, also when it is drawn later (as a plot window redraws).
TEST(Render, LegendShadowKeepsTheScaleOfItsLayout) {
  for (const double scale : {1.0, 4.0}) {
    Figure f = grid(1, 1, 5, 3, 1);
    QCustomPlot plot;
    const double dpi = plot.logicalDpiY();
    plot.resize(qRound(5 * dpi * scale), qRound(3 * dpi * scale));
    render_figure(f, plot, RenderContext{scale, dpi});
    plot.replot();
    const QImage image = plot.toPixmap().toImage();
    auto* legend = qobject_cast<QCPLegend*>(plot.axisRect(0)->insetLayout()->elementAt(0));
    ASSERT_NE(legend, nullptr);
    const QRect box = legend->outerRect();
    // Grey below the legend's bottom edge, as far down as the offset reaches.
    const int offset = static_cast<int>(2 * scale * dpi / 72);
    const int x = box.center().x();
    EXPECT_NE(image.pixelColor(x, box.bottom() + offset), QColor(Qt::white)) << scale;
    EXPECT_EQ(image.pixelColor(x, box.bottom() + offset + 3), QColor(Qt::white)) << scale;
  }
}

TEST(Render, FixedTicksAndLimits) {
  Figure f(1, 1);
  f.width_in = 5;
  f.height_in = 5;
  PlotCell& c = f.at(0, 0);
  c.scatters.push_back({{0, 1}, {3, 4}, Color::named("red"), "Yes"});
  c.x.ticks.fixed = {{0, "yes"}, {1, "no"}};
  c.x.limits = std::make_pair(-0.2, 1.2);
  c.x.ticks.rotation_deg = 45;
  QCustomPlot plot;
  render_figure(f, plot, RenderContext{1.0, static_cast<double>(plot.logicalDpiY())});
  QCPAxis* x = plot.axisRect()->axis(QCPAxis::atBottom);
  EXPECT_EQ(x->range(), QCPRange(-0.2, 1.2));
  EXPECT_DOUBLE_EQ(x->tickLabelRotation(), 45);
  auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(x->ticker());
  ASSERT_TRUE(ticker);
  EXPECT_EQ(ticker->ticks().value(0), "yes");
  EXPECT_EQ(ticker->ticks().value(1), "no");
  EXPECT_EQ(plot.graph(0)->lineStyle(), QCPGraph::lsNone);
}

class Export : public testing::Test {
 protected:
  test::TempDir dir;
};

// Bands end between cells where they can hold a cell whole, so that no
// cell's curves are drawn twice; elsewhere they are of the rows asked for.
TEST(Bands, PlanEndsBandsBetweenCells) {
  const Figure f = grid(4, 3, 6, 8, 12);
  QCustomPlot plot;
  plot.resize(600, 800);
  render_figure(f, plot, RenderContext{1.0, 100});
  plot.replot();
  ASSERT_EQ(plot.axisRects().size(), 12);
  const double scale = 1.5;
  const int height = 1200;
  for (const int band_rows : {160, 20, 1}) {
    SCOPED_TRACE(band_rows);
    const std::vector<int> tops = plan_bands(plot, scale, height, band_rows);
    ASSERT_GE(tops.size(), 2u);
    EXPECT_EQ(tops.front(), 0);
    EXPECT_EQ(tops.back(), height);
    for (std::size_t i = 1; i < tops.size(); ++i) {
      EXPECT_GT(tops[i], tops[i - 1]);
      EXPECT_LE(tops[i] - tops[i - 1], 2 * band_rows);
    }
    // Cells that two bands reach: none where a cell's axes (about 70 rows
    // here) fit in a band, else every one.
    int split = 0;
    for (const QCPAxisRect* rect : plot.axisRects()) {
      const double top = scale * (rect->rect().top() - 2);
      const double bottom = scale * (rect->rect().top() + rect->rect().height() + 2);
      split += std::any_of(tops.begin(), tops.end(), [&](int t) { return top < t && t < bottom; });
    }
    EXPECT_EQ(split, band_rows == 160 ? 0 : 12);
  }
}

// Every band drawn is white to begin with, whatever the one before held, and
// a band given back shares no memory with the next: the same memory serves
// every band.
TEST(Bands, CanvasBandsStartWhiteAndShareNothing) {
  BandCanvas canvas(1001, 300);  // rows of 4004 bytes: bands start anywhere in a page
  ASSERT_FALSE(canvas.image().isNull());
  const auto count = [](const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
  };
  int top = 0;
  for (const int rows : {7, 50, 1, 120, 122}) {
    SCOPED_TRACE(top);
    QImage band = canvas.white_rows(top, rows);
    EXPECT_EQ(count(band, 0xffffffffu), 1001 * rows);
    band.fill(Qt::red);
    canvas.release(top, rows);
    // Given back: its rows read as zero, and the next band's do not change them.
    EXPECT_EQ(count(canvas.rows(top, rows), 0xff000000u), 1001 * rows);
    top += rows;
  }
  EXPECT_EQ(top, 300);
}

// A figure's plot is a widget: on a worker thread it is refused with an
// error, never made.
TEST(Bands, FiguresAreDrawnOnTheApplicationsThreadOnly) {
  const test::TempDir dir;
  const std::string path = dir.file("never-written.png");
  std::string refused;
  std::thread worker([&] {
    try {
      save_fig(grid(1, 1, 2, 2, 1), path);
    } catch (const Error& e) {
      refused = e.what();
    }
  });
  worker.join();
  EXPECT_EQ(refused, "A figure can only be drawn on the application's thread.");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // nothing left, no temporary either
  const FigurePlot here;                               // the test's own thread is the application's
  EXPECT_NE(&*here, nullptr);
}

// The rows of every band, kept whole.
class ImageRows : public RowWriter {
 public:
  explicit ImageRows(QSize size) : image_(size, QImage::Format_RGB32) {}
  void write_rows(const QImage& band, int rows) override {
    for (int y = 0; y < rows; ++y)
      std::copy_n(band.constScanLine(y), band.bytesPerLine(), image_.scanLine(next_ + y));
    next_ += rows;
  }
  void finish() override {}
  const QImage& image() const { return image_; }

 private:
  QImage image_;
  int next_ = 0;
};

// Bands start white, so a white background is not filled again; a plot of
// another background still has it, in every band.
TEST(Bands, BackgroundsOtherThanWhiteAreDrawn) {
  for (const QColor colour : {QColor(Qt::white), QColor(250, 0, 0), QColor(255, 255, 255, 128)}) {
    SCOPED_TRACE(colour.name(QColor::HexArgb).toStdString());
    KeptLayoutPlot plot;
    plot.resize(120, 90);
    plot.setBackground(QBrush(colour));
    ImageRows out(QSize(240, 180));
    draw_in_bands(plot, 120, 90, 2.0, 7, out);
    QImage want(240, 180, QImage::Format_RGB32);
    want.fill(Qt::white);
    QPainter(&want).fillRect(want.rect(), colour);
    EXPECT_EQ(out.image().pixel(3, 3), want.pixel(3, 3));
    EXPECT_EQ(out.image().pixel(236, 176), want.pixel(236, 176));
    EXPECT_EQ(plot.background_brush().color(), colour);  // given back after drawing
  }
}

TEST_F(Export, PixelSizeIsInchesTimesDotsPerInch) {
  const struct {
    int rows, columns;
    double w, h;
    int dpi;
  } cases[] = {{1, 1, 5, 3, 200}, {3, 2, 15, 6, 200}, {2, 2, 15, 15, 100}, {10, 10, 50, 30, 200}};
  for (const auto& c : cases) {
    Figure f = grid(c.rows, c.columns, c.w, c.h, 1);
    f.dpi = c.dpi;
    const std::string path = dir.file("f.png");
    save_fig(f, path);
    const QImage image(QString::fromStdString(path));
    EXPECT_EQ(image.width(), qRound(c.w * c.dpi)) << c.rows;
    EXPECT_EQ(image.height(), qRound(c.h * c.dpi)) << c.rows;
  }
}

TEST_F(Export, PixelProbesFindTheCurveAndTheMark) {
  const Figure f = grid(1, 1, 5, 3, 1);
  const std::string path = dir.file("probe.PNG");
  save_fig(f, path);
  const QImage image(QString::fromStdString(path));
  int red = 0, black_top_left = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
      if (x < image.width() / 4 && y < image.height() / 3 && c.lightness() < 40) ++black_top_left;
    }
  }
  EXPECT_GT(red, 200);             // the dotted left curve
  EXPECT_GT(black_top_left, 300);  // the 40-point "*" plus axes and labels
}

TEST_F(Export, EveryFormatAndUnknownExtensions) {
  const Figure f = grid(1, 2, 6, 3, 2);
  const struct {
    const char* name;
    std::string magic;
  } formats[] = {{"a.png", "\x89PNG"}, {"a.jpg", "\xFF\xD8"}, {"a.JPEG", "\xFF\xD8"},
                 {"a.bmp", "BM"},      {"a.pdf", "%PDF"},     {"a.svg", "<?xml"}};
  for (const auto& fm : formats) {
    save_fig(f, dir.file(fm.name));
    const std::string bytes = test::read_file(dir.file(fm.name));
    EXPECT_EQ(bytes.substr(0, fm.magic.size()), fm.magic) << fm.name;
  }
  for (const char* bad : {"a.gif", "noextension", "a.png.txt"}) {
    EXPECT_THROW(save_fig(f, dir.file(bad)), ValueError) << bad;
    EXPECT_FALSE(std::filesystem::exists(dir.file(bad))) << bad;
  }
  try {
    save_fig(f, dir.file("missing/folder/a.png"));
    ADD_FAILURE() << "no error";
  } catch (const IOError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write the figure " + dir.file("missing/folder/a.png") +
                                         ": No such file or directory");
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();  // nothing half-written stays
  }
}

// Pixels that differ between two images of one size.
int differing_pixels(const QImage& a, const QImage& b) {
  int differ = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
  }
  return differ;
}

TEST_F(Export, BandsGiveThePixelsOfOnePiece) {
  // Bands of 7 rows cut every cell, curve, dash pattern, label and mark of a
  // small figure; the toolkit neither rounds them nor dashes them otherwise.
  Figure f = grid(2, 2, 6, 4, 1);
  f.dpi = 100;
  const auto pixels = [&](const std::string& name, int band_rows) {
    save_fig(f, dir.file(name), {"", band_rows});
    return QImage(QString::fromStdString(dir.file(name))).convertToFormat(QImage::Format_RGB32);
  };
  const QImage whole = pixels("whole.png", 1 << 20);
  ASSERT_EQ(whole.size(), QSize(600, 400));
  EXPECT_EQ(differing_pixels(pixels("one.bmp", 0), whole), 0);
  for (const char* name : {"bands.png", "bands.bmp"}) {
    const QImage banded = pixels(name, 7);
    ASSERT_EQ(banded.size(), whole.size()) << name;
    EXPECT_EQ(banded.dotsPerMeterX(), whole.dotsPerMeterX()) << name;
    EXPECT_EQ(differing_pixels(banded, whole), 0) << name;
  }
}

// Rows encoded elsewhere and compressed here give the library's own file,
// whatever the bands they come in: on flat white, on noise that hardly
// compresses, and on widths whose rows cross the chunks anywhere.
TEST_F(Export, PngOfEncodedRowsIsTheLibrarysPng) {
  EXPECT_FALSE(png_takes_encoded_rows(60, 90));  // 181 x 90 bytes: the library shrinks its window
  std::uint32_t seed = 12345;
  const auto noise = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (const QSize size : {QSize(7, 900), QSize(333, 97), QSize(1000, 301)}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        if (y % 50 < 20 || x % 9 == 0) image.setPixel(x, y, 0xff000000u | (noise() >> 8));
      }
    }
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    ASSERT_TRUE(png_takes_encoded_rows(size.width(), size.height()));
    const std::string library = dir.file("library.png");
    const std::string encoded = dir.file("encoded.png");
    {
      auto out = png_row_writer(QString::fromStdString(library), size.width(), size.height(), 96);
      out->write_rows(image, size.height());
      out->finish();
    }
    auto out = png_row_writer(QString::fromStdString(encoded), size.width(), size.height(), 96);
    const std::size_t line = png_encoded_row_bytes(size.width());
    std::vector<unsigned char> rows;
    for (int top = 0, band = 1; top < size.height(); top += band, band = band * 3 + 1) {
      const int count = std::min(band, size.height() - top);
      rows.assign(line * static_cast<std::size_t>(count), 0);
      for (int y = 0; y < count; ++y)
        png_encode_row(reinterpret_cast<const std::uint32_t*>(image.constScanLine(top + y)),
                       size.width(), rows.data() + line * static_cast<std::size_t>(y));
      const auto adler = adler32_z(adler32_z(0, nullptr, 0), rows.data(), rows.size());
      out->write_encoded_rows(rows.data(), rows.size(), count, static_cast<std::uint32_t>(adler));
    }
    out->finish();
    EXPECT_EQ(test::read_file(encoded), test::read_file(library));
  }
}

TEST_F(Export, WritersReportTheirCause) {
  // The format's limit: JPEG images are at most 65,500 pixels on a side.
  Figure wide(1, 1);
  wide.width_in = 700;
  wide.height_in = 0.5;
  wide.dpi = 100;
  try {
    save_fig(wide, dir.file("wide.jpg"));
    ADD_FAILURE() << "no error";
  } catch (const IOError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write the figure " + dir.file("wide.jpg") +
                                         ": JPEG: Maximum supported image dimension is 65500 "
                                         "pixels");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("wide.jpg")));
  // The system's reason for a failed write, from every raster writer.
  QImage band(64, 8, QImage::Format_RGB32);
  band.fill(Qt::white);
  for (const auto& make : {png_row_writer, bmp_row_writer}) {
    try {
      auto out = make("/dev/full", 64, 4096, 100);
      for (int i = 0; i < 512; ++i) out->write_rows(band, 8);
      out->finish();
      ADD_FAILURE() << "no error";
    } catch (const IOError& e) {
      EXPECT_EQ(std::string(e.what()), "No space left on device");
    }
  }
  try {
    auto out = png_row_writer("/dev/full", 64, 4096, 100);
    std::vector<unsigned char> rows(png_encoded_row_bytes(64) * 8, 0);
    for (int i = 0; i < 512; ++i) out->write_encoded_rows(rows.data(), rows.size(), 8, 1);
    out->finish();
    ADD_FAILURE() << "no error";
  } catch (const IOError& e) {
    EXPECT_EQ(std::string(e.what()), "No space left on device");
  }
  try {
    auto out = jpeg_row_writer("/dev/full", 64, 4096, 100, 95);
    for (int i = 0; i < 512; ++i) out->write_rows(band, 8);
    out->finish();
    ADD_FAILURE() << "no error";
  } catch (const IOError& e) {
    EXPECT_EQ(std::string(e.what()), "No space left on device");
  }
}

TEST_F(Export, JpegIsTheFigureAndTheSameInBands) {
  // 97 dpi gives 582 x 388 pixels: neither is a whole number of 16-pixel
  // blocks, so the right and bottom edges are padded blocks.
  Figure f = grid(2, 2, 6, 4, 1);
  f.dpi = 97;
  save_fig(f, dir.file("whole.png"), {"", 1 << 20});
  save_fig(f, dir.file("whole.jpg"), {"", 1 << 20});
  save_fig(f, dir.file("bands.jpg"), {"", 7});
  EXPECT_EQ(test::read_file(dir.file("bands.jpg")), test::read_file(dir.file("whole.jpg")));
  const QImage png = QImage(QString::fromStdString(dir.file("whole.png")));
  const QImage jpg = QImage(QString::fromStdString(dir.file("whole.jpg")));
  ASSERT_EQ(jpg.size(), QSize(582, 388));
  EXPECT_EQ(qRound(jpg.dotsPerMeterX() * 0.0254), 97);  // JFIF keeps whole dots per inch
  // Decoded by the toolkit's reader, the picture is the figure's within the
  // loss of quality 95: a wrong transform, table or bit order is far off.
  double squared = 0;
  int far = 0;
  for (int y = 0; y < png.height(); ++y) {
    for (int x = 0; x < png.width(); ++x) {
      const QRgb a = png.pixel(x, y), b = jpg.pixel(x, y);
      for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
        squared += d * d;
        far += std::abs(d) > 64;
      }
    }
  }
  const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / (3.0 * 582 * 388)));
  EXPECT_GT(psnr, 32.0);
  EXPECT_LT(far, 582 * 388 / 100);
}

}  // namespace
}  // namespace sm

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QImageReader::setAllocationLimit(0);  // the 100-cell figure is 10000 x 6000 pixels
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
