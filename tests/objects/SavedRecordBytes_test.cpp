// The fixed records saved raw with a game keep the bytes earlier builds
// wrote: each record is filled with a distinct value in every field, written,
// and compared with the file in tests/objects/fixtures/records/ (written by
// an earlier build; KIV_REWRITE_GOLDEN=1 writes them anew after a deliberate
// change of a format). The same bytes read back into the same values, and a
// record cut short is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "KivBuildPaths.h"
#include "foundation/uMisc_Stream.h"
#include "objects/KivCameraLib.h"
#include "objects/KivGraphicLib_Record.h"
#include "objects/widgets/ImageLib_Record.h"
#include "objects/widgets/MessageLib_Record.h"
#include "objects/widgets/ScrollBarLib_Record.h"
#include "sound/uSoundLib.h"

namespace kiv {
namespace {

// Distinct values, none of them zero.
struct TDistinct {
  // Every call adds 0x00010203, starting from 0x01020304, so the first I32 is 0x01030507. The
  // values stay positive for far more calls than these records use, which keeps U8 in 1..200; U32
  // sets the top bit, so it is never zero.
  int32_t next = 0x01020304;
  int32_t I32() { return next += 0x00010203; }
  uint8_t U8() { return static_cast<uint8_t>(I32() % 200 + 1); }
  uint32_t U32() { return static_cast<uint32_t>(I32()) | 0x80000000u; }
  template <size_t N>
  std::array<int32_t, N> I32s() {
    // Fills the array in order, each element from a further I32 call.
    std::array<int32_t, N> values;
    for (int32_t& value : values) value = I32();
    return values;
  }
};

// A text with a two-byte character, different for each field.
std::string Text(const char* name, int index = 0) {
  // The index makes every element of a text array differ.
  return std::string(name) + "\x83\x65" + std::to_string(index);
}

// Each Distinct function creates its own TDistinct, so a second call gives the very same values;
// ReadsBack relies on this. The order of the calls fixes the values, so reordering fields changes
// the written bytes and fails the fixture comparison.
TImageState DistinctImage() {
  TDistinct d;
  TImageState s;
  s.Shown = d.U8();
  s.Enabled = d.U8();
  s.Volume = d.I32();
  s.Motion = d.I32();
  for (int32_t& v : s.LayerClocks) v = d.I32();
  for (int32_t& v : s.LayerDelays) v = d.I32();
  s.X = d.I32();
  s.Y = d.I32();
  s.Z = d.I32();
  s.Alpha = d.I32();
  s.StreamChannel = d.I32();
  s.EffectChannel = d.I32();
  for (size_t i = 0; i < s.Files.size(); ++i) s.Files[i] = Text("file", int(i));
  s.Collision = d.I32s<4>();
  s.PointerX = d.I32();
  s.PointerY = d.I32();
  s.Hover = d.I32s<4>();
  s.MoveStart = d.I32s<3>();
  s.MoveTarget = d.I32s<3>();
  s.MoveRemaining = d.I32();
  s.MoveDuration = d.I32();
  s.FadeStart = d.I32();
  s.FadeTarget = d.I32();
  s.FadeRemaining = d.I32();
  s.FadeDuration = d.I32();
  s.EaseMode = d.U8();
  s.UserInts = d.I32s<4>();
  for (size_t i = 0; i < s.UserTexts.size(); ++i) s.UserTexts[i] = Text("user", int(i));
  s.AlignX = d.I32();
  s.AlignY = d.I32();
  s.InputMask = d.I32();
  s.OutputMask = d.I32();
  s.ClickX = d.I32();
  s.ClickY = d.I32();
  s.ReportedMotion = d.I32();
  s.Paused = d.U8();
  for (uint8_t& flag : s.MemoryFlags) flag = d.U8();
  s.Speed = d.I32();
  s.SoundSync = d.U8();
  s.SyncLoopLength = d.I32();
  s.SyncLoopStart = d.I32();
  s.LipSyncGain = d.I32();
  s.MouseOpaque = d.U8();
  s.TabNumber = d.I32();
  s.VolumeGroup = d.I32();
  s.CurveStrength = d.I32();
  s.ZoomX = d.I32s<3>();
  s.ZoomY = d.I32s<3>();
  s.Angle = d.I32s<3>();
  return s;
}

// Same pattern as DistinctImage: a fresh TDistinct, so the values repeat on every call.
TMessageState DistinctMessage() {
  TDistinct d;
  TMessageState s;
  s.State = d.U8();
  s.Vertical = d.U8();
  s.FontSlot = d.I32();
  s.PrevFontSlot = d.I32();
  s.Area = d.I32s<4>();
  s.PenX = d.I32();
  s.PenY = d.I32();
  s.Pitch = d.I32s<2>();
  s.PrevPitch = d.I32s<2>();
  s.CharSize = d.I32s<2>();
  s.PrevCharSize = d.I32s<2>();
  s.PendingPos = d.I32();
  s.Color = d.U32();
  s.PrevColor = d.U32();
  s.RubySize = d.I32s<2>();
  s.RubyColor = d.U32();
  s.PrevRubyColor = d.U32();
  s.RubyFont = d.I32();
  s.RubyPitch = d.I32s<2>();
  s.RubyOffset = d.I32s<2>();
  s.WaitRemaining = d.I32();
  s.SpeakerName = Text("speaker");
  s.VoiceFile = Text("voice");
  s.VoiceVolume = d.I32();
  s.VoiceSilence = d.I32();
  s.VoiceSeek = d.I32();
  s.VoiceAgc = d.I32();
  s.FadeLevel = d.I32();
  s.FadeSpeed = d.I32();
  s.FadeRate = d.I32();
  s.LineStart = d.I32();
  s.HangIndentSet = Text("hang");
  s.TextSpeed = d.I32();
  s.AutoPage = d.U8();
  s.AutoModeWait = d.U8();
  s.RulesOff = d.U8();
  s.HasBreakSets = d.U8();
  return s;
}

// Same pattern again; the scroll bar's texts carry their own names, so they differ from the
// image's.
TScrollBarState DistinctScrollBar() {
  TDistinct d;
  TScrollBarState s;
  s.X = d.I32();
  s.Y = d.I32();
  s.Z = d.I32();
  s.Alpha = d.I32();
  s.Vertical = d.I32();
  s.ThumbFile = Text("thumb");
  s.TrackFile = Text("track");
  s.Value = d.I32();
  s.Maximum = d.I32();
  for (size_t i = 0; i < s.UserTexts.size(); ++i) s.UserTexts[i] = Text("user", int(i));
  s.UserInts = d.I32s<4>();
  s.InputMask = d.I32();
  s.OutputMask = d.I32();
  s.ChangeMarker = d.I32();
  s.MouseOpaque = d.U8();
  s.MoveStart = d.I32s<3>();
  s.MoveTarget = d.I32s<3>();
  s.MoveRemaining = d.I32();
  s.MoveDuration = d.I32();
  s.FadeStart = d.I32();
  s.FadeTarget = d.I32();
  s.FadeRemaining = d.I32();
  s.FadeDuration = d.I32();
  s.EaseMode = d.U8();
  return s;
}

// Values a loaded transition layer keeps as they are (a known mode,
// times not negative, picture flags 0 or 1, a rule type 0..7).
TKivGraphicState DistinctGraphic() {
  // Mode, the picture flags and RuleType are set to fixed values the loader keeps, not to counter
  // values. Elapsed and Duration come from I32, which is positive here.
  TDistinct d;
  TKivGraphicState s;
  s.BackgroundColor = d.U32();
  s.Afterimage = d.U8();
  s.FileName = Text("rule");
  s.Mode = gmRuleFadeIn;
  s.Elapsed = d.I32();
  s.Duration = d.I32();
  s.Color = d.U32();
  s.PreviousColor = d.U32();
  s.Blend = d.U8();
  s.EffectChannel = d.U8();
  s.StreamChannel = d.U8();
  s.Z = d.I32();
  s.HasCapture = 1;
  s.HasBuffer = 0;
  s.RuleType = 5;
  return s;
}

// The pointer lists take the counter in field order, so every field gets a distinct value.
TCamera DistinctCamera() {
  TDistinct d;
  TCamera c;
  for (int32_t* v : {&c.X, &c.Y, &c.StartX, &c.StartY, &c.TargetX, &c.TargetY, &c.Elapsed, &c.Duration})
    *v = d.I32();
  c.Easing = d.U8();
  for (int32_t* v : {&c.ZoomX, &c.ZoomY, &c.StartZoomX, &c.StartZoomY, &c.TargetZoomX, &c.TargetZoomY,
                     &c.Angle, &c.StartAngle, &c.TargetAngle})
    *v = d.I32();
  return c;
}

// Compares every field that DistinctCamera sets, one by one.
bool SameCamera(const TCamera& a, const TCamera& b) {
  return a.X == b.X && a.Y == b.Y && a.StartX == b.StartX && a.StartY == b.StartY && a.TargetX == b.TargetX &&
         a.TargetY == b.TargetY && a.Elapsed == b.Elapsed && a.Duration == b.Duration &&
         a.Easing == b.Easing && a.ZoomX == b.ZoomX && a.ZoomY == b.ZoomY && a.StartZoomX == b.StartZoomX &&
         a.StartZoomY == b.StartZoomY && a.TargetZoomX == b.TargetZoomX && a.TargetZoomY == b.TargetZoomY &&
         a.Angle == b.Angle && a.StartAngle == b.StartAngle && a.TargetAngle == b.TargetAngle;
}

// Values within the ranges a loaded channel keeps.
TDSoundRecord DistinctStaticChannel() {
  // Fixed values, including a negative Value, rather than counter values.
  TDSoundRecord r;
  r.FileName = Text("effect");
  r.Volume = 201;
  r.State = kChannelLoopPlaying;
  r.Type = 7;
  r.Value = -123456789;
  r.FromStream = 1;
  r.Extra = 0x7A6B5C4D;
  return r;
}

TSSoundRecord DistinctStreamedChannel() {
  TSSoundRecord r;
  r.FileName = Text("music");
  r.Volume = 199;
  r.FadeMs = 0x01020304;
  r.SilenceThreshold = -77;
  r.SeekMs = 0x0A0B0C0D;
  r.State = kChannelPlaying;
  // i / 128 is exact in float for these small i, so the exact comparison in SameChannel holds
  // after a read.
  for (size_t i = 0; i < r.BandGains.size(); ++i) r.BandGains[i] = static_cast<float>(i) / 128.0f;
  r.Type = 9;
  r.Value = -987654;
  r.AGCCeiling = 250;
  r.Position = 1234.5f;
  r.AGCRate = 999;
  r.AGCGain = 17;
  r.AGCThreshold = 33;
  return r;
}

// Compares each field of the static record that DistinctStaticChannel sets.
bool SameChannel(const TDSoundRecord& a, const TDSoundRecord& b) {
  return a.FileName == b.FileName && a.Volume == b.Volume && a.State == b.State && a.Type == b.Type &&
         a.Value == b.Value && a.FromStream == b.FromStream && a.Extra == b.Extra;
}

// Compares each field of the streamed record that DistinctStreamedChannel sets, the band gains as
// a whole array.
bool SameChannel(const TSSoundRecord& a, const TSSoundRecord& b) {
  return a.FileName == b.FileName && a.Volume == b.Volume && a.FadeMs == b.FadeMs &&
         a.SilenceThreshold == b.SilenceThreshold && a.SeekMs == b.SeekMs && a.State == b.State &&
         a.BandGains == b.BandGains && a.Type == b.Type && a.Value == b.Value &&
         a.AGCCeiling == b.AGCCeiling && a.Position == b.Position && a.AGCRate == b.AGCRate &&
         a.AGCGain == b.AGCGain && a.AGCThreshold == b.AGCThreshold;
}

struct TRecordCase {
  const char* Name;
  size_t Size;
  // The record of the distinct values.
  std::function<std::vector<uint8_t>()> Write;
  // Whether the bytes read back into the distinct values.
  std::function<bool(const std::vector<uint8_t>&)> ReadsBack;
  // Whether a record cut short is refused: a decoder raises rather than
  // read past a record cut inside its fields, a load from a stream answers
  // false and changes nothing. Empty where only a block the caller has
  // checked whole is read.
  std::function<bool(const std::vector<uint8_t>&)> RefusesCut;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const TRecordCase& c, std::ostream* os) {
  *os << c.Name;
}

// Whether decoding raises rather than read past the bytes it is given.
template <class Decode>
bool Raises(Decode decode) {
  // Only std::out_of_range counts as a refusal. A decode that returns normally gives false, and
  // any other exception propagates out of the test.
  try {
    decode();
  } catch (const std::out_of_range&) {
    return true;
  }
  return false;
}

// A record coded from a state over a span: the state's distinct values,
// its coder, a decoder that answers whether the record read as sound, and
// the record's last field (a record cut one byte before its end is refused;
// the reserved bytes after it are never read).
template <class State>
TRecordCase SpanCase(const char* name, size_t size, State (*distinct)(),
                     void (*encode)(const State&, std::span<uint8_t>),
                     bool (*decode)(std::span<const uint8_t>, State&), TRecordField last) {
  // The buffer is sized to the record, and encode and decode work on that span.
  return {name, size,
          [=] {
            // Bytes set beforehand show any byte the coder leaves alone.
            std::vector<uint8_t> bytes(size, 0xA5);
            encode(distinct(), bytes);
            return bytes;
          },
          [=](const std::vector<uint8_t>& b) {
            State s;
            // Decoding must report a sound record and give values equal to a fresh distinct().
            return decode(b, s) && s == distinct();
          },
          [=](const std::vector<uint8_t>& b) {
            State s;
            // The span stops one byte short of the last field's end, so a decoder that reads that
            // field must raise.
            return Raises([&] { decode(std::span<const uint8_t>(b.data(), last.End() - 1), s); });
          }};
}

const TRecordCase kCases[] = {
    SpanCase<TImageState>(
        "image", image_record::kSize, DistinctImage, EncodeImageState,
        [](std::span<const uint8_t> b, TImageState& s) {
          // The image decoder reports damage through a flag instead of a return value.
          bool damaged = false;
          DecodeImageState(b, s, &damaged);
          return !damaged;
        },
        image_record::Angle),
    SpanCase<TMessageState>(
        "message", message_record::kSize, DistinctMessage, EncodeMessageState,
        [](std::span<const uint8_t> b, TMessageState& s) {
          // The message and scroll-bar decoders return nothing, so only the value comparison and
          // the cut check apply.
          DecodeMessageState(b, s);
          return true;
        },
        message_record::HasBreakSets),
    SpanCase<TScrollBarState>(
        "scroll_bar", scroll_bar_record::kSize, DistinctScrollBar, EncodeScrollBarState,
        [](std::span<const uint8_t> b, TScrollBarState& s) {
          DecodeScrollBarState(b, s);
          return true;
        },
        scroll_bar_record::EaseMode),
    SpanCase<TKivGraphicState>("transition_layer", graphic_record::kSize, DistinctGraphic, EncodeGraphicState,
                               DecodeGraphicState, graphic_record::RuleType),
    {"camera", TCamera::kRecordSize,
     [] {
       // The camera is coded through a stream rather than a span.
       TMemoryStream stream;
       DistinctCamera().SaveToStream(stream);
       return stream.Bytes();
     },
     [](const std::vector<uint8_t>& b) {
       TMemoryStream stream(b.data(), b.size());
       TCamera c;
       return c.LoadFromStream(stream) && SameCamera(c, DistinctCamera());
     },
     [](const std::vector<uint8_t>& b) {
       // One byte short, the load must answer false and leave the camera equal to a default one.
       TMemoryStream stream(b.data(), b.size() - 1);
       TCamera c;
       return !c.LoadFromStream(stream) && SameCamera(c, TCamera());
     }},
    {"static_channel", TDSoundRecord::kSize,
     [] {
       // Write and Read take a bare pointer with no size, so no cut case applies to the channels.
       std::vector<uint8_t> bytes(TDSoundRecord::kSize, 0xA5);
       DistinctStaticChannel().Write(bytes.data());
       return bytes;
     },
     [](const std::vector<uint8_t>& b) {
       TDSoundRecord r;
       r.Read(b.data());
       return SameChannel(r, DistinctStaticChannel());
     },
     nullptr},
    {"streamed_channel", TSSoundRecord::kSize,
     [] {
       std::vector<uint8_t> bytes(TSSoundRecord::kSize, 0xA5);
       DistinctStreamedChannel().Write(bytes.data());
       return bytes;
     },
     [](const std::vector<uint8_t>& b) {
       TSSoundRecord r;
       r.Read(b.data());
       return SameChannel(r, DistinctStreamedChannel());
     },
     nullptr},
};

class SavedRecordBytes : public testing::TestWithParam<TRecordCase> {};

// The golden bytes are compared first, then read back and cut, so the read checks also run on what
// earlier builds wrote.
TEST_P(SavedRecordBytes, AreTheBytesEarlierBuildsWroteAndReadBack) {
  const TRecordCase& c = GetParam();
  const std::vector<uint8_t> written = c.Write();
  ASSERT_EQ(written.size(), c.Size);
  const std::filesystem::path golden = std::filesystem::path(KIV_SOURCE_DIR) /
                                       "tests/objects/fixtures/records" / (std::string(c.Name) + ".bin");
  // With the variable set, the file is written before it is read, so this run compares the new
  // bytes with themselves.
  if (std::getenv("KIV_REWRITE_GOLDEN")) {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary)
        .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
  }
  std::ifstream file(golden, std::ios::binary);
  ASSERT_TRUE(file) << golden;
  const std::vector<uint8_t> expected{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // The sizes are asserted equal first, so std::mismatch cannot read past the end of expected.
  ASSERT_EQ(written.size(), expected.size());
  const auto differ = std::mismatch(written.begin(), written.end(), expected.begin());
  EXPECT_EQ(differ.first, written.end()) << "first differing byte at " << differ.first - written.begin();

  EXPECT_TRUE(c.ReadsBack(expected));
  if (c.RefusesCut) {
    EXPECT_TRUE(c.RefusesCut(expected));
  }
}

// Test names come from Name, which holds only letters and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Records, SavedRecordBytes, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TRecordCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace kiv
