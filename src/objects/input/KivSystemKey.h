// The key bindings of a script thread: key queries of the input device
// bound to system action words ("click", "menu", "skip", "custom" ...). The
// thread asks once a frame which binding fired and turns its word into an
// action. Bindings are made by the script ("skey" object); the engine has
// none of its own. They are saved with each game.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class TInput;
class TStream;

// One binding.
struct TSystemKeyData {
  int32_t KeyQuery = 0;
  std::string ActionWord;
  std::string Text;       // handed to the action (the label of "custom")
  std::string Parameter;  // a decimal integer handed to the action
  std::string Spare;      // kept and saved; scripts leave it empty
};

class TKivSystemKey {
 public:
  // The device is not owned; without one no binding fires.
  explicit TKivSystemKey(TInput* input) : input_(input) {}
  virtual ~TKivSystemKey() = default;

  // Appends a binding unless one with the same key query exists.
  void Add(int32_t keyQuery, std::string_view actionWord, std::string_view text, std::string_view parameter,
           std::string_view spare = {});
  // Deletes the binding of the key query, when there is one.
  void Remove(int32_t keyQuery);
  // Deletes the binding at a position; nothing outside the list.
  void Delete(int32_t position);
  // Deletes every binding and unlocks.
  void Clear();
  // The first binding, in the order of adding, whose key query the device
  // accepts now; nullptr when none fires or while locked.
  const TSystemKeyData* FindTriggered() const;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  int32_t IndexOfKey(int32_t keyQuery) const;
  // The binding at a position; nullptr outside the list.
  const TSystemKeyData* GetItem(int32_t position) const;

  // u8 lock flag, u32 count, then per binding its u32 key query and the
  // action word, text, parameter and spare text as WordStrings.
  bool SaveToStream(TStream& stream) const;
  // Clears, then reads the form above, adding each binding as Add does (a
  // repeated key query keeps the first). False when the data ends early;
  // nothing of it is kept then.
  bool LoadFromStream(TStream& stream);
  // Takes the bindings and the lock of Loaded (which is left empty),
  // keeping this list's device.
  void TakeOver(TKivSystemKey& Loaded);

  // While set no binding fires.
  uint8_t Locked = 0;

 private:
  TInput* input_;
  std::vector<TSystemKeyData> items_;
};

}  // namespace kiv
