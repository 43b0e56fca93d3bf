// A full-size image whose memory is only committed for the rows being drawn.
// Drawing every band on the whole canvas, clipped to the band, gives exactly
// the pixels of drawing it in one piece: the toolkit's rasterizer and dasher
// see the same coordinates, where drawing a band at a moved origin rounds
// some edges and restarts dash patterns differently.
#pragma once

#include <QImage>
#include <cstddef>

namespace sm {

class BandCanvas {
 public:
  // A null image() when the address space cannot be reserved.
  BandCanvas(int width, int height);
  ~BandCanvas();
  BandCanvas(const BandCanvas&) = delete;
  BandCanvas& operator=(const BandCanvas&) = delete;

  QImage& image() { return image_; }
  // The rows [top, top + rows) as an image sharing the canvas's memory.
  QImage rows(int top, int rows);
  // The same, made white, for drawing a band on; one band at a time, each
  // given back (release) before the next.
  QImage white_rows(int top, int rows);
  // Gives the memory of rows [top, top + rows) back; they read as zero after.
  void release(int top, int rows);

 private:
  unsigned char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t bytes_per_line_ = 0;
  QImage image_;
};

}  // namespace sm
