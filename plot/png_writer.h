// PNG output tuned for figures: large flat areas compress well with the
// cheapest filter and a fast deflate level, several times faster than the
// toolkit's general-purpose writer.
#pragma once

class QImage;
class QString;

namespace sm {

// Writes the image as 8-bit RGB with its dots per inch; false on failure.
bool write_png(const QImage& image, const QString& path, int dots_per_inch);

}  // namespace sm
