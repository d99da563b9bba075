// The Vorbis binding over the stand-in library, on Ogg files of known tones.
#include "sound/OggWuvorbisLib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "KivBuildPaths.h"
#include "foundation/uMisc_Stream.h"
#include "sound/SoundTexts.h"
#include "support/ToneMeter.h"

namespace kiv {
namespace {

// A stream that counts how often it was freed.
class TCountedStream : public TMemoryStream {
 public:
  // Keeps a pointer to the caller's counter, which must outlive the stream.
  TCountedStream(std::vector<uint8_t> bytes, int* frees) : TMemoryStream(std::move(bytes)), frees_(frees) {}
  // Each destruction adds one, so a test can see how many times the library freed the stream.
  ~TCountedStream() override { ++*frees_; }

 private:
  int* frees_;
};

std::vector<uint8_t> ReadFixture(const std::string& name) {
  // A fixture that fails to open yields an empty vector, which the callers check.
  std::ifstream file(std::string(KIV_BUILD_DIR) + "/fixtures/ogg/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), {});
}

class VorbisBinding : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadVorbisDll("DLL\\wuvorbis.dll", &error)) << error;
    dll = VorbisDll();
  }
  void TearDown() override { FreeVorbisDll(); }
  TVorbisFileDLL* dll = nullptr;
  // Reused across the loop's fixtures; each pass ends by clearing it.
  TOggVorbisFile file;
};

struct Fixture {
  const char* name;
  int rate, channels, frequency;
  double seconds;
};

TEST_F(VorbisBinding, OpensReadsSeeksAndTellsToneFiles) {
  const Fixture fixtures[] = {{"tone440_44k_stereo.ogg", 44100, 2, 440, 2},
                              {"tone1000_22k_mono.ogg", 22050, 1, 1000, 1},
                              {"tone660_44k_mono.ogg", 44100, 1, 660, 1},
                              {"tone330_22k_stereo.ogg", 22050, 2, 330, 1}};
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    int frees = 0;
    auto bytes = ReadFixture(f.name);
    ASSERT_FALSE(bytes.empty());
    // The stream is handed over to the library; 0 means the open succeeded.
    ASSERT_EQ(dll->OpenCallbacks(std::make_unique<TCountedStream>(bytes, &frees), &file), 0);
    const TVorbisInfo* info = dll->Info(&file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->channels, f.channels);
    EXPECT_EQ(info->rate, f.rate);
    EXPECT_NE(dll->Seekable(&file), 0);
    EXPECT_NEAR(dll->TimeTotal(&file), f.seconds, 0.001);
    // Frames, not samples: for 44100 Hz over 2 s, 88200.
    EXPECT_EQ(dll->PcmTotal(&file), static_cast<int64_t>(f.rate * f.seconds));

    const TVorbisComment* comment = dll->Comment(&file);
    ASSERT_NE(comment, nullptr);
    std::vector<std::string> comments(comment->user_comments, comment->user_comments + comment->comments);
    // The title is the name up to its first dot, e.g. TITLE=tone440_44k_stereo; LOOPSTART is
    // compared with one second's worth of frames.
    const std::string title = "TITLE=" + std::string(f.name, std::string(f.name).find('.'));
    EXPECT_NE(std::find(comments.begin(), comments.end(), title), comments.end());
    EXPECT_NE(std::find(comments.begin(), comments.end(), "LOOPSTART=" + std::to_string(f.rate)),
              comments.end());

    // Everything, as 16-bit samples.
    std::vector<int16_t> samples;
    char chunk[4096];
    long got;
    // Read returns bytes; 0 marks the end and a negative value an error, which the assertion after
    // the loop rules out.
    while ((got = dll->Read(&file, chunk, sizeof chunk)) > 0) {
      samples.insert(samples.end(), reinterpret_cast<int16_t*>(chunk),
                     reinterpret_cast<int16_t*>(chunk + got));
    }
    ASSERT_EQ(got, 0);
    EXPECT_EQ(static_cast<int64_t>(samples.size()), dll->PcmTotal(&file) * f.channels);
    // Skips the first tenth of a second and measures half a second of channel 0. For 44100 Hz
    // stereo that is an offset of 8820 samples and 22050 frames.
    const auto channel =
        test::ChannelOf(samples.data() + f.rate / 10 * f.channels, f.rate / 2, f.channels, 0);
    EXPECT_EQ(test::DominantFrequency(channel, f.rate, f.frequency - 100, f.frequency + 100), f.frequency);
    // The fixtures hold their tone at about half of full scale, 16384, within ±800.
    EXPECT_NEAR(test::ToneAmplitude(channel, f.rate, f.frequency), 16384, 800);

    // Seek to the middle and tell.
    ASSERT_EQ(dll->TimeSeek(&file, f.seconds / 2), 0);
    EXPECT_NEAR(dll->TimeTell(&file), f.seconds / 2, 0.001);
    // The middle in frames, e.g. 44100 for the two-second fixture.
    EXPECT_EQ(dll->PcmTell(&file), static_cast<int64_t>(f.rate * f.seconds / 2));
    EXPECT_GT(dll->Read(&file, chunk, sizeof chunk), 0);

    EXPECT_EQ(frees, 0);
    EXPECT_EQ(dll->Clear(&file), 0);
    EXPECT_EQ(frees, 1);  // the library frees the stream it was given
  }
}

TEST_F(VorbisBinding, AFailedOpenFreesTheStreamOnce) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"empty", {}},
               {"not Ogg", std::vector<uint8_t>(5000, 'x')},
               {"truncated", ReadFixture("tone440_44k_stereo.ogg")}};
  // Cut to 60 bytes, so the file starts as Ogg but its headers are incomplete.
  cases[2].bytes.resize(60);
  for (auto& c : cases) {
    int frees = 0;
    EXPECT_LT(dll->OpenCallbacks(std::make_unique<TCountedStream>(c.bytes, &frees), &file), 0) << c.what;
    // A failed open frees the stream itself, exactly once.
    EXPECT_EQ(frees, 1) << c.what;
    dll->Clear(&file);
    // Clear on a file whose open failed must not free the stream again.
    EXPECT_EQ(frees, 1) << c.what;
  }
}

TEST(VorbisDllLoading, NamesAMissingLibraryOrExport) {
  std::string error;
  EXPECT_FALSE(LoadVorbisDll("DLL\\wuvorbis_without_crosslap.dll", &error));
  char expected[128];
  // The expected message is the missing-export text filled in with the name of the absent export.
  std::snprintf(expected, sizeof expected, vorbis_texts::kMissingExport, "wu_ov_crosslap");
  EXPECT_EQ(error, expected);
  // A failed load leaves no library loaded.
  EXPECT_FALSE(VorbisDllLoaded());
  EXPECT_EQ(VorbisDll(), nullptr);

  EXPECT_FALSE(LoadVorbisDll("DLL\\no_such_vorbis.dll", &error));
  // rfind with position 0 checks a prefix: the message must begin with the no-library text
  // followed by a line break and "(/".
  EXPECT_EQ(error.rfind(std::string(vorbis_texts::kNoLibrary) + "\r\n(/", 0), 0u) << error;
  EXPECT_NE(error.find("no_such_vorbis"), std::string::npos);
}

}  // namespace
}  // namespace kiv
