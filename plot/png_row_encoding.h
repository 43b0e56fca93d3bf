// Rows as a PNG's image data holds them, made by the drawing processes for
// the one process that writes the file: the filter, and the checksum of the
// stream's uncompressed bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sm {

// A row as the PNG's image data holds it (RowWriter::write_encoded_rows):
// the filter's byte, then each pixel's red, green and blue less those of the
// pixel before.
std::size_t png_encoded_row_bytes(int width);
void png_encode_row(const std::uint32_t* pixels, int width, unsigned char* out);

// zlib's adler32 of `bytes` continued from `adler`, the same value. zlib's
// own takes a byte at a time; on a processor with SSSE3 this takes 32.
std::uint32_t rows_adler32(std::uint32_t adler, const unsigned char* bytes, std::size_t size);

}  // namespace sm
