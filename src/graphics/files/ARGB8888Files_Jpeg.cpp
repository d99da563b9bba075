// JPEG files through libjpeg: whole pictures into 32-bit pixel words, the
// line decoder of motion movies, and the encoder. The library's errors come
// back through its error manager with a jump, never by ending the process;
// the functions that set the jump hold no object with a destructor.
#include <csetjmp>
#include <cstdio>
#include <cstring>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "foundation/uMisc_Stream.h"
#include "graphics/files/ARGB8888Files.h"

namespace kiv {
namespace {

// One block size serves both the stream reader and the stream writer.
constexpr size_t kBufferSize = 64 * 1024;

// Manager must stay the first member: the library's err pointer is cast back to the whole struct
// in ErrorExit. Message keeps the formatted text for the caller.
struct TJpegError {
  jpeg_error_mgr Manager;
  jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// The message is formatted before the jump, since the caller reads it after setjmp returns. The
// function never returns, as the library requires of its error exit.
void ErrorExit(j_common_ptr Info) {
  auto* error = reinterpret_cast<TJpegError*>(Info->err);
  Info->err->format_message(Info, error->Message);
  longjmp(error->Jump, 1);
}

// Warnings and trace messages are neither shown nor logged.
void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}
void ResetErrorManager(j_common_ptr Info) {
  Info->err->num_warnings = 0;
  Info->err->msg_code = 0;
}

// jpeg_std_error fills in every default first; only the exit and message hooks are then replaced.
// Message starts empty.
void SetUpErrors(TJpegError& Error) {
  jpeg_std_error(&Error.Manager);
  Error.Manager.error_exit = ErrorExit;
  Error.Manager.emit_message = EmitMessage;
  Error.Manager.output_message = OutputMessage;
  Error.Manager.reset_error_mgr = ResetErrorManager;
  Error.Message[0] = 0;
}

// Source manager reading the stream from its position in blocks; at the end
// of the data it inserts an end-of-image marker, as the library's own file
// source does, so that a cut file gives its decoded part.
struct TStreamSource {
  // Manager comes first so that the library's src pointer can be cast back to this struct.
  jpeg_source_mgr Manager;
  TStream* Stream;
  JOCTET* Buffer;
  // AtStart stays true until the first successful fill. This tells an empty stream apart from a
  // cut one.
  bool AtStart;
};

void InitSource(j_decompress_ptr Info) {
  reinterpret_cast<TStreamSource*>(Info->src)->AtStart = true;
}

boolean FillInputBuffer(j_decompress_ptr Info) {
  auto* source = reinterpret_cast<TStreamSource*>(Info->src);
  size_t got = source->Stream->Read(source->Buffer, kBufferSize);
  if (got == 0) {
    // No data at all is a fatal error, which jumps back to the caller's setjmp.
    if (source->AtStart) ERREXIT(Info, JERR_INPUT_EMPTY);
    // A cut file raises only a warning, which EmitMessage discards. The two-byte end marker then
    // ends decoding with what was read.
    WARNMS(Info, JWRN_JPEG_EOF);
    source->Buffer[0] = 0xFF;
    source->Buffer[1] = JPEG_EOI;
    got = 2;
  }
  source->Manager.next_input_byte = source->Buffer;
  source->Manager.bytes_in_buffer = got;
  source->AtStart = false;
  return TRUE;
}

// A skip can span blocks. With 30 bytes left and a count of 100, one refill leaves 70 to skip in
// the new block.
void SkipInputData(j_decompress_ptr Info, long Count) {
  auto* source = reinterpret_cast<TStreamSource*>(Info->src);
  if (Count <= 0) return;
  while (Count > static_cast<long>(source->Manager.bytes_in_buffer)) {
    Count -= static_cast<long>(source->Manager.bytes_in_buffer);
    FillInputBuffer(Info);
  }
  source->Manager.next_input_byte += Count;
  source->Manager.bytes_in_buffer -= static_cast<size_t>(Count);
}

void TermSource(j_decompress_ptr) {}

// The buffer lives in the caller's vector, so it lasts as long as the decode struct that owns it.
void UseStreamSource(j_decompress_ptr Info, TStreamSource& Source, TStream& Stream,
                     std::vector<uint8_t>& Buffer) {
  Buffer.resize(kBufferSize);
  Source.Stream = &Stream;
  Source.Buffer = Buffer.data();
  Source.AtStart = true;
  Source.Manager.init_source = InitSource;
  Source.Manager.fill_input_buffer = FillInputBuffer;
  Source.Manager.skip_input_data = SkipInputData;
  Source.Manager.resync_to_restart = jpeg_resync_to_restart;
  Source.Manager.term_source = TermSource;
  // An empty buffer makes the library call FillInputBuffer on its first read.
  Source.Manager.bytes_in_buffer = 0;
  Source.Manager.next_input_byte = nullptr;
  Info->src = &Source.Manager;
}

// One decode: the state a jump back leaves intact lives here.
struct TJpegRead {
  jpeg_decompress_struct Info;
  TJpegError Error;
  TStreamSource Source;
  std::vector<uint8_t> Buffer;
  std::vector<uint8_t> Line;
  // Created lets the destructor destroy only an object that was created, even after a jump back.
  // HeaderRead separates header failures from later ones.
  bool Created = false;
  bool HeaderRead = false;
  ~TJpegRead() {
    if (Created) jpeg_destroy_decompress(&Info);
  }
};

// Colour space of the output and whether the source is four-channel.
bool IsCmyk(const jpeg_decompress_struct& Info) {
  // When CMYK output is asked for, the library turns YCCK into CMYK.
  return Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK;
}

// Turns one CMYK line into red, green, blue bytes. Adobe's files store the
// channels inverted.
void CmykToRgb(const jpeg_decompress_struct& Info, const uint8_t* In, uint8_t* Out, uint32_t Width) {
  const bool inverted = Info.saw_Adobe_marker;
  for (uint32_t x = 0; x < Width; ++x, In += 4, Out += 3) {
    uint32_t c = In[0], m = In[1], y = In[2], k = In[3];
    // Files without the Adobe marker are flipped here, so the products below always work on
    // inverted values.
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // An inverted c of 255 with k of 128 gives (32640 + 127) / 255 = 128.
    Out[0] = static_cast<uint8_t>((c * k + 127) / 255);
    Out[1] = static_cast<uint8_t>((m * k + 127) / 255);
    Out[2] = static_cast<uint8_t>((y * k + 127) / 255);
  }
}

}  // namespace

namespace image_files {
namespace {

struct TWholeRead : TJpegRead {
  std::unique_ptr<TBitmap> Bitmap;
  bool TooLarge = false;
};

// Decodes into Read.Bitmap; false after a library failure.
bool DecodeWhole(TWholeRead& Read, TStream& Stream, bool Gray) {
  // setjmp returns nonzero when ErrorExit jumps back. All state lives in Read rather than in this
  // frame's locals, which are not reliable after a longjmp once changed.
  if (setjmp(Read.Error.Jump)) return false;
  jpeg_create_decompress(&Read.Info);
  Read.Created = true;
  UseStreamSource(&Read.Info, Read.Source, Stream, Read.Buffer);
  jpeg_read_header(&Read.Info, TRUE);
  const int64_t width = Read.Info.image_width, height = Read.Info.image_height;
  // This returns before HeaderRead is set, so DecodeJpeg treats it as a header failure: null, with
  // the message. For example, 10000 × 10000 is 100 M pixels, over the limit.
  if (width * height > kMaxImagePixels) {
    Read.TooLarge = true;
    std::snprintf(Read.Error.Message, sizeof Read.Error.Message, "JPEG image too large (%ldx%ld)",
                  static_cast<long>(width), static_cast<long>(height));
    return false;
  }
  Read.HeaderRead = true;
  const bool cmyk = IsCmyk(Read.Info);
  if (cmyk)
    Read.Info.out_color_space = JCS_CMYK;
  else if (Gray)
    Read.Info.out_color_space = JCS_GRAYSCALE;
  else
    Read.Info.out_color_space = JCS_EXT_BGRA;  // straight into the pixel words, alpha 255
  Read.Info.dct_method = JDCT_ISLOW;
  // A scale of 1 keeps the output size equal to the image size.
  Read.Info.scale_num = Read.Info.scale_denom = 1;
  Read.Info.buffered_image = FALSE;
  Read.Info.do_fancy_upsampling = TRUE;
  jpeg_start_decompress(&Read.Info);
  const uint32_t w = Read.Info.output_width, h = Read.Info.output_height;
  // A bitmap handed in is reused when it has the size (every row is
  // written below), which spares a movie a new store for each frame.
  if (!Read.Bitmap || Read.Bitmap->Width() != static_cast<int32_t>(w) ||
      Read.Bitmap->Height() != static_cast<int32_t>(h) || Read.Bitmap->PixelFormat() != TPixelFormat::pf32bit)
    Read.Bitmap = std::make_unique<TBitmap>(static_cast<int32_t>(w), static_cast<int32_t>(h));
  // CMYK needs 4 bytes per pixel read in, followed by 3 bytes per pixel of RGB: width 100 gives
  // 400 + 300 bytes.
  if (cmyk || Gray) Read.Line.resize(static_cast<size_t>(w) * (cmyk ? 4 : 1) + static_cast<size_t>(w) * 3);
  while (Read.Info.output_scanline < h) {
    const uint32_t y = Read.Info.output_scanline;
    uint32_t* out = Read.Bitmap->Pixels(static_cast<int32_t>(y));
    if (!cmyk && !Gray) {
      // BGRA output is decoded straight into the bitmap row, with no copy.
      JSAMPROW row = reinterpret_cast<JSAMPROW>(out);
      jpeg_read_scanlines(&Read.Info, &row, 1);
      continue;
    }
    JSAMPROW row = Read.Line.data();
    jpeg_read_scanlines(&Read.Info, &row, 1);
    if (cmyk) {
      uint8_t* rgb = Read.Line.data() + static_cast<size_t>(w) * 4;
      CmykToRgb(Read.Info, Read.Line.data(), rgb, w);
      for (uint32_t x = 0; x < w; ++x) {
        // The weights sum to 256, so white stays at 255 × 256 >> 8 = 255.
        const uint32_t grey = (rgb[3 * x] * 77u + rgb[3 * x + 1] * 150u + rgb[3 * x + 2] * 29u) >> 8;
        out[x] = Gray ? 0xFF000000u | grey * 0x010101u
                      : 0xFF000000u | (rgb[3 * x] << 16) | (rgb[3 * x + 1] << 8) | rgb[3 * x + 2];
      }
    } else {
      // One grey byte is copied into all three colour bytes: 0x80 gives 0xFF808080.
      for (uint32_t x = 0; x < w; ++x) out[x] = 0xFF000000u | Read.Line[x] * 0x010101u;
    }
  }
  jpeg_finish_decompress(&Read.Info);
  return true;
}

}  // namespace

std::unique_ptr<TBitmap> DecodeJpeg(TStream& Stream, bool Gray, std::string* HeaderError,
                                    std::unique_ptr<TBitmap> Reuse) {
  // Unlike the BMP reader, this always starts at the stream's beginning.
  Stream.Seek(0, TSeekOrigin::Begin);
  TWholeRead read;
  read.Bitmap = std::move(Reuse);
  SetUpErrors(read.Error);
  read.Info.err = &read.Error.Manager;
  if (DecodeWhole(read, Stream, Gray)) return std::move(read.Bitmap);
  // A failure before HeaderRead gives null and fills HeaderError; a later failure raises.
  if (!read.HeaderRead) {
    if (HeaderError) *HeaderError = read.Error.Message;
    return nullptr;
  }
  throw EInvalidGraphic(read.Error.Message);
}

namespace {

// Destination manager writing to a stream in blocks.
struct TStreamDest {
  jpeg_destination_mgr Manager;
  TStream* Stream;
  JOCTET* Buffer;
};

void InitDestination(j_compress_ptr Info) {
  auto* dest = reinterpret_cast<TStreamDest*>(Info->dest);
  dest->Manager.next_output_byte = dest->Buffer;
  dest->Manager.free_in_buffer = kBufferSize;
}

// The library calls this only when the buffer is full, so a whole block is written.
boolean EmptyOutputBuffer(j_compress_ptr Info) {
  auto* dest = reinterpret_cast<TStreamDest*>(Info->dest);
  // A short write becomes a library error, which jumps back to EncodeInto.
  if (dest->Stream->Write(dest->Buffer, kBufferSize) != kBufferSize) ERREXIT(Info, JERR_FILE_WRITE);
  InitDestination(Info);
  return TRUE;
}

// At the end, only the filled part of the last block is written.
void TermDestination(j_compress_ptr Info) {
  auto* dest = reinterpret_cast<TStreamDest*>(Info->dest);
  const size_t count = kBufferSize - dest->Manager.free_in_buffer;
  if (dest->Stream->Write(dest->Buffer, count) != count) ERREXIT(Info, JERR_FILE_WRITE);
}

struct TJpegWrite {
  jpeg_compress_struct Info;
  TJpegError Error;
  TStreamDest Dest;
  std::vector<uint8_t> Buffer;
  std::vector<uint8_t> Line;
  bool Created = false;
  ~TJpegWrite() {
    if (Created) jpeg_destroy_compress(&Info);
  }
};

bool EncodeInto(TJpegWrite& Write, const TBitmap& Bitmap, TStream& Stream, int32_t Quality) {
  // A jump back makes EncodeInto return false, and EncodeJpeg raises with the library's message.
  if (setjmp(Write.Error.Jump)) return false;
  jpeg_create_compress(&Write.Info);
  Write.Created = true;
  Write.Buffer.resize(kBufferSize);
  Write.Dest.Stream = &Stream;
  Write.Dest.Buffer = Write.Buffer.data();
  Write.Dest.Manager.init_destination = InitDestination;
  Write.Dest.Manager.empty_output_buffer = EmptyOutputBuffer;
  Write.Dest.Manager.term_destination = TermDestination;
  Write.Info.dest = &Write.Dest.Manager;
  Write.Info.image_width = static_cast<JDIMENSION>(Bitmap.Width());
  Write.Info.image_height = static_cast<JDIMENSION>(Bitmap.Height());
  const bool wide = Bitmap.PixelFormat() == TPixelFormat::pf32bit;
  // BGRX skips the fourth byte, so alpha is not stored in the JPEG.
  Write.Info.input_components = wide ? 4 : 3;
  Write.Info.in_color_space = wide ? JCS_EXT_BGRX : JCS_EXT_BGR;
  // jpeg_set_defaults picks its defaults from in_color_space, so the colour space must be set
  // first.
  jpeg_set_defaults(&Write.Info);
  // Quality is clamped to 0..100: 150 becomes 100 and −5 becomes 0.
  jpeg_set_quality(&Write.Info, Quality < 0 ? 0 : Quality > 100 ? 100 : Quality, TRUE);
  Write.Info.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&Write.Info, TRUE);
  while (Write.Info.next_scanline < Write.Info.image_height) {
    // The library takes non-const rows; the writer only reads them.
    JSAMPROW row = const_cast<JSAMPROW>(Bitmap.ScanLine(static_cast<int32_t>(Write.Info.next_scanline)));
    jpeg_write_scanlines(&Write.Info, &row, 1);
  }
  jpeg_finish_compress(&Write.Info);
  return true;
}

}  // namespace

void EncodeJpeg(const TBitmap& Bitmap, TStream& Stream, int32_t Quality) {
  // An empty bitmap writes nothing and raises nothing.
  if (Bitmap.Width() <= 0 || Bitmap.Height() <= 0) return;
  TJpegWrite write;
  SetUpErrors(write.Error);
  write.Info.err = &write.Error.Manager;
  if (!EncodeInto(write, Bitmap, Stream, Quality)) throw EInvalidGraphic(write.Error.Message);
}

}  // namespace image_files

// The line decoder.

TJpegLoader::TJpegLoader() = default;
TJpegLoader::~TJpegLoader() = default;

namespace {

struct TLineRead : TJpegRead {
  TJpegLoader* Loader;
};

}  // namespace

// Unlike DecodeJpeg, this reads from the stream's current position.
bool TJpegLoader::Decode(TStream* Stream) {
  if (!Stream || Stream->Size() <= 0) return false;
  lastError_.clear();
  TLineRead read;
  read.Loader = this;
  SetUpErrors(read.Error);
  read.Info.err = &read.Error.Manager;
  // The hooks are called from here, outside the frame that set the jump, so
  // that an exception from a hook unwinds normally; the library is entered
  // from small steps below, each with its own jump.
  auto step = [&read](auto&& Body) -> bool {
    if (setjmp(read.Error.Jump)) return false;
    Body();
    return true;
  };
  bool ok = step([&] {
    jpeg_create_decompress(&read.Info);
    read.Created = true;
    UseStreamSource(&read.Info, read.Source, *Stream, read.Buffer);
    jpeg_read_header(&read.Info, TRUE);
  });
  // The product is taken in 64 bits, so large 32-bit dimensions cannot overflow it.
  const int64_t pixels = ok ? int64_t{read.Info.image_width} * read.Info.image_height : 0;
  // A picture that is too large fails before any hook is called.
  if (ok && pixels > kMaxImagePixels) {
    lastError_ = "JPEG image too large";
    return false;
  }
  const bool cmyk = ok && IsCmyk(read.Info);
  ok = ok && step([&] {
         width_ = static_cast<int32_t>(read.Info.image_width);
         height_ = static_cast<int32_t>(read.Info.image_height);
         grayscale_ = read.Info.jpeg_color_space == JCS_GRAYSCALE;
         // A CMYK source is decoded as CMYK and converted below; other colour sources are decoded
         // as RGB.
         read.Info.out_color_space = grayscale_ ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
         read.Info.dct_method = JDCT_ISLOW;
         read.Info.scale_num = read.Info.scale_denom = 1;
       });
  if (!ok) {
    lastError_ = read.Error.Message;
    return false;
  }
  format_ = grayscale_ ? kFormatGray : kFormatRgb;
  // Width 640 in colour gives 1920 bytes. line_ is a member, so it is kept across calls and
  // reallocated only when the size changes.
  const size_t lineSize = static_cast<size_t>(width_) * (grayscale_ ? 1 : 3);
  if (line_.size() != lineSize) line_.resize(lineSize);
  if (cmyk) read.Line.resize(static_cast<size_t>(width_) * 4);
  // OnSize runs after the output format is fixed and before decoding starts, outside any jump
  // frame.
  if (OnSize) OnSize(this, width_, height_, format_);
  if (!step([&] { jpeg_start_decompress(&read.Info); })) {
    lastError_ = read.Error.Message;
    return false;
  }
  for (int32_t row = 0; row < height_; ++row) {
    // Each scanline is read in its own step, so a library failure stops at that row. A CMYK row is
    // converted into line_ as 3 bytes per pixel.
    const bool read_ok = step([&] {
      JSAMPROW target = cmyk ? read.Line.data() : line_.data();
      jpeg_read_scanlines(&read.Info, &target, 1);
      if (cmyk) CmykToRgb(read.Info, read.Line.data(), line_.data(), static_cast<uint32_t>(width_));
    });
    if (!read_ok) {
      lastError_ = read.Error.Message;
      return false;
    }
    // Lines are still decoded when no hook is set; they are simply not handed on.
    if (grayscale_) {
      if (OnGrayLine) OnGrayLine(this, line_.data(), row);
    } else if (OnRgbLine) {
      OnRgbLine(this, line_.data(), row);
    }
  }
  // A failure at finish still returns false, after every line hook has already run.
  if (!step([&] { jpeg_finish_decompress(&read.Info); })) {
    lastError_ = read.Error.Message;
    return false;
  }
  return true;
}

}  // namespace kiv
