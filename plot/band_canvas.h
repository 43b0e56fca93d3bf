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
  // Puts the same memory under every band's pages: fresh pages would each
  // be cleared by the system first, only to be made white again.
  bool map_window(std::size_t begin, std::size_t end);
  void unmap_window();

  unsigned char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t bytes_per_line_ = 0;
  QImage image_;
  int window_fd_ = -1;            // the memory under the band, once made
  std::size_t window_bytes_ = 0;  // its size
  std::size_t mapped_begin_ = 0;  // the canvas's bytes it lies under, if any
  std::size_t mapped_end_ = 0;
};

}  // namespace sm
