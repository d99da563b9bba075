// The video player on a clip made at test time, shown over a display that
// records the picture it is given: opening (loose and packed files, missing
// and damaged ones), the place in game coordinates, play, pause, seek, the
// position, the end, the saved record and restoring it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/KivDirectShow.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "platform/files.h"
#include "platform/video.h"
#include "support/TempDir.h"
#include "support/TestClips.h"
#include "support/fakes/fake_rows_display.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

// A display that keeps the picture shown over the frame.
class TOverlayDisplay : public platform::TRowsDisplay {
 public:
  bool SetOverlay(const uint8_t* const* planes, const int* strides, int width, int height,
                  platform::TRect place) override {
    if (planes) {
      ++pictures;
      pictureWidth = width, pictureHeight = height;
      firstLuma = planes[0][0];
      EXPECT_GE(strides[0], width);
      EXPECT_GE(strides[1], (width + 1) / 2);
      kept = true;
    } else if (!kept) {
      return false;
    }
    this->place = place;
    shown = true;
    return true;
  }
  void HideOverlay() override { shown = false; }
  // A new mode drops the picture, as the window's display does.
  bool SetMode(bool full, int w, int h) override {
    kept = shown = false;
    return TRowsDisplay::SetMode(full, w, h);
  }
  bool kept = false;
  int pictures = 0;
  int pictureWidth = 0, pictureHeight = 0;
  uint8_t firstLuma = 0;
  platform::TRect place;
  bool shown = false;
};

// Polls a condition until it holds or the time is up.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

class VideoPlayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new test::TTempDir();
    std::filesystem::create_directories(folder->Path() / "GameData" / "movie");
    std::string error;
    clipMade = test::MakeTestClip(folder->Path() / "GameData" / "movie" / "clip.ogv", {}, &error);
    clipError = error;
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(clipMade) << clipError;
    previousFolder = platform::ProgramFolder();
    platform::SetProgramFolder(folder->Path());
    platform::FlushPathCache();
    InitSystemSettings();
    SystemSettings.MovieDecoder = 1;
    SystemSettings.ScreenWidth = 800;
    SystemSettings.ScreenHeight = 600;
    DataFolder = "GameData\\";
    dddd.GameWidth = 1024, dddd.GameHeight = 768;
    ASSERT_TRUE(dddd.TryInitialize());
  }
  void TearDown() override {
    DataFileOpenHook = nullptr;
    DataFileExistsHook = nullptr;
    DataFolder.clear();
    platform::SetProgramFolder(previousFolder);
  }

  static inline test::TTempDir* folder = nullptr;
  static inline bool clipMade = false;
  static inline std::string clipError;
  std::filesystem::path previousFolder;
  TOverlayDisplay display;
  TDDDD7 dddd{&display};
  TDirectXPack screen{&dddd, nullptr};
};

TEST(VideoVolume, HundredthsOfADecibel) {
  const struct {
    int32_t volume, hundredths;
  } cases[] = {{0, -10000}, {255, 0}, {128, -299}, {1, -2407}, {-5, -10000}, {300, 0}};
  for (const auto& c : cases) EXPECT_EQ(VolumeToHundredthsDb(c.volume), c.hundredths) << c.volume;
}

// A picture over the frame that changed reaches the display even when the
// compositor redrew no row (a movie over a still scene), and one that goes
// away is taken off once.
TEST(VideoOverlay, PresentedWhenNoRowOfTheFrameChanged) {
  struct TCountingOverlay : TDDDDOverlay {
    int calls = 0;
    bool change = false;
    bool UpdateOverlay(platform::TDisplay&) override { return ++calls, change; }
  } overlay;
  platform::TRowsDisplay display;
  TDDDD7 draw(&display);
  draw.GameWidth = 640, draw.GameHeight = 480;
  ASSERT_TRUE(draw.TryInitialize());
  draw.Overlay = &overlay;
  TARGB8888CellDraw compositor;
  compositor.SetSize(640, 480);
  compositor.PresentToDirectDraw(draw, 0, 0, false, false);
  compositor.RedrawCount.assign(compositor.RedrawCount.size(), 0);
  display.Sent.clear();
  compositor.PresentToDirectDraw(draw, 0, 0, false, false);
  EXPECT_TRUE(display.Sent.empty());
  overlay.change = true;
  compositor.PresentToDirectDraw(draw, 0, 0, false, false);
  EXPECT_EQ(display.Sent, (std::vector<std::pair<int, int>>{{0, 0}}));
  const int calls = overlay.calls;
  draw.ReleaseOverlay(&overlay);
  display.Sent.clear();
  draw.FlipRows(0, 0);
  draw.FlipRows(0, 0);
  EXPECT_EQ(display.Sent.size(), 1u);
  EXPECT_EQ(overlay.calls, calls);
}

TEST_F(VideoPlayer, OpensPlacesAndPlaysOverTheFrame) {
  TKivDirectShowPlayer player(&screen);
  ASSERT_TRUE(player.Open("clip.ogv"));
  TDirectShowPlayer* movie = player.Player();
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->NativeWidth(), 320);
  EXPECT_EQ(movie->NativeHeight(), 240);
  EXPECT_NEAR(player.DurationMs(), 3000, 40);
  EXPECT_EQ(player.Record().Get(DirectShowRecord::Width), 320);
  // Opened paused and hidden at the game's top left, centred on the larger
  // display: (1024 - 800) / 2, (768 - 600) / 2.
  EXPECT_EQ(player.GetState(), 1);
  EXPECT_EQ(movie->X(), 112);
  EXPECT_EQ(movie->Y(), 84);
  dddd.Flip();
  EXPECT_FALSE(display.shown);

  player.Play();
  EXPECT_EQ(player.GetState(), 2);
  ASSERT_TRUE(WaitFor([&] { return dddd.FlipRows(0, 0), display.pictures > 0; }));
  EXPECT_TRUE(display.shown);
  EXPECT_EQ(display.place.x, 112);
  EXPECT_EQ(display.place.y, 84);
  EXPECT_EQ(display.place.width, 320);
  EXPECT_EQ(display.place.height, 240);
  EXPECT_EQ(display.pictureWidth, 320);
  EXPECT_EQ(display.pictureHeight, 240);
  // The test pattern's top left is black.
  EXPECT_LE(display.firstLuma, 20);
  // The position runs with the clock.
  ASSERT_TRUE(WaitFor([&] { return player.PositionMs() >= 300; }));

  // A new size shows at once, and moving a playing movie pauses it.
  player.SetSize(640, 480);
  EXPECT_EQ(player.GetState(), 1);
  dddd.FlipRows(0, 0);
  EXPECT_EQ(display.place.width, 640);
  // A new display mode drops the picture; the paused movie hands it over
  // again.
  const int pictures = display.pictures;
  ASSERT_TRUE(dddd.SetWindowMode(1024, 768));
  dddd.FlipRows(0, 0);
  EXPECT_TRUE(display.shown);
  EXPECT_EQ(display.pictures, pictures + 1);
  player.SetPosition(-10, 20);
  EXPECT_EQ(movie->X(), 102);
  EXPECT_EQ(player.Record().Get(DirectShowRecord::X), -10);

  // Stopping hides the picture and reports state 0.
  player.Stop();
  EXPECT_EQ(player.GetState(), 0);
  dddd.FlipRows(0, 0);
  EXPECT_FALSE(display.shown);
}

TEST_F(VideoPlayer, PausesSeeksAndEnds) {
  TKivDirectShowPlayer player(&screen);
  ASSERT_TRUE(player.Open("clip.ogv"));
  player.Play();
  ASSERT_TRUE(WaitFor([&] { return player.PositionMs() >= 200; }));
  player.Pause();
  EXPECT_EQ(player.GetState(), 1);
  const int32_t paused = player.PositionMs();
  player.SeekMs(2000);
  EXPECT_NEAR(player.PositionMs(), 2000, 50);
  EXPECT_EQ(player.GetState(), 1);
  EXPECT_GT(player.PositionMs(), paused);
  // Played on from there, the movie reaches its end: state 0 while the
  // stream still runs.
  player.Play();
  ASSERT_TRUE(WaitFor([&] { return player.Player()->AtEnd(); }));
  EXPECT_EQ(player.GetState(), 0);
  EXPECT_NEAR(player.PositionMs(), player.DurationMs(), 50);
  // A seek back leaves the end.
  player.SeekMs(0);
  EXPECT_FALSE(player.Player()->AtEnd());
  EXPECT_EQ(player.GetState(), 2);
}

TEST_F(VideoPlayer, SavedWhilePlayingLoadsPlayingAtThePosition) {
  TKivDirectShowPlayer player(&screen);
  ASSERT_TRUE(player.Open("clip.ogv"));
  player.SetPosition(16, 8);
  player.SetVolume(128);
  player.Play();
  ASSERT_TRUE(WaitFor([&] { return player.PositionMs() >= 1000; }));
  TMemoryStream saved;
  ASSERT_TRUE(player.SaveToStream(saved));
  ASSERT_EQ(saved.Size(), 156);
  TRecordReader bytes(saved.Bytes());
  const int32_t at = bytes.Get(DirectShowRecord::PositionMs);
  EXPECT_GE(at, 1000);
  EXPECT_EQ(bytes.Get(DirectShowRecord::State), 2);
  EXPECT_EQ(bytes.Get(DirectShowRecord::Volume), 128);
  EXPECT_EQ(bytes.Get(DirectShowRecord::X), 16);
  EXPECT_EQ(bytes.Get(DirectShowRecord::FileName), "clip.ogv");
  player.Clear();
  EXPECT_EQ(player.GetState(), 0);

  TKivDirectShowPlayer restored(&screen);
  saved.Rewind();
  ASSERT_TRUE(restored.LoadFromStream(saved));
  ASSERT_TRUE(restored.Player());
  EXPECT_EQ(restored.GetState(), 2);
  EXPECT_GE(restored.PositionMs(), at - 50);
  EXPECT_LT(restored.PositionMs(), at + 1000);
  EXPECT_EQ(restored.Player()->X(), 16 + 112);
  EXPECT_EQ(restored.Player()->Volume(), 128);
  EXPECT_EQ(restored.Player()->Width(), 320);
  // The record read is the object's record.
  EXPECT_TRUE(
      std::equal(restored.Record().Bytes().begin(), restored.Record().Bytes().end(), saved.Bytes().begin()));
}

TEST_F(VideoPlayer, PackedMovieIsPlayedFromAPrivateCopyRemovedAfter) {
  std::string bytes;
  ASSERT_TRUE(platform::ReadGameFile("GameData\\movie\\clip.ogv", bytes));
  // Served as the data-file layer serves a file it holds in memory.
  DataFileExistsHook = [](const std::string& name) { return name == "movie\\packed.ogv"; };
  DataFileOpenHook = [&](const std::string& name) -> std::unique_ptr<TMemoryStream> {
    if (name != "movie\\packed.ogv") return nullptr;
    return std::make_unique<TMemoryStream>(bytes.data(), bytes.size());
  };
  TKivDirectShowPlayer player(&screen);
  ASSERT_TRUE(player.Open("packed.ogv"));
  EXPECT_EQ(player.Player()->NativeWidth(), 320);
  EXPECT_EQ(player.Record().Get(DirectShowRecord::FileName), "packed.ogv");
  // The copy sits in a private temporary file while the movie is open.
  std::filesystem::path copy;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::filesystem::path temp = runtime && *runtime ? runtime : std::filesystem::temp_directory_path();
  for (const auto& entry : std::filesystem::directory_iterator(temp))
    if (entry.path().filename().string().rfind("kiv-movie-", 0) == 0 && entry.path().extension() == ".ogv" &&
        std::filesystem::file_size(entry.path()) == bytes.size())
      copy = entry.path();
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::group_all,
            std::filesystem::perms::none);
  player.Clear();
  EXPECT_FALSE(std::filesystem::exists(copy));
}

// What cannot be opened is refused and the game goes on: a missing file, a
// damaged clip, a file that is no movie, a name leaving the program folder,
// and any file while the movie decoder is off.
TEST_F(VideoPlayer, UnplayableFilesAreRefused) {
  std::string bytes;
  ASSERT_TRUE(platform::ReadGameFile("GameData\\movie\\clip.ogv", bytes));
  folder->Write("GameData/movie/cut.ogv", bytes.substr(0, 200));
  std::string scrambled = bytes;
  for (size_t i = 0; i < scrambled.size(); i += 7) scrambled[i] = char(scrambled[i] ^ 0x5A);
  folder->Write("GameData/movie/scrambled.ogv", scrambled);
  folder->Write("GameData/movie/text.ogv", "not a movie at all\n");
  // A good clip beside the program folder, reached by climbing out of it.
  const std::string outside = folder->Path().filename().string() + "-outside.ogv";
  const std::filesystem::path outsidePath = folder->Path().parent_path() / outside;
  { std::ofstream(outsidePath, std::ios::binary) << bytes; }
  const std::string climbing = "..\\..\\..\\" + outside;
  TKivDirectShowPlayer player(&screen);
  for (const std::string& name : {std::string("missing.ogv"), std::string("cut.ogv"),
                                  std::string("scrambled.ogv"), std::string("text.ogv"), climbing}) {
    EXPECT_FALSE(player.Open(name)) << name;
    EXPECT_FALSE(player.Player()) << name;
    EXPECT_EQ(player.GetState(), 0) << name;
    EXPECT_EQ(player.Record().Get(DirectShowRecord::FileName), "") << name;
  }
  std::filesystem::remove(outsidePath);
  SystemSettings.MovieDecoder = 0;
  EXPECT_FALSE(player.Open("clip.ogv"));
  EXPECT_EQ(player.GetState(), 0);
  EXPECT_EQ(player.DurationMs(), 0);
}

// The record of a cleared player, and one read with the decoder off: read
// and kept as it was, nothing opened; a name length beyond its field is
// kept as 127.
TEST_F(VideoPlayer, RecordBytesAndNameLengthClamp) {
  SystemSettings.MovieDecoder = 0;
  TKivDirectShowPlayer player(&screen);
  TMemoryStream cleared;
  ASSERT_TRUE(player.SaveToStream(cleared));
  ASSERT_EQ(cleared.Size(), 156);
  const uint8_t* b = cleared.Memory();
  EXPECT_EQ(b[8], 200);    // width
  EXPECT_EQ(b[12], 200);   // height
  EXPECT_EQ(b[16], 0);     // name length
  EXPECT_EQ(b[148], 255);  // volume
  EXPECT_EQ(b[144], 0);    // state

  std::vector<uint8_t> record(156, 0);
  record[0] = 0x10, record[4] = 0x20, record[8] = 0x40, record[12] = 0x30;
  record[16] = 200;  // longer than the 127 bytes its field holds
  for (int i = 17; i < 144; ++i) record[i] = 'a';
  record[144] = 2, record[148] = 99, record[152] = 0xE8, record[153] = 0x03;
  TMemoryStream in(record.data(), record.size());
  ASSERT_TRUE(player.LoadFromStream(in));
  EXPECT_FALSE(player.Player());
  EXPECT_EQ(player.Record().Get(DirectShowRecord::FileName), std::string(127, 'a'));
  EXPECT_EQ(player.Record().Bytes()[16], 127);
  EXPECT_EQ(player.Record().Get(DirectShowRecord::X), 0x10);
  EXPECT_EQ(player.Record().Get(DirectShowRecord::PositionMs), 1000);

  // A stream shorter than a record clears the player.
  TMemoryStream shortStream(record.data(), 100);
  EXPECT_FALSE(player.LoadFromStream(shortStream));
  EXPECT_EQ(player.Record().Get(DirectShowRecord::Width), 200);
}

}  // namespace
}  // namespace kiv
