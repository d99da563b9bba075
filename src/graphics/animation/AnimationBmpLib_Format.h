// Helpers of the ".b" reader shared by its files: record tags and the
// upgrade steps that bring older key layouts to the current one.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <memory>

#include "graphics/animation/AnimationBmpLib_Data.h"

namespace kiv {

class TStream;

namespace abmp_format {

// Reads a zero-padded tag field of Size bytes and compares its text (up to
// the first zero byte) with each of Tags: the index of the match, or -1 with
// the stream put back where the field began.
int ReadTag(TStream& Stream, std::initializer_list<const char*> Tags, size_t Size = 16);

// The motion data record at the stream's position: null when its tag does
// not match (the stream put back) or it is cut short; data in its initial
// state when its body does not parse.
std::unique_ptr<TABMPData10> ReadMotionDataRecord(TStream& Stream);

// Old files stored right and bottom corners and counted blends from 0.
void RectangleUpgrade(TABMPData10& Data);
void BlendUpgrade(TABMPData10& Data);
// Centres kind-4 keys (and the kind-0 keys that follow them) on their
// image, using the image list for the images' sizes.
void AnchorUpgrade(TABMPData10& Data, const TABMPImage10& Images);
// Scale 0 x 0 of scaled kinds becomes 100 x 100.
void ScaleUpgrade(TABMPData10& Data);
// Layers named "*rep,<motion>,<layer>" become copies of that layer.
void ResolveReplacementLayers(TABMPData10& Data);

}  // namespace abmp_format
}  // namespace kiv
