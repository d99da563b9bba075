// Colour arithmetic on 32-bit 0xAARRGGBB words; each routine works on the
// four bytes independently.
#pragma once
#include <cstdint>

namespace kiv {

// Each channel (a x (255 - T) + b x T) div 255; T is taken in 0..255.
uint32_t LerpArgb(uint32_t A, uint32_t B, int32_t T);
// Each channel a x b div 255.
uint32_t MultiplyArgb(uint32_t A, uint32_t B);
// Each channel min(a + b, 255).
uint32_t AddArgbSaturated(uint32_t A, uint32_t B);
// 0x00RRGGBB to the palette-relative colour value 0x02BBGGRR of the window
// system (red and blue exchanged, top byte 2).
uint32_t RgbToPaletteColorRef(uint32_t Rgb);

}  // namespace kiv
