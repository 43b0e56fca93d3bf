// The figure models and what they are made of, without drawing: the bytes a
// figure travels to the drawer in, the formats figures are written in, and
// the zero line of a colour map.
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "figures/contour.h"
#include "figures/figure_codec.h"
#include "figures/figure_formats.h"
#include "tests/figures/every_element.h"

namespace sm {
namespace {

using test::every_element;

TEST(FigureCodec, RoundTripAndEveryCutOrExtraByteIsRefused) {
  const Figure f = every_element(3);
  const std::string bytes = encode_figure(f);
  EXPECT_EQ(decode_figure(bytes), f);
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_THROW(decode_figure(std::string_view(bytes).substr(0, n)), FormatError) << n;
  }
  EXPECT_THROW(decode_figure(bytes + '\0'), FormatError);
  // A count made huge is caught against the bytes there are, not allocated;
  // a size made NaN or huge is refused.
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 37) {
    std::string damaged = bytes;
    damaged.replace(i, 4, "\xff\xff\xff\x7f", 4);
    try {
      (void)decode_figure(damaged);
    } catch (const FormatError&) {
    } catch (const ValueError&) {
    }
  }
  const FigureJob job = decode_figure_job(encode_figure_job(f, "/a/b.png", "b.png", 7, 120, 3));
  EXPECT_EQ(job.figure, f);
  EXPECT_EQ(job.path, "/a/b.png");
  EXPECT_EQ(job.shown_as, "b.png");
  EXPECT_EQ(job.band_rows, 7);
  EXPECT_EQ(job.logical_dpi, 120);
  EXPECT_EQ(job.processes, 3);
}

TEST(FigureFormats, ExtensionsChooseTheirFormatInAnyCase) {
  const std::pair<const char*, FigureFormat> cases[] = {
      {"a.png", FigureFormat::Png},   {"a.PNG", FigureFormat::Png}, {"a.jpg", FigureFormat::Jpeg},
      {"a.JPEG", FigureFormat::Jpeg}, {"a.bmp", FigureFormat::Bmp}, {"b/a.pdf", FigureFormat::Pdf},
      {"a.Svg", FigureFormat::Svg}};
  for (const auto& [path, format] : cases) EXPECT_EQ(figure_format(path), format) << path;
  for (const char* refused : {"a.gif", "a", "a.png.txt", ".png"}) {
    try {
      (void)figure_format(refused, "the figure");
      ADD_FAILURE() << refused;
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot save the figure as the figure: the file name must end in one of .png, "
                ".jpg, .jpeg, .bmp, .pdf, .svg.");
    }
  }
  EXPECT_EQ(figure_file_filter(),
            "PNG (*.png);;JPEG (*.jpg *.jpeg);;BMP (*.bmp);;PDF (*.pdf);;SVG (*.svg)");
  for (const FigureFormatInfo& f : figure_formats())
    EXPECT_EQ(figure_format_info(f.format).name, f.name);
}

// The zero line of v = x + 2y - 1 over a grid is the straight line
// x + 2y = 1: every point of it lies on that line (the interpolation is
// exact for a plane), and it crosses the whole box.
TEST(Contour, TheZeroLineOfAPlaneIsItsStraightLine) {
  const int nx = 21, ny = 11;
  std::vector<double> values;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const double x = -1 + 2.0 * i / (nx - 1), y = -1 + 2.0 * j / (ny - 1);
      values.push_back(x + 2 * y - 1);
    }
  }
  const Line line = contour(values, nx, ny, -1, 1, -1, 1, 0);
  ASSERT_FALSE(line.x.empty());
  EXPECT_TRUE(line.parametric);
  double lowest = 1, highest = -1;
  for (std::size_t k = 0; k < line.x.size(); ++k) {
    if (std::isnan(line.x[k])) continue;
    EXPECT_NEAR(line.x[k] + 2 * line.y[k], 1.0, 1e-12) << k;
    lowest = std::min(lowest, line.y[k]);
    highest = std::max(highest, line.y[k]);
  }
  EXPECT_NEAR(lowest, 0.0, 1e-12);   // at x = 1
  EXPECT_NEAR(highest, 1.0, 1e-12);  // at x = -1
  // A level no value reaches has no line.
  EXPECT_TRUE(contour(values, nx, ny, -1, 1, -1, 1, 100).x.empty());
}

}  // namespace
}  // namespace sm
