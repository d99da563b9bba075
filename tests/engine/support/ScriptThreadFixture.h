// Fixtures for script-thread tests: a program folder of its own with the
// test scripts of tests/engine/scripts packed at build time, and a thread
// whose statement groups record what reaches them, with fake input, sound
// and message windows.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/reader/KivReaderLib.h"
#include "engine/support/CommandRunner.h"
#include "engine/support/EngineFakes.h"
#include "engine/support/TestCommandTable.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "objects/input/uInputDevice.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/widgets/MessageLib.h"
#include "sound/uSoundLib.h"
#include "support/TempDir.h"

namespace kiv::test {

// Key queries fire while the test holds them in `firing`.
struct TScriptedInput : TInput {
  std::set<int32_t> firing;
  int resets = 0;
  bool TestKey(int32_t query) override { return firing.count(query) != 0; }
  void Reset() override { ++resets; }
};

struct TFakeStreams : TSSound {
  struct TChannel {
    int32_t state = kChannelNoFile;
    int32_t position = 0;
    int32_t type = kSoundTypeBGM;
  };
  std::vector<TChannel> channels = std::vector<TChannel>(16);
  int32_t ChannelCount() const override { return static_cast<int32_t>(channels.size()); }
  int32_t GetState(int32_t c) const override { return Valid(c) ? channels[size_t(c)].state : 0; }
  int32_t GetPositionMs(int32_t c) const override { return Valid(c) ? channels[size_t(c)].position : 0; }
  int32_t GetType(int32_t c) const override { return Valid(c) ? channels[size_t(c)].type : 0; }
  bool Valid(int32_t c) const { return c >= 0 && c < ChannelCount(); }
};

struct TStreamSound : TSound {
  TFakeStreams streams;
  TSSound* Streams() override { return &streams; }
};

struct TFakeMessage : TMessageLib {
  int32_t state = msIdle;
  int32_t GetState() override { return state; }
};

// An object manager whose clicks hit what the test says, per layer set.
struct TClickManager : TKivObjectManager {
  using TKivObjectManager::TKivObjectManager;
  std::map<uint16_t, TKivObjectDataCustom*> hits;
  std::vector<uint16_t> clicked;     // the layer sets of ClickAt, in order
  std::vector<uint16_t> dispatched;  // the layer sets of DispatchMouse
  std::vector<uint16_t> updated;     // the layer sets of UpdateAll
  TKivObjectDataCustom* ClickAt(int32_t, int32_t, int32_t, uint16_t layerSet) override {
    clicked.push_back(layerSet);
    auto it = hits.find(layerSet);
    return it == hits.end() ? nullptr : it->second;
  }
  void DispatchMouse(int32_t, uint8_t, int32_t, int32_t, uint16_t layerSet) override {
    dispatched.push_back(layerSet);
  }
  void UpdateAll(int32_t kindMask, int32_t ms, uint16_t layerSet) override {
    updated.push_back(layerSet);
    TKivObjectManager::UpdateAll(kindMask, ms, layerSet);
  }
};

// A thread whose statement groups take the commands the test assigns to
// them and record every statement that reaches a group or an object: it
// dispatches through command tables of its own. Test statements of its own:
//   \tw,kind,timer1,timer2  puts the current routine into a wait;
//   \sub,label and \ret     call and return (as the event labels need);
//   \loop,label             goes back to a label (without a call);
//   \ri,n                   writes n into ResultInt[0];
//   \err                    logs an error;
//   \run,text               runs the statements of text (ExecuteText).
class TRecordingScript : public TKivScript {
 public:
  struct TCall {
    std::string group;  // "block", "jump", "label", "general" or the object's name
    TArguments args;
  };

  explicit TRecordingScript(std::string name);

  // Assigns a command word to "block", "jump" or "general" (and takes it
  // from the others).
  void Route(const std::string& word, const std::string& group);
  // Gives the thread a parent without setting it up again.
  void SetParentForTest(TKivScript* parent) { SetParent(parent); }
  // The groups and objects each statement reached, as "group:word".
  std::vector<std::string> Trace() const;
  // How many statements with that word reached any group or object.
  int Count(const std::string& word) const;

  std::vector<TCall> calls;
  // Whether the objects' handlers take the commands that reach them.
  bool objectsTake = true;

 private:
  TTestCommandTable block_;
  TTestCommandTable jump_;
  TTestCommandTable label_;
  TTestCommandTable general_;
  TTestCommandTable objects_;
  TCommandTables tables_;
};

// A program folder of its own (the error log is written there) whose
// "GameData\" holds the pack the build made of tests/engine/scripts, mounted.
class TScriptFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The messages logged (without "[ERROR]:") since the last call.
  std::vector<std::string> TakeErrors();

  TTempDir folder;

 private:
  std::filesystem::path savedProgramFolder_;
  std::filesystem::path savedCurrentFolder_;
  size_t errorLinesTaken_ = 0;
};

class TScriptThreadTest : public TScriptFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads a packed test script of the folder "thread" and starts it at its
  // label "@@top".
  void Load(const std::string& file);
  // One frame with statements and actions.
  void Step(int64_t ms = 10) { thread->FrameStep(ms, true, true); }
  // The current routine.
  TScriptRoutine& Routine() { return *thread->CurrentRoutine(); }
  int32_t Int(const std::string& name, int32_t element = 0);
  std::string Str(const std::string& name, int32_t element = 0);
  // One command on an object through the chain of its type in the engine's
  // tables (RunCommand).
  TCommandOutcome Command(TKivObjectDataCustom& object, const std::string& statement) {
    return RunCommand(*thread, object, statement);
  }
  // Replaces the thread's object manager with one whose clicks the test
  // decides; objects added to the thread go into it.
  TClickManager& UseClickManager();
  template <class T>
  T* AddObject(std::unique_ptr<T> object) {
    T* raw = object.get();
    EXPECT_TRUE(thread->Parts().ObjectManager->Add(std::move(object)));
    return raw;
  }

  TScriptedInput input;
  TStreamSound sound;
  TFakeMainWindow window;
  std::unique_ptr<TRecordingScript> thread;
};

}  // namespace kiv::test
