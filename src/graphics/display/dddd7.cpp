// The display component (dddd7): the plain surfaces pictures are loaded
// into and locked, the choice and change of display mode, and the presents
// of the back surface, whole or by rows; a failing call is logged and can
// halt the program.
#include "graphics/display/dddd7.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/uIdArchive.h"
#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/GraphicsTexts.h"
#include "platform/files.h"

namespace kiv {

// When set, CheckResult calls this instead of exiting on a halting error; ResetDDDDProcessState
// clears it.
void (*DDDDHaltHook)() = nullptr;

namespace {

// Shared by every TDDDD7: it numbers the log lines and makes the first one rewrite the file.
int debugLines = 0;  // lines written to "dddd.debug" in this run

// Output longer than 511 characters is cut off by snprintf.
template <class... A>
std::string Printf(const char* Format, A... Args) {
  char text[512];
  std::snprintf(text, sizeof text, Format, Args...);
  return text;
}

// The largest side of a back surface.
constexpr int32_t MaxSurfaceSide = 16384;

// The depths the back surface can take, in the order the table lists them.
constexpr int32_t SurfaceDepths[] = {32, 24, 16, 15};

// 32 gives 4, 24 gives 3, and any other depth (16 or 15) gives 2.
int32_t BytesPerPixel(int32_t BitDepth) {
  return BitDepth == 32 ? 4 : BitDepth == 24 ? 3 : 2;
}

// An 8-bit channel from its top Bits bits, the top bits repeated below.
uint32_t Widen(uint32_t Value, int Bits) {
  // Any Bits other than 5 is taken as 6. For example, 5-bit 31 becomes 248 | 7 = 255 and 16
  // becomes 132; 6-bit 63 becomes 252 | 3 = 255.
  return Bits == 5 ? (Value << 3 | Value >> 2) : (Value << 2 | Value >> 4);
}

}  // namespace

TDDDDGenSurface::TDDDDGenSurface(uint8_t* Pixels, int32_t Width, int32_t Height, int32_t Pitch)
    : TDDDDGenSurface(Pixels, Width, Height, Pitch, 32) {}

TDDDDGenSurface::TDDDDGenSurface(uint8_t* Pixels, int32_t Width, int32_t Height, int32_t Pitch,
                                 int32_t BitCount) {
  desc_.Width = Width;
  desc_.Height = Height;
  desc_.Pitch = Pitch;
  desc_.Surface = Pixels;
  switch (BitCount) {
    case 16:
      desc_.BitCount = 16;
      desc_.RBitMask = 0xF800, desc_.GBitMask = 0x7E0, desc_.BBitMask = 0x1F;
      break;
    case 15:
      desc_.BitCount = 16;
      desc_.RBitMask = 0x7C00, desc_.GBitMask = 0x3E0, desc_.BBitMask = 0x1F;
      break;
    default:
      // 24 and 32 bits share the 8-8-8 colour masks; only 32 gets an alpha mask.
      desc_.BitCount = BitCount;
      desc_.ABitMask = BitCount == 32 ? 0xFF000000u : 0;
      desc_.RBitMask = 0xFF0000, desc_.GBitMask = 0xFF00, desc_.BBitMask = 0xFF;
      break;
  }
  AnalysePixelFormat();
}

void TDDDDGenSurface::AnalysePixelFormat() {
  const uint32_t masks[4] = {desc_.ABitMask, desc_.RBitMask, desc_.GBitMask, desc_.BBitMask};
  for (int i = 0; i < 4; ++i) {
    TChannel& channel = channels_[i];
    channel.Mask = masks[i];
    channel.Shift = std::countr_zero(masks[i]);
    // An empty mask gives Shift 32, which marks the channel absent. Loss is the number of low bits
    // an 8-bit value drops. For example, 0xF800 gives Shift 11 and Loss 3, 0x7E0 gives Shift 5 and
    // Loss 2, and 0xFF0000 gives Loss 0.
    channel.Loss = channel.Shift >= 32 ? 8 : std::max(8 - std::countr_one(masks[i] >> channel.Shift), 0);
  }
}

uint32_t TDDDDGenSurface::PackColor(uint8_t A, uint8_t R, uint8_t G, uint8_t B) const {
  const uint8_t values[4] = {A, R, G, B};
  uint32_t color = 0;
  for (int i = 0; i < 4; ++i)
    if (channels_[i].Shift < 32) color |= uint32_t(values[i] >> channels_[i].Loss) << channels_[i].Shift;
  return color;
}

void TDDDDGenSurface::Fail(std::string_view Text) const {
  // Error code 1 goes to the owner, which logs it and may halt; without an owner nothing is
  // reported.
  if (Owner) Owner->CheckResult(1, Text);
}

void TDDDDGenSurface::LoadFromFile(const std::string& FileName) {
  std::string bytes;
  if (!platform::ReadGameFile(FileName, bytes)) {
    const std::string text = FileName + dddd_texts::kBmpNotFound;
    if (Owner) Owner->Log(text, false);
    throw EDDDDError(text);
  }
  TMemoryStream stream(bytes.data(), bytes.size());
  LoadFromStream(stream);
}

void TDDDDGenSurface::LoadFromArchive(const std::string& FileName, const std::string& ID) {
  std::unique_ptr<TMemoryStream> entry;
  try {
    entry = LoadIdArchiveEntry(FileName, ID);
  } catch (const EQDAError&) {
    if (Owner) Owner->Log(dddd_texts::kBmpArchiveFailed, false);
    throw;
  }
  LoadFromStream(*entry);
}

void TDDDDGenSurface::LoadFromStream(TStream& Stream) {
  // Header offsets are taken from where the stream stood on entry, so a bitmap inside a larger
  // stream reads correctly.
  const int64_t start = Stream.Position();
  uint8_t file[14], info[40];
  if (Stream.Read(file, sizeof file) != sizeof file) throw EDDDDError(dddd_texts::kBmpReadError);
  if (file[0] != 'B' || file[1] != 'M') throw EDDDDError(dddd_texts::kBmpInvalid);
  if (Stream.Read(info, sizeof info) != sizeof info) throw EDDDDError(dddd_texts::kBmpHeaderReadError);
  // Little-endian info header fields: size at byte 0, width at 4, height at 8, bit count at 14,
  // compression at 16 and colours used at 32.
  const uint32_t infoSize = GetU32(info);
  const int32_t width = int32_t(GetU32(info + 4));
  const int32_t height = int32_t(GetU32(info + 8));
  const uint16_t bitCount = GetU16(info + 14);
  const uint32_t compression = GetU32(info + 16);
  const uint32_t colorsUsed = GetU32(info + 32);
  // These depths return after Fail without throwing, leaving the surface untouched unless the
  // owner halts.
  if (bitCount < 8 || bitCount > 32) return Fail(dddd_texts::kBmpBitCount);
  // Only uncompressed rows of the four depths can be read pixel by pixel;
  // anything else would be read as garbage.
  if ((bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) ||
      (compression != 0 && compression != 3) || infoSize < 40 || infoSize > 0x10000 || width < 0 ||
      height == INT32_MIN)
    throw EDDDDError(dddd_texts::kBmpInvalid);

  uint8_t palette[256 * 4] = {};
  if (bitCount == 8) {
    // 0 or more than 256 means 256 entries. The palette follows the info header, whose size may be
    // over 40.
    const uint32_t count = colorsUsed == 0 || colorsUsed > 256 ? 256 : colorsUsed;
    if (Stream.Seek(start + 14 + int64_t{infoSize}, TSeekOrigin::Begin) < 0 ||
        Stream.Read(palette, count * 4) != count * 4)
      throw EDDDDError(dddd_texts::kBmpReadError);
  }
  // The rows start where the file header says, when that lies in the stream.
  const uint32_t offBits = GetU32(file + 10);
  // An offset of 0, or one past the end, means the rows are taken to start where reading stopped.
  const int64_t dataStart = offBits != 0 && start + int64_t{offBits} <= Stream.Size()
                                ? start + int64_t{offBits}
                                : Stream.Position();

  TSurfaceDesc desc;
  if (!Lock(desc)) return Fail(dddd_texts::kBmpLockFailed);
  const int32_t surfaceBytes = desc.BitCount / 8;
  const int32_t bmpRows = height < 0 ? -height : height;
  // Only the overlap of bitmap and surface is copied; the rest of the surface keeps its pixels.
  const int32_t rows = std::min(bmpRows, desc.Height);
  const int32_t columns = std::min(width, desc.Width);
  // Rows are padded to 4 bytes. For example, width 3 at 24 bits is 72 bits, which gives 3 words or
  // 12 bytes.
  const int64_t stride = (int64_t{width} * bitCount + 31) / 32 * 4;
  const int32_t sourceBytes = bitCount / 8;
  std::vector<uint8_t> row(size_t(columns) * size_t(sourceBytes));
  bool complete = true;
  // Surfaces of other byte sizes are only locked and unlocked.
  if (surfaceBytes >= 2 && surfaceBytes <= 4 && columns > 0) {
    for (int32_t y = 0; y < rows; ++y) {
      // Rows are stored bottom-up unless the height is negative.
      const int64_t index = height > 0 ? int64_t{bmpRows} - 1 - y : y;
      // A coarse bound that stops at a row lying wholly past the stream; the seek and read catch
      // the rest.
      if (stride > 0 && index > Stream.Size() / stride) {
        complete = false;
        break;
      }
      if (Stream.Seek(dataStart + index * stride, TSeekOrigin::Begin) < 0 ||
          Stream.Read(row.data(), row.size()) != row.size()) {
        complete = false;
        break;
      }
      uint8_t* out = desc.Surface + size_t(y) * size_t(desc.Pitch);
      for (int32_t x = 0; x < columns; ++x, out += surfaceBytes) {
        const uint8_t* p = row.data() + size_t(x) * size_t(sourceBytes);
        uint8_t a = 255, r, g, b;
        if (bitCount == 8) {
          // Palette entries are stored blue, green, red, then one unused byte.
          b = palette[p[0] * 4], g = palette[p[0] * 4 + 1], r = palette[p[0] * 4 + 2];
        } else if (bitCount == 16) {
          // 16-bit pixels are read as 5-5-5, and the top bit is ignored.
          const uint32_t v = GetU16(p);
          r = uint8_t(Widen(v >> 10 & 31, 5)), g = uint8_t(Widen(v >> 5 & 31, 5)),
          b = uint8_t(Widen(v & 31, 5));
        } else {
          b = p[0], g = p[1], r = p[2];
          if (bitCount == 32) a = p[3];
        }
        const uint32_t color = PackColor(a, r, g, b);
        // The packed colour's low surfaceBytes bytes are written in little-endian order.
        const uint8_t bytes[4] = {uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16),
                                  uint8_t(color >> 24)};
        std::memcpy(out, bytes, size_t(surfaceBytes));
      }
    }
  }
  // The unlock comes before the throw, so a short file does not leave the surface locked.
  Unlock();
  if (!complete) throw EDDDDError(dddd_texts::kBmpReadError);
}

bool TDDDDGenSurface::ColorFill(const TClipRect& Rect, uint32_t Color) {
  // Refused while locked or without pixels. A rectangle clipped to nothing, or an unsupported
  // depth, still counts as success.
  if (!desc_.Surface || locked_) return false;
  TClipRect rect = Rect;
  if (!ClipRectToImage(rect, desc_.Width, desc_.Height)) return true;
  const int32_t bytes = desc_.BitCount / 8;
  if (bytes < 2 || bytes > 4) return true;
  // The colour's bytes as the surface stores one pixel (little-endian).
  uint8_t pixel[4] = {uint8_t(Color), uint8_t(Color >> 8), uint8_t(Color >> 16), uint8_t(Color >> 24)};
  for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
    uint8_t* out = desc_.Surface + size_t(y) * size_t(desc_.Pitch) + size_t(rect.Left) * size_t(bytes);
    for (int32_t x = rect.Left; x < rect.Right; ++x, out += bytes) std::memcpy(out, pixel, size_t(bytes));
  }
  return true;
}

// Hands out a copy of the descriptor that points at the same pixels and marks the surface locked,
// which ColorFill refuses.
bool TDDDDGenSurface::Lock(TSurfaceDesc& Desc) {
  if (!desc_.Surface) return false;
  Desc = desc_;
  locked_ = true;
  return true;
}

TDDDD7::TDDDD7(platform::TDisplay* display) : display_(display) {}
TDDDD7::~TDDDD7() {
  DriverList.clear();
  // Puts back the screen-saver setting captured by TryInitialize.
  if (screenSaverTaken_) display_->AllowScreenSaver(screenSaverWasAllowed_);
  if (OnDestroy) OnDestroy();
  // The owner heard of the end through OnDestroy; what OnCleanUp would
  // clean may already be gone with it, so the surfaces go without it.
  OnCleanUp = nullptr;
  Release();
}

void TDDDD7::EnumDrivers() {
  // The drivers are listed once per object, on the first call that has a display.
  if (driversListed_ || !display_) return;
  driversListed_ = true;
  for (const platform::TDisplayDriver& driver : display_->Drivers()) {
    DriverList.push_back(driver.description + " (" + driver.name + ")");
    Log("Enumerated DDraw Driver ... " + DriverList.back(), true);
  }
}

void TDDDD7::LogDriverChoice(const std::string& DriverName) const {
  if (DriverName.empty()) {
    Log(dddd_texts::kDefaultDriver, true);
  } else if (std::find(DriverList.begin(), DriverList.end(), DriverName) != DriverList.end()) {
    Log(Printf(dddd_texts::kNamedDriver, DriverName.c_str()), true);
  } else {
    Log(dddd_texts::kNamedDriverMissing, true);
  }
}

void TDDDD7::FormPaint(bool Active) {
  // Nothing happens while inactive, before the first mode or while a mode change runs. Lost
  // surfaces are restored and the overlay told before OnRestore.
  if (!Active || !initialized_ || releasing_ || !display_) return;
  if (display_->SurfacesLost()) {
    display_->RestoreSurfaces();
    if (Overlay) Overlay->OverlayLost();
  }
  if (OnRestore) OnRestore();
}

void TDDDD7::EnterMenuLoop() {
  if (OnEnterMenuLoop) OnEnterMenuLoop();
}

void TDDDD7::ExitMenuLoop() {
  if (OnExitMenuLoop) OnExitMenuLoop();
}

bool TDDDD7::TryInitialize() {
  initialized_ = false;
  // The screen-saver state is captured once, so a later call cannot record the disabled state as
  // the original.
  if (display_ && DisableScreenSaver && !screenSaverTaken_) {
    screenSaverWasAllowed_ = display_->ScreenSaverAllowed();
    screenSaverTaken_ = true;
    display_->AllowScreenSaver(false);
  }
  EnumDrivers();
  // The first mode always asks for 32 bits.
  if (!SetDisplayMode(FullScreen, GameWidth, GameHeight, 32, 0, "")) return false;
  // EnumDisplayModes stops at Limit + 1 entries, so the table is trimmed back to MaxDisplayModes.
  EnumDisplayModes(MaxDisplayModes + 1, DisplayModeTable);
  if (DisplayModeTable.size() > size_t(MaxDisplayModes)) DisplayModeTable.resize(MaxDisplayModes);
  initialized_ = true;
  if (OnInit) {
    // OnInit receives true in a window.
    bool needChange = !FullScreen;
    OnInit(needChange);
  }
  return true;
}

void ResetDDDDProcessState() {
  DDDDHaltHook = nullptr;
  debugLines = 0;
}

void TDDDD7::Log(std::string_view Text, bool Detail) const {
  // Nothing is logged without ddoDebugMessage, and detail lines also need ddoDetailedLog.
  if (!(DebugOption & ddoDebugMessage) || (Detail && !(DebugOption & ddoDetailedLog))) return;
  ++debugLines;
  // The first line of a run starts the file afresh.
  const std::string line = Printf("debug#%.5d ... ", debugLines) + std::string(Text) + "\r\n";
  if (debugLines == 1)
    platform::WriteGameFile("dddd.debug", line);
  else
    platform::AppendGameFile("dddd.debug", line);
}

uint32_t TDDDD7::CheckResult(uint32_t Result, std::string_view Text, std::string_view Detail) const {
  // 0 means success and passes without a log line.
  if (Result == 0) return 0;
  std::string line = std::string(Text) + Printf("(Error Code(%x))", Result);
  if (!Detail.empty()) line += " " + std::string(Detail);
  Log(line, false);
  // With ddoHaltOnError, any non-zero result runs the hook or exits with status 1; otherwise it is
  // returned.
  if (DebugOption & ddoHaltOnError) {
    if (DDDDHaltHook)
      DDDDHaltHook();
    else
      std::exit(1);
  }
  return Result;
}

// Releases the surfaces, in the order the component built them backwards;
// nothing before the first mode was set.
void TDDDD7::Release() {
  // BackSurface exists only after a successful SetDisplayMode, so it marks whether there is
  // anything to release.
  if (!BackSurface) return;
  Log(dddd_texts::kReleaseAll, true);
  Log(dddd_texts::kReleasedOffscreen, true);
  // OnCleanUp runs while the surfaces still exist, so the owner can drop what refers to them.
  if (OnCleanUp) OnCleanUp();
  BackSurface.reset();
  BackBuffer.clear();
  // An empty shown_ makes the next FlipRows widen the whole surface.
  shown_.clear();
  Log(dddd_texts::kReleasedBackBuffer, true);
  Log(dddd_texts::kReleasedPrimary, true);
  Log(dddd_texts::kReleasedDirectDraw, true);
  Log(dddd_texts::kReleaseEnd, true);
}

bool TDDDD7::SetDisplayMode(bool FullScreenMode, int32_t Width, int32_t Height, int32_t Depth,
                            int32_t RefreshRate, const std::string& DriverName) {
  (void)RefreshRate;
  Log(Printf(dddd_texts::kStartMode, Width, Height, Depth), true);
  // releasing_ stays true on every failed return, which keeps FormPaint idle until a mode is set.
  releasing_ = true;
  Release();
  if (!display_ || Width <= 0 || Height <= 0 || Width > MaxSurfaceSide || Height > MaxSurfaceSide)
    return false;
  // Any depth other than 24, 16 or 15 becomes 32.
  if (Depth != 24 && Depth != 16 && Depth != 15) Depth = 32;
  if (FullScreenMode)
    LogDriverChoice(DriverName);
  else
    Log(dddd_texts::kWindowMode, true);
  Log(dddd_texts::kCreated, true);
  // A new mode takes the picture over the frame off the display.
  if (Overlay) Overlay->OverlayLost();
  if (!display_->SetMode(FullScreenMode, Width, Height)) {
    // The display library's own code and text say why; a display that
    // gives none still fails the step.
    const platform::TDisplayError error = display_->LastError();
    CheckResult(error.code != 0 ? uint32_t(error.code) : 1u,
                Printf(dddd_texts::kModeFailed, Width, Height, Depth), error.text);
    return false;
  }
  Log(dddd_texts::kBackBufferSystemMemory, true);
  FullScreen = FullScreenMode;
  BitDepth = Depth;
  GameWidth = Width;
  GameHeight = Height;
  // The pitch is rounded up to 4 bytes. For example, width 801 at 24 bits needs 2403 bytes, so the
  // pitch is 2404, and each row holds pitch / 4 words of BackBuffer.
  const int32_t pitch = (Width * BytesPerPixel(Depth) + 3) / 4 * 4;
  // Black in every format: 0xFF000000 at 32 bits, all bytes 0 otherwise.
  try {
    BackBuffer.assign(size_t(pitch / 4) * size_t(Height), Depth == 32 ? 0xFF000000u : 0u);
  } catch (const std::bad_alloc&) {
    // Out of memory, as the display library would report it.
    BackBuffer = {};
    CheckResult(0x8007000Eu, dddd_texts::kBackBufferFailed);
    return false;
  }
  BackSurface = std::make_unique<TDDDDGenSurface>(reinterpret_cast<uint8_t*>(BackBuffer.data()), Width,
                                                  Height, pitch, Depth);
  BackSurface->Owner = this;
  releasing_ = false;
  // The first mode, set by TryInitialize before initialized_, does not fire OnChangeDisplayMode.
  if (initialized_ && OnChangeDisplayMode) OnChangeDisplayMode();
  return true;
}

bool TDDDD7::TestDisplayMode(int32_t Width, int32_t Height, int32_t Depth, int32_t RefreshRate) const {
  for (const platform::TDisplayMode& mode : DisplayModeTable) {
    // A zero argument matches any value of that field.
    if ((Width == 0 || mode.width == Width) && (Height == 0 || mode.height == Height) &&
        (Depth == 0 || mode.bitsPerPixel == Depth) && (RefreshRate == 0 || mode.refreshRate == RefreshRate))
      return true;
  }
  return false;
}

// Each display mode is listed at 32, 24, 16 and 15 bits in turn, up to Limit + 1 entries. For
// example, Limit 5 gives all four depths of the first mode and two of the second.
int32_t TDDDD7::EnumDisplayModes(int32_t Limit, std::vector<platform::TDisplayMode>& Table) const {
  Table.clear();
  if (!display_ || Limit < 0) return 0;
  for (const platform::TDisplayMode& mode : display_->DisplayModes()) {
    for (int32_t depth : SurfaceDepths) {
      Table.push_back({mode.width, mode.height, depth, mode.refreshRate});
      if (int64_t(Table.size()) >= int64_t{Limit} + 1) return int32_t(Table.size());
    }
  }
  return int32_t(Table.size());
}

void TDDDD7::WidenRows(int32_t Top, int32_t Bottom) {
  const TSurfaceDesc& desc = BackSurface->SurfaceDesc();
  // shown_ holds one 32-bit word per pixel with no row padding; resizing keeps rows already
  // widened.
  shown_.resize(size_t(GameWidth) * size_t(GameHeight));
  for (int32_t y = Top; y < Bottom; ++y) {
    const uint8_t* row = desc.Surface + size_t(y) * size_t(desc.Pitch);
    uint32_t* out = shown_.data() + size_t(y) * size_t(GameWidth);
    for (int32_t x = 0; x < GameWidth; ++x) {
      uint32_t r, g, b;
      // Only depths 24, 16 and 15 reach here; 32-bit frames are presented straight from
      // BackBuffer.
      if (BitDepth == 24) {
        b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
      } else {
        uint16_t v;
        std::memcpy(&v, row + size_t(x) * 2, 2);
        if (BitDepth == 16)
          r = Widen(v >> 11 & 31, 5), g = Widen(v >> 5 & 63, 6), b = Widen(v & 31, 5);
        else
          r = Widen(v >> 10 & 31, 5), g = Widen(v >> 5 & 31, 5), b = Widen(v & 31, 5);
      }
      out[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
}

void TDDDD7::ReleaseOverlay(const TDDDDOverlay* Leaving) {
  // Only the overlay that is current can release itself. The release hides it and flags a change
  // for the next UpdateOverlay.
  if (!Leaving || Overlay != Leaving) return;
  Overlay = nullptr;
  if (display_) display_->HideOverlay();
  overlayReleased_ = true;
}

bool TDDDD7::UpdateOverlay() {
  // The release flag is read and cleared, so a release shows up in exactly one call, even with no
  // overlay left.
  bool changed = overlayReleased_;
  overlayReleased_ = false;
  if (Overlay && Overlay->UpdateOverlay(*display_)) changed = true;
  return changed;
}

bool TDDDD7::LockShownRows(int32_t Top, int32_t Bottom, TSurfaceDesc& Desc) {
  // Top is inclusive and Bottom exclusive, and both must lie within the game height.
  if (!display_ || !BackSurface || Top < 0 || Bottom > GameHeight || Top >= Bottom) return false;
  uint8_t* pixels = nullptr;
  int pitch = 0;
  if (!display_->LockRows(GameWidth, GameHeight, BitDepth, Top, Bottom, pixels, pitch)) return false;
  Desc = BackSurface->SurfaceDesc();
  Desc.Surface = pixels;
  Desc.Pitch = pitch;
  // The back surface's format with the display's pixels and pitch; Surface points at row Top.
  Desc.Height = Bottom - Top;
  return true;
}

void TDDDD7::UnlockShownRows() {
  if (display_) display_->UnlockRows();
}

bool TDDDD7::HoldsShownFrame() const {
  return display_ && BackSurface && display_->HoldsFrame(GameWidth, GameHeight, BitDepth);
}

bool TDDDD7::ShowRows(int32_t Top, int32_t Bottom) {
  if (!display_ || !BackSurface) return false;
  UpdateOverlay();
  // Rows are clamped to 0 and GameHeight before being shown.
  return display_->ShowRows(std::max(Top, 0), std::min(Bottom, GameHeight));
}

bool TDDDD7::CopyBackRowsToShown(int32_t Top, int32_t Bottom) {
  TSurfaceDesc shown;
  if (!LockShownRows(Top, Bottom, shown)) return false;
  const TSurfaceDesc& back = BackSurface->SurfaceDesc();
  // Only the pixel bytes of a row are copied; the padding of either side is not.
  const size_t bytes = size_t(GameWidth) * size_t(BytesPerPixel(BitDepth));
  for (int32_t y = Top; y < Bottom; ++y)
    std::memcpy(shown.Surface + size_t(y - Top) * size_t(shown.Pitch),
                back.Surface + size_t(y) * size_t(back.Pitch), bytes);
  UnlockShownRows();
  return true;
}

bool TDDDD7::Flip(bool Force) {
  (void)Force;
  if (!initialized_ || !BackSurface) return false;
  // Into the display's own picture when it keeps one.
  if (CopyBackRowsToShown(0, GameHeight)) return ShowRows(0, GameHeight);
  UpdateOverlay();
  // At 32 bits the pitch is exactly GameWidth * 4, so BackBuffer can be presented unchanged.
  if (BitDepth == 32) return display_->Present(BackBuffer.data(), GameWidth, GameHeight, GameWidth * 4);
  // Other depths are widened to 32 bits for the display, so the picture
  // shows the colours the surface can hold.
  WidenRows(0, GameHeight);
  return display_->Present(shown_.data(), GameWidth, GameHeight, GameWidth * 4);
}

bool TDDDD7::FlipRows(int32_t Top, int32_t Bottom) {
  if (!initialized_ || !BackSurface) return false;
  // A picture over the frame that changed is shown even when no row did.
  const bool overlayChanged = UpdateOverlay();
  Top = std::max(Top, 0);
  Bottom = std::min(Bottom, GameHeight);
  if (Top >= Bottom) {
    if (!overlayChanged) return true;
    // An empty band with a changed overlay shows rows 0 to 0, so the overlay is redrawn.
    Top = Bottom = 0;
  }
  // Into the display's own picture when it keeps one: the rows alone while
  // it holds the last frame, else the whole back surface.
  if (display_->HoldsFrame(GameWidth, GameHeight, BitDepth)) {
    if (Top < Bottom) CopyBackRowsToShown(Top, Bottom);
    return display_->ShowRows(Top, Bottom);
  }
  // A display that does not hold the last frame takes the whole back surface at once.
  if (CopyBackRowsToShown(0, GameHeight)) return display_->ShowRows(0, GameHeight);
  if (BitDepth == 32)
    return display_->PresentRows(BackBuffer.data(), GameWidth, GameHeight, GameWidth * 4, Top, Bottom);
  // The first flip after a mode change widens the whole surface, so that a
  // display that takes the whole frame never shows rows not widened yet.
  if (shown_.empty()) {
    WidenRows(0, GameHeight);
  } else {
    // Later flips widen only the requested band; rows outside it keep their last widened values.
    WidenRows(Top, Bottom);
  }
  return display_->PresentRows(shown_.data(), GameWidth, GameHeight, GameWidth * 4, Top, Bottom);
}

}  // namespace kiv
