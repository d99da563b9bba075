// libjpeg-turbo alone, the peer of our JPEG decoding: the whole picture into
// one buffer of `Channels` bytes a pixel in the colour space asked, rows top
// down, with the same DCT as ours.
#pragma once
#include <jpeglib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

inline void PeerJpegDecode(const std::vector<uint8_t>& File, std::vector<uint8_t>& Out, J_COLOR_SPACE Space,
                           int Channels) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, File.data(), File.size());
  jpeg_read_header(&info, TRUE);
  info.dct_method = JDCT_ISLOW;
  info.out_color_space = Space;
  jpeg_start_decompress(&info);
  const size_t rowBytes = size_t{info.output_width} * static_cast<size_t>(Channels);
  Out.resize(rowBytes * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = Out.data() + size_t{info.output_scanline} * rowBytes;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}
