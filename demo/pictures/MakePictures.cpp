// Draws the demo's pictures (backgrounds, logo, button plates, character
// sprites, message window, name plate and the system screens' pictures) and
// writes them as PNG files into the folder given on the command line; the
// title's button is an animation file (".b") holding its three looks as
// mouse motions. It is run by the build, so that no picture is kept in the
// repository.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/uMisc_Stream.h"
#include "graphics/files/ARGB8888Files.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/fonts/BitmapFontLib.h"
#include "graphics/image/ARGB8888Bitmap.h"
#include "graphics/image/ARGB8888Lib.h"
#include "kivanim/AnimationFileWriter.h"
#include "platform/codepage.h"

namespace {

using kiv::TBitmap;

struct TColour {
  double A, R, G, B;  // 0..255
};

TColour Rgb(uint32_t argb) {
  return {double(argb >> 24), double((argb >> 16) & 0xFF), double((argb >> 8) & 0xFF), double(argb & 0xFF)};
}

TColour Mix(TColour a, TColour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.A + (b.A - a.A) * t, a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

uint32_t Pack(TColour c) {
  auto b = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
  return b(c.A) << 24 | b(c.R) << 16 | b(c.G) << 8 | b(c.B);
}

TColour Get(const TBitmap& bmp, int x, int y) { return Rgb(bmp.Pixels(y)[x]); }

// Paints colour C over pixel (x, y) with coverage Cover (0..1), alpha
// composited ("over") so that layered shapes keep soft edges.
void Blend(TBitmap& bmp, int x, int y, TColour c, double cover) {
  if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height() || cover <= 0) return;
  const TColour d = Get(bmp, x, y);
  const double sa = c.A / 255.0 * std::min(cover, 1.0);
  const double da = d.A / 255.0;
  const double oa = sa + da * (1 - sa);
  if (oa <= 0) {
    bmp.Pixels(y)[x] = 0;
    return;
  }
  auto ch = [&](double s, double dd) { return (s * sa + dd * da * (1 - sa)) / oa; };
  bmp.Pixels(y)[x] = Pack({oa * 255, ch(c.R, d.R), ch(c.G, d.G), ch(c.B, d.B)});
}

// A shape given by its signed distance (negative inside), drawn with a
// one-pixel soft edge over the bounding box.
template <typename F>
void Shape(TBitmap& bmp, int x0, int y0, int x1, int y1, TColour c, F distance) {
  for (int y = std::max(0, y0); y < std::min(bmp.Height(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(bmp.Width(), x1); ++x)
      Blend(bmp, x, y, c, 0.5 - distance(x + 0.5, y + 0.5));
}

double RoundRectDistance(double px, double py, double x, double y, double w, double h, double r) {
  const double cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
  return std::hypot(px - cx, py - cy) - r;
}

void RoundRect(TBitmap& bmp, double x, double y, double w, double h, double r, TColour c) {
  Shape(bmp, int(x) - 1, int(y) - 1, int(x + w) + 2, int(y + h) + 2, c,
        [=](double px, double py) { return RoundRectDistance(px, py, x, y, w, h, r); });
}

// A rounded frame of width T along the rectangle's inside edge.
void RoundFrame(TBitmap& bmp, double x, double y, double w, double h, double r, double t, TColour c) {
  Shape(bmp, int(x) - 1, int(y) - 1, int(x + w) + 2, int(y + h) + 2, c, [=](double px, double py) {
    const double d = RoundRectDistance(px, py, x, y, w, h, r);
    return std::max(d, -d - t);
  });
}

void Ellipse(TBitmap& bmp, double cx, double cy, double rx, double ry, TColour c) {
  Shape(bmp, int(cx - rx) - 1, int(cy - ry) - 1, int(cx + rx) + 2, int(cy + ry) + 2, c,
        [=](double px, double py) {
          const double dx = (px - cx) / rx, dy = (py - cy) / ry;
          return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
        });
}

// A filled polygon-free trapezoid: top edge (tx0..tx1) at y0, bottom edge
// (bx0..bx1) at y1.
void Trapezoid(TBitmap& bmp, double y0, double tx0, double tx1, double y1, double bx0, double bx1, TColour c) {
  Shape(bmp, int(std::min(tx0, bx0)) - 1, int(y0) - 1, int(std::max(tx1, bx1)) + 2, int(y1) + 2, c,
        [=](double px, double py) {
          const double t = std::clamp((py - y0) / (y1 - y0), 0.0, 1.0);
          const double l = tx0 + (bx0 - tx0) * t, r = tx1 + (bx1 - tx1) * t;
          return std::max({l - px, px - r, y0 - py, py - y1});
        });
}

void Fill(TBitmap& bmp, int x, int y, int w, int h, TColour c) {
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx) Blend(bmp, xx, yy, c, 1);
}

void VerticalGradient(TBitmap& bmp, int y0, int y1, TColour top, TColour bottom) {
  for (int y = std::max(0, y0); y < std::min(bmp.Height(), y1); ++y) {
    const TColour c = Mix(top, bottom, double(y - y0) / std::max(1, y1 - y0 - 1));
    for (int x = 0; x < bmp.Width(); ++x) Blend(bmp, x, y, c, 1);
  }
}

// Text (UTF-8 here) drawn with the engine's own font slot 0 at Size,
// centred on (cx, cy), over a soft dark shadow.
void Caption(TBitmap& bmp, const char* utf8, int size, uint32_t colour, int cx, int cy) {
  const std::string text = kiv::platform::Utf8ToSjis(utf8);
  int width = 0;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = uint8_t(text[i]);
    const size_t n = ((lead >= 0x81 && lead <= 0x9F) || lead >= 0xE0) && i + 1 < text.size() ? 2 : 1;
    kiv::TCharExtent extent;
    kiv::TARGB8888::CharExtent(std::string_view(text).substr(i, n), size, size, 0, false, extent);
    width += extent.X;
    i += n;
  }
  kiv::TARGB8888 image;
  image.SetAttached(&bmp);
  const int x = cx - width / 2, y = cy - size / 2;
  image.DrawText(x + 2, y + 2, text, size, size, 0x80000000u, 0, false);
  image.DrawText(x, y, text, size, size, colour, 0, false);
  image.SetAttached(nullptr);
}

bool Save(const TBitmap& bmp, const std::filesystem::path& folder, const char* name) {
  auto stream = kiv::TFileStream::Open(folder / name, kiv::TFileMode::Create);
  if (!stream) {
    std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
    return false;
  }
  kiv::image_files::EncodePng(bmp, *stream);
  return stream->Flush();
}

std::vector<uint8_t> PngBytes(const TBitmap& bmp) {
  kiv::TMemoryStream stream;
  kiv::image_files::EncodePng(bmp, stream);
  return stream.Bytes();
}

bool SaveBytes(const std::vector<uint8_t>& bytes, const std::filesystem::path& folder, const char* name) {
  auto stream = kiv::TFileStream::Open(folder / name, kiv::TFileMode::Create);
  if (!stream || stream->Write(bytes.data(), bytes.size()) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
    return false;
  }
  return stream->Flush();
}

// The title: a night sky fading to violet, stars, and a hill line.
TBitmap Title() {
  TBitmap bmp(800, 600);
  VerticalGradient(bmp, 0, 600, Rgb(0xFF0B1030), Rgb(0xFF5A2A6E));
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
  for (int i = 0; i < 90; ++i) {
    const double x = next() % 800, y = next() % 380, r = 0.8 + (next() % 100) / 60.0;
    Ellipse(bmp, x, y, r, r, Rgb(0xFFFFF4D0));
  }
  Ellipse(bmp, 640, 110, 46, 46, Rgb(0xFFFFF0C0));
  Ellipse(bmp, 622, 98, 42, 42, Rgb(0xFF101538));  // the crescent's shadow
  for (int x = 0; x < 800; ++x) {
    const int top = 470 + int(30 * std::sin(x / 110.0) + 14 * std::sin(x / 37.0));
    for (int y = top; y < 600; ++y) Blend(bmp, x, y, Rgb(0xFF1A1030), 1);
  }
  return bmp;
}

// The logo: a glowing plate with the letters "kiv" built of strokes.
TBitmap Logo() {
  TBitmap bmp(420, 150);
  RoundRect(bmp, 4, 4, 412, 142, 28, Rgb(0x90FFFFFF));
  RoundRect(bmp, 10, 10, 400, 130, 24, Rgb(0xE0301850));
  RoundFrame(bmp, 10, 10, 400, 130, 24, 4, Rgb(0xFFF0C060));
  const TColour ink = Rgb(0xFFFFE8A0);
  auto bar = [&](double x, double y, double w, double h) { RoundRect(bmp, x, y, w, h, 7, ink); };
  // k
  bar(110, 30, 18, 90);
  Trapezoid(bmp, 50, 170, 194, 86, 124, 148, ink);
  Trapezoid(bmp, 72, 130, 154, 120, 170, 194, ink);
  // i
  Ellipse(bmp, 219, 40, 11, 11, ink);
  bar(210, 60, 18, 60);
  // v
  Trapezoid(bmp, 58, 248, 268, 120, 284, 300, ink);
  Trapezoid(bmp, 58, 316, 336, 120, 284, 300, ink);
  return bmp;
}

// The logo's subtitle plate (420 x 40).
TBitmap Subtitle() {
  TBitmap bmp(420, 40);
  Caption(bmp, "星降る夜の物語", 26, 0xFFFFF0D0u, 210, 20);
  return bmp;
}

// A room: a warm wall, a window on the evening sky, a floor and a desk; at
// night the sky is dark with stars and the room dimmed under a blue veil.
TBitmap Room(bool night = false) {
  TBitmap bmp(800, 600);
  VerticalGradient(bmp, 0, 430, Rgb(0xFFE8D8B8), Rgb(0xFFC8AE88));
  VerticalGradient(bmp, 430, 600, Rgb(0xFF8A5A34), Rgb(0xFF5A3A20));
  Fill(bmp, 0, 426, 800, 8, Rgb(0xFF6A4428));
  // the window
  Fill(bmp, 470, 70, 260, 220, Rgb(0xFF7A5A3A));
  for (int y = 82; y < 278; ++y) {
    const TColour c = Mix(Rgb(0xFF3A6AB8), Rgb(0xFFF8B070), double(y - 82) / 196);
    for (int x = 482; x < 718; ++x) Blend(bmp, x, y, c, 1);
  }
  Fill(bmp, 596, 82, 8, 196, Rgb(0xFF7A5A3A));
  Fill(bmp, 482, 176, 236, 8, Rgb(0xFF7A5A3A));
  // a shelf with books
  Fill(bmp, 60, 150, 240, 12, Rgb(0xFF6A4428));
  const uint32_t books[] = {0xFFB03030, 0xFF3060A0, 0xFF30A060, 0xFFC0A030, 0xFF704090, 0xFF308090};
  for (int i = 0; i < 6; ++i) Fill(bmp, 72 + i * 34, 96 + (i % 2) * 8, 26, 54 - (i % 2) * 8, Rgb(books[i]));
  // the desk
  Fill(bmp, 80, 380, 300, 20, Rgb(0xFF4A2E18));
  Fill(bmp, 96, 400, 18, 110, Rgb(0xFF4A2E18));
  Fill(bmp, 346, 400, 18, 110, Rgb(0xFF4A2E18));
  if (night) {
    for (int y = 82; y < 278; ++y) {
      const TColour c = Mix(Rgb(0xFF0A1030), Rgb(0xFF283070), double(y - 82) / 196);
      for (int x = 482; x < 718; ++x)
        if ((x < 596 || x >= 604) && (y < 176 || y >= 184)) Blend(bmp, x, y, c, 1);
    }
    const double stars[][2] = {{500, 100}, {540, 140}, {570, 96}, {630, 120}, {690, 104}, {660, 150}, {520, 220}};
    for (const auto& star : stars) Ellipse(bmp, star[0], star[1], 1.6, 1.6, Rgb(0xFFFFF4D0));
    Fill(bmp, 0, 0, 800, 600, Rgb(0x98081030));
  }
  return bmp;
}

// The hill at night: a deep sky full of stars, a milky band, a hill with a
// lone tree and the town's lights below.
TBitmap Hill() {
  TBitmap bmp(800, 600);
  VerticalGradient(bmp, 0, 600, Rgb(0xFF060A24), Rgb(0xFF30306A));
  for (int x = 0; x < 800; ++x)
    for (int y = 0; y < 400; ++y) {
      const double d = std::abs(y - (340 - x * 0.35)) / 60.0;
      if (d < 1) Blend(bmp, x, y, Rgb(0xFF8070B0), 0.25 * (1 - d));
    }
  uint32_t seed = 777;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
  for (int i = 0; i < 160; ++i) {
    const double x = next() % 800, y = next() % 420, r = 0.6 + (next() % 100) / 70.0;
    Ellipse(bmp, x, y, r, r, Rgb(0xFFFFF8E0));
  }
  for (int x = 0; x < 800; ++x) {
    const int town = 520 + int(6 * std::sin(x / 23.0));
    for (int y = town; y < 600; ++y) Blend(bmp, x, y, Rgb(0xFF141830), 1);
  }
  for (int i = 0; i < 40; ++i) Ellipse(bmp, next() % 800, 530 + next() % 60, 1.5, 1.5, Rgb(0xFFFFD080));
  for (int x = 0; x < 800; ++x) {
    const double t = (x - 260) / 420.0;
    const int top = 400 + int(180 * t * t);
    for (int y = std::min(top, 600); y < 600; ++y) Blend(bmp, x, y, Rgb(0xFF182A20), 1);
  }
  Fill(bmp, 214, 300, 14, 104, Rgb(0xFF101810));
  Ellipse(bmp, 221, 280, 56, 44, Rgb(0xFF12241A));
  return bmp;
}

// The ending: the night sky with a shooting star across it and the story's
// last words in its middle.
TBitmap Ending() {
  TBitmap bmp(800, 600);
  VerticalGradient(bmp, 0, 600, Rgb(0xFF02040F), Rgb(0xFF1A1A48));
  uint32_t seed = 4242;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
  for (int i = 0; i < 200; ++i) {
    const double x = next() % 800, y = next() % 600, r = 0.5 + (next() % 100) / 80.0;
    Ellipse(bmp, x, y, r, r, Rgb(0xFFFFF4D0));
  }
  for (int i = 0; i < 220; ++i) {
    const double t = i / 220.0;
    Ellipse(bmp, 640 - 360 * t, 70 + 150 * t, 3.5 * (1 - t) + 0.5, 3.5 * (1 - t) + 0.5,
            Mix(Rgb(0xFFFFFFFF), Rgb(0x00FFD080), t));
  }
  Caption(bmp, "― 星降る夜に ―", 34, 0xFFFFF0D0u, 400, 250);
  return bmp;
}

// The rule of the scene change (grey levels; the blue byte is the rule):
// the new scene opens as a starburst from the screen's centre outwards
// with soft rays.
TBitmap Rule() {
  TBitmap bmp(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const double dx = x - 400, dy = y - 300;
      const double d = std::hypot(dx, dy) / 500.0, a = std::atan2(dy, dx);
      const double v = std::clamp(d * 0.85 + 0.15 * (0.5 + 0.5 * std::sin(a * 8)), 0.0, 1.0);
      const uint32_t g = uint32_t(std::lround((1 - v) * 255));
      bmp.Pixels(y)[x] = 0xFF000000u | g << 16 | g << 8 | g;
    }
  return bmp;
}

// A transition as an animation: image 0 is a stand-in that the transition
// layer replaces by the captured screen; the old screen swells and fades
// out while a band of starlight sweeps over it, left to right, in a second.
std::vector<uint8_t> TransitionAnimation() {
  namespace aw = kiv::animation_writer;
  aw::TAnimationSpec spec;
  spec.DataName = "starsweep";
  spec.Width = 800;
  spec.Height = 600;
  spec.Length = 1000;
  aw::TLayerSpec old;
  old.Name = "old";
  kiv::TABMPKey from = aw::Key(0, 4), to = aw::Key(1000, 4);
  for (kiv::TABMPKey* key : {&from, &to}) {
    key->Blend = 1;
    key->Image1 = 0;
    key->X = 400;
    key->Y = 300;
    key->QuadAnchor = 4;
    key->GeometryMode = 3;
    key->ColorMode = 1;
  }
  to.Width = to.Height = 125;
  to.Opacity = 0;
  old.Keys = {from, to};
  aw::TLayerSpec band;
  band.Name = "band";
  kiv::TABMPKey start = aw::Key(0, 3), end = aw::Key(1000, 3);
  for (kiv::TABMPKey* key : {&start, &end}) {
    key->Blend = 1;
    key->Image1 = 1;
    key->Y = 0;
    key->Width = 240;
    key->Height = 600;
    key->GeometryMode = 1;
  }
  start.X = -240;
  end.X = 800;
  band.Keys = {start, end};
  spec.Motions.push_back({"*Default", {old, band}});
  TBitmap standIn(8, 8), light(240, 600);
  Fill(standIn, 0, 0, 8, 8, Rgb(0xFF000000));
  for (int x = 0; x < 240; ++x) {
    const double t = 1 - std::abs(x - 120) / 120.0;
    for (int y = 0; y < 600; ++y) Blend(light, x, y, Rgb(0xFFFFF0C0), 0.85 * t * t);
  }
  uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
  for (int i = 0; i < 40; ++i) Ellipse(light, 60 + next() % 120, next() % 600, 2, 2, Rgb(0xFFFFFFFF));
  spec.Images.push_back({10, "capture.png", "", 3, PngBytes(standIn)});
  spec.Images.push_back({10, "starlight.png", "", 3, PngBytes(light)});
  spec.Packing = aw::TPacking::Compressed;
  return aw::AnimationBytes(spec);
}

// A button plate of 240 x 48 in one of three looks.
TBitmap Button(int look) {
  static const uint32_t faces[3][2] = {
      {0xE0404880, 0xE0202850}, {0xF06070C0, 0xF0304080}, {0xF0202850, 0xF0404880}};
  TBitmap bmp(240, 48);
  for (int y = 0; y < 48; ++y) {
    const TColour c = Mix(Rgb(faces[look][0]), Rgb(faces[look][1]), y / 47.0);
    Shape(bmp, 0, y, 240, y + 1, c,
          [](double px, double py) { return RoundRectDistance(px, py, 1, 1, 238, 46, 14); });
  }
  RoundFrame(bmp, 1, 1, 238, 46, 14, 2, Rgb(look == 1 ? 0xFFFFE8A0 : 0xFFB0B8E0));
  return bmp;
}

// A layer that holds one look: two keys a second apart, the second looping
// back to the first, so that the look stays for as long as its motion is
// current. Source is the part of the picture drawn (all 0: the whole).
kiv::animation_writer::TLayerSpec HoldLayer(const char* name, uint8_t image, int16_t x, int16_t y,
                                            int16_t sourceWidth = 0, int16_t sourceHeight = 0) {
  namespace aw = kiv::animation_writer;
  aw::TLayerSpec out;
  out.Name = name;
  kiv::TABMPKey first = aw::Key(0, 2), last = aw::Key(1000, 2);
  for (kiv::TABMPKey* key : {&first, &last}) {
    key->Blend = 1;
    key->Image1 = image;
    key->X = x;
    key->Y = y;
    key->Source1[2] = sourceWidth;
    key->Source1[3] = sourceHeight;
  }
  last.Action = 1;
  out.Keys = {first, last};
  return out;
}

// The title's button as an animation: the plate's three looks embedded,
// one mouse motion for each (the widgets pick "*OffMouse", "*OnMouse",
// "*OnMouseDown" and "*OnClick" by name), and over the plate the message
// surface, which shows the caption typed into the button (its text area
// starts 8 pixels down).
std::vector<uint8_t> ButtonAnimation() {
  namespace aw = kiv::animation_writer;
  aw::TAnimationSpec spec;
  spec.DataName = "button";
  spec.Width = 240;
  spec.Height = 48;
  const struct {
    const char* Motion;
    uint8_t Look;
  } motions[] = {{"*OffMouse", 0}, {"*OnMouse", 1}, {"*OnMouseDown", 2}, {"*OnClick", 2}};
  for (const auto& m : motions)
    spec.Motions.push_back({m.Motion, {HoldLayer("plate", m.Look, 0, 0), HoldLayer("*messurface", 0, 0, 8)}});
  const char* names[] = {"button.png", "button_hover.png", "button_pressed.png"};
  for (int look = 0; look < 3; ++look) spec.Images.push_back({10, names[look], "", 3, PngBytes(Button(look))});
  spec.Packing = aw::TPacking::Compressed;
  return aw::AnimationBytes(spec);
}

// A text window as an animation: its picture, and over it the message
// surface at (TextX, TextY) showing the typed text, cut to the text area's
// size (TextWidth x TextHeight) so that nothing of the picture shows
// through the surface's place twice.
std::vector<uint8_t> TextWindowAnimation(const char* dataName, const char* imageName, const TBitmap& picture,
                                         int16_t textX, int16_t textY, int16_t textWidth, int16_t textHeight) {
  namespace aw = kiv::animation_writer;
  aw::TAnimationSpec spec;
  spec.DataName = dataName;
  spec.Width = picture.Width();
  spec.Height = picture.Height();
  spec.Motions.push_back(
      {"*Default", {HoldLayer("frame", 0, 0, 0), HoldLayer("*messurface", 0, textX, textY, textWidth, textHeight)}});
  spec.Images.push_back({10, imageName, "", 3, PngBytes(picture)});
  spec.Packing = aw::TPacking::Compressed;
  return aw::AnimationBytes(spec);
}

// The click-wait marker as an animation: nothing while the script does
// not wait for a click ("*Default"); while a fully shown page waits for one
// ("*OnClick") a small gold arrow drops in and fades up in 300 ms, then
// stays still, so that a page waiting for the player is a still screen.
std::vector<uint8_t> WaitIconAnimation() {
  namespace aw = kiv::animation_writer;
  aw::TAnimationSpec spec;
  spec.DataName = "waiticon";
  spec.Width = 20;
  spec.Height = 18;
  aw::TLayerSpec hidden;
  hidden.Name = "none";
  hidden.Keys = {aw::Key(0, 0)};
  spec.Motions.push_back({"*Default", {hidden}});
  aw::TLayerSpec arrow;
  arrow.Name = "arrow";
  kiv::TABMPKey drop = aw::Key(0, 2), rest = aw::Key(300, 2);
  for (kiv::TABMPKey* key : {&drop, &rest}) {
    key->Blend = 1;
    key->GeometryMode = 3;
    key->ColorMode = 1;
  }
  drop.Y = -8;
  drop.Opacity = 0;
  arrow.Keys = {drop, rest};
  spec.Motions.push_back({"*OnClick", {arrow}});
  TBitmap bmp(20, 18);
  Trapezoid(bmp, 1, 1, 19, 17, 9.5, 10.5, Rgb(0xFFFFD060));
  spec.Images.push_back({10, "arrow.png", "", 3, PngBytes(bmp)});
  spec.Packing = aw::TPacking::Compressed;
  return aw::AnimationBytes(spec);
}

// A character of 260 x 460: hair, face, eyes, mouth, body. Smile changes
// the eyes to arcs and opens the mouth.
TBitmap Character(uint32_t hair, uint32_t clothes, bool longHair, bool smile) {
  TBitmap bmp(260, 460);
  const TColour skin = Rgb(0xFFFBE0CC), h = Rgb(hair), dark = Rgb(0xFF302030);
  if (longHair) Trapezoid(bmp, 90, 62, 198, 300, 48, 212, h);
  // body and arms
  Trapezoid(bmp, 200, 96, 164, 460, 40, 220, Rgb(clothes));
  Trapezoid(bmp, 200, 112, 148, 240, 120, 140, Rgb(0xFFFFFFFF));
  Fill(bmp, 118, 180, 24, 26, skin);  // neck
  // head
  Ellipse(bmp, 130, 120, 66, 76, skin);
  Ellipse(bmp, 130, 78, 74, 48, h);  // fringe
  Ellipse(bmp, 72, 120, 16, 50, h);
  Ellipse(bmp, 188, 120, 16, 50, h);
  // eyes
  for (double ex : {104.0, 156.0}) {
    if (smile) {
      Shape(bmp, int(ex) - 14, 110, int(ex) + 14, 130, dark, [=](double px, double py) {
        return std::abs(std::hypot(px - ex, py - 130) - 10) - 2.0 + (py > 128 ? 3 : 0);
      });
    } else {
      Ellipse(bmp, ex, 124, 9, 13, dark);
      Ellipse(bmp, ex + 3, 119, 3, 4, Rgb(0xFFFFFFFF));
    }
  }
  Ellipse(bmp, 92, 150, 10, 5, Rgb(0x60FF8080));
  Ellipse(bmp, 168, 150, 10, 5, Rgb(0x60FF8080));
  if (smile)
    Shape(bmp, 112, 150, 148, 172, Rgb(0xFFC04050),
          [](double px, double py) { return std::max(std::hypot(px - 130, py - 154) - 13, 154 - py); });
  else
    RoundRect(bmp, 122, 160, 16, 4, 2, Rgb(0xFFA04050));
  return bmp;
}

// The message window: dark glass with a light frame (760 x 170).
TBitmap MessageWindow() {
  TBitmap bmp(760, 170);
  RoundRect(bmp, 0, 0, 760, 170, 18, Rgb(0xC0101830));
  RoundFrame(bmp, 0, 0, 760, 170, 18, 3, Rgb(0xFFB0C0F0));
  return bmp;
}

// The name plate above the message window (200 x 40).
TBitmap NamePlate() {
  TBitmap bmp(200, 40);
  RoundRect(bmp, 0, 0, 200, 40, 12, Rgb(0xE0503070));
  RoundFrame(bmp, 0, 0, 200, 40, 12, 2, Rgb(0xFFF0C060));
  return bmp;
}

// A full-screen panel of a system screen: a tinted veil with a header bar
// holding the screen's title.
TBitmap Panel(uint32_t veil, uint32_t header, const char* title) {
  TBitmap bmp(800, 600);
  Fill(bmp, 0, 0, 800, 600, Rgb(veil));
  Fill(bmp, 0, 0, 800, 56, Rgb(header));
  Fill(bmp, 0, 56, 800, 3, Rgb(0xFFF0C060));
  Caption(bmp, title, 30, 0xFFFFE8A0u, 400, 28);
  return bmp;
}

// A save slot's plate (600 x 112) with the thumbnail's frame (128 x 96)
// on its left.
TBitmap Slot() {
  TBitmap bmp(600, 112);
  RoundRect(bmp, 0, 0, 600, 112, 12, Rgb(0xD0283050));
  RoundFrame(bmp, 0, 0, 600, 112, 12, 2, Rgb(0xFF8090C0));
  Fill(bmp, 6, 6, 132, 100, Rgb(0xFF8090C0));
  return bmp;
}

// What an empty slot shows in the thumbnail's place (128 x 96).
TBitmap NoData() {
  TBitmap bmp(128, 96);
  Fill(bmp, 0, 0, 128, 96, Rgb(0xFF182030));
  Caption(bmp, "NO DATA", 16, 0xFF8090C0u, 64, 48);
  return bmp;
}

// The save and load screens' panel: the panel with, under the four slots,
// a bar that tells the player to pick a slot (Hint). The bar lies at
// kLineY, below a gold rule like the header's; the chosen slot's line
// (LineAnimation) covers it while a slot is chosen.
constexpr int kLineY = 568, kLineHeight = 32;

TBitmap SlotPanel(uint32_t veil, uint32_t header, const char* title, const char* hint) {
  TBitmap bmp = Panel(veil, header, title);
  Fill(bmp, 0, kLineY - 3, 800, 3, Rgb(0xFFF0C060));
  Fill(bmp, 0, kLineY, 800, kLineHeight, Rgb(header));
  Caption(bmp, hint, 18, 0xFFB0B8E0u, 400, kLineY + kLineHeight / 2);
  return bmp;
}

// The line shown under the slots while a slot is chosen (the screen's
// "select" button): an opaque bar of the header's colour that covers the
// panel's hint, and over it the message surface showing the button's text
// (the layout's "select" texts say what the next click does). Its text area
// in the layouts is 16, 6, 784, 30.
std::vector<uint8_t> LineAnimation(uint32_t header) {
  TBitmap bar(800, kLineHeight);
  Fill(bar, 0, 0, 800, kLineHeight, Rgb(header));
  return TextWindowAnimation("slotline", "line.png", bar, 16, 6, 768, 24);
}

// A chosen slot's look (612 x 124, laid 6 pixels up and left of the slot's
// plate): a gold frame on the plate's rim with a soft glow around it, and a
// small "選択中" tab in the plate's top right corner, away from the slot's
// text.
TBitmap SlotChosen() {
  TBitmap bmp(612, 124);
  const TColour glow = Rgb(0xFFFFD878);
  for (int i = 6; i >= 1; --i) {
    const double t = 1 - (i - 1) / 6.0;
    RoundFrame(bmp, 6 - i, 6 - i, 600 + 2 * i, 112 + 2 * i, 12 + i, 1,
               {glow.A * 0.5 * t * t, glow.R, glow.G, glow.B});
  }
  for (int i = 0; i < 8; ++i)
    RoundFrame(bmp, 9 + i, 9 + i, 594 - 2 * i, 106 - 2 * i, std::max(12 - 3 - i, 2), 1,
               {glow.A * 0.35 * (1 - i / 8.0), glow.R, glow.G, glow.B});
  RoundFrame(bmp, 6, 6, 600, 112, 12, 3, Rgb(0xFFFFE8A0));
  RoundRect(bmp, 6 + 512, 6 + 8, 76, 26, 8, Rgb(0xF0503070));
  RoundFrame(bmp, 6 + 512, 6 + 8, 76, 26, 8, 2, Rgb(0xFFF0C060));
  Caption(bmp, "選択中", 16, 0xFFFFE8A0u, 6 + 550, 6 + 21);
  return bmp;
}

// A save slot's button as an animation (600 x 112, over the slot's plate):
// "*OffMouse" shows only the message surface with the slot's text (its
// text area in the layouts is 156, 16, 584, 100); "*OnCheck", which the
// button plays while its slot is the chosen one, lays the chosen look
// under the text. The button falls back to "*OnCheck" for every other
// checked motion and to "*OffMouse" when the choice is dropped.
std::vector<uint8_t> SlotButtonAnimation() {
  namespace aw = kiv::animation_writer;
  aw::TAnimationSpec spec;
  spec.DataName = "slotbutton";
  spec.Width = 600;
  spec.Height = 112;
  const aw::TLayerSpec text = HoldLayer("*messurface", 0, 156, 16, 428, 84);
  spec.Motions.push_back({"*OffMouse", {text}});
  spec.Motions.push_back({"*OnCheck", {HoldLayer("chosen", 0, -6, -6), text}});
  spec.Images.push_back({10, "slot_chosen.png", "", 3, PngBytes(SlotChosen())});
  spec.Packing = aw::TPacking::Compressed;
  return aw::AnimationBytes(spec);
}

// A button of a system screen with its caption drawn in (180 x 44).
TBitmap SystemButton(const char* caption) {
  TBitmap out(180, 44);
  RoundRect(out, 1, 1, 178, 42, 12, Rgb(0xE0303A68));
  RoundFrame(out, 1, 1, 178, 42, 12, 2, Rgb(0xFFB0B8E0));
  Caption(out, caption, 22, 0xFFFFFFFFu, 90, 22);
  return out;
}

// The log's voice icon (24 x 24): a speaker.
TBitmap VoiceIcon() {
  TBitmap bmp(24, 24);
  const TColour c = Rgb(0xFF80E0FF);
  Fill(bmp, 3, 8, 6, 8, c);
  Trapezoid(bmp, 3, 9, 14, 21, 9, 14, c);
  Shape(bmp, 14, 4, 24, 20, c, [](double px, double py) { return std::abs(std::hypot(px - 12, py - 12) - 8) - 1.2; });
  return bmp;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const std::filesystem::path folder = root / "image", menu = root / "System" / "Menu",
                              log = root / "System" / "Log", files = root / "System" / "FileSelect";
  for (const auto& f : {folder, menu, log, files}) {
    std::error_code error;
    std::filesystem::create_directories(f, error);
  }
  kiv::InitFontSlots();
  bool ok = true;
  ok &= Save(Title(), folder, "title.png");
  ok &= Save(Logo(), folder, "logo.png");
  ok &= Save(Subtitle(), folder, "subtitle.png");
  ok &= Save(Room(), folder, "room.png");
  ok &= Save(Button(0), folder, "button.png");
  ok &= Save(Button(1), folder, "button_hover.png");
  ok &= Save(Button(2), folder, "button_pressed.png");
  ok &= SaveBytes(ButtonAnimation(), folder, "button.b");
  ok &= Save(Character(0xFF603018, 0xFF304890, true, false), folder, "aoi_normal.png");
  ok &= Save(Character(0xFF603018, 0xFF304890, true, true), folder, "aoi_smile.png");
  ok &= Save(Character(0xFF202428, 0xFF2E6A40, false, false), folder, "ren_normal.png");
  ok &= Save(Character(0xFF202428, 0xFF2E6A40, false, true), folder, "ren_smile.png");
  ok &= Save(MessageWindow(), folder, "window.png");
  ok &= Save(NamePlate(), folder, "nameplate.png");
  ok &= SaveBytes(TextWindowAnimation("window", "window.png", MessageWindow(), 36, 26, 688, 134), folder, "window.b");
  ok &= SaveBytes(TextWindowAnimation("nameplate", "nameplate.png", NamePlate(), 0, 6, 200, 34), folder,
                  "nameplate.b");
  ok &= SaveBytes(WaitIconAnimation(), folder, "waiticon.b");
  ok &= Save(Room(true), folder, "room_night.png");
  ok &= Save(Hill(), folder, "hill.png");
  ok &= Save(Ending(), folder, "ending.png");
  ok &= Save(Rule(), folder, "rule.png");
  ok &= SaveBytes(TransitionAnimation(), folder, "starsweep.b");
  ok &= Save(Panel(0x00000000, 0xE0283868, "メニュー"), menu, "panel.png");
  const struct {
    const char* Name;
    const char* Caption;
  } menuButtons[] = {{"save.png", "セーブ"},     {"load.png", "ロード"},         {"log.png", "ログ"},
                     {"config.png", "設定"},     {"title.png", "タイトルへ"},   {"back.png", "戻る"},
                     {"qsave.png", "Qセーブ"},   {"qload.png", "Qロード"}};
  for (const auto& b : menuButtons) ok &= Save(SystemButton(b.Caption), menu, b.Name);
  ok &= Save(Panel(0xD0081020, 0xFF3A2850, "メッセージログ"), log, "panel.png");
  ok &= Save(VoiceIcon(), log, "voice.png");
  ok &= Save(SlotPanel(0xF0182038, 0xFF284868, "セーブ",
                       "セーブするスロットをクリックで選び、もう一度クリックでセーブ"),
             files, "save_panel.png");
  ok &= Save(SlotPanel(0xF0201830, 0xFF4A2850, "ロード",
                       "ロードするスロットをクリックで選び、もう一度クリックでロード"),
             files, "load_panel.png");
  ok &= SaveBytes(LineAnimation(0xFF284868), files, "save_line.b");
  ok &= SaveBytes(LineAnimation(0xFF4A2850), files, "load_line.b");
  ok &= Save(Slot(), files, "slot.png");
  ok &= SaveBytes(SlotButtonAnimation(), files, "slotbutton.b");
  ok &= Save(NoData(), files, "nodata.png");
  ok &= Save(SystemButton("戻る"), files, "back.png");
  kiv::FreeFontSlots();
  return ok ? 0 : 1;
}
