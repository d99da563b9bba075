// The script objects of one script thread and the manager that holds them.
//
// Every object a script creates carries its script-visible name, the type
// code that selects its command chain and the layer the manager filters
// on. The manager keeps the objects in creation order under unique names
// (letter case ignored), finds them by name for every object command, and
// updates and draws them by layer set with the thread's camera.
//
// Here is the manager: its contents, camera, update, draw, the top-first
// pointer walks and navigation. The base object is in
// KivObjectDataCustom.h; each object class is in a file of its own in
// objects/types/.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "objects/manager/KivObjectDataCustom.h"

namespace kiv {

class TARGB8888CellDraw;
class TKivLogData;
class TScriptRoutine;
class TSound;

// Layer sets: bit k selects layer k.
enum : uint16_t {
  kLayersScene = 0x0FFE,  // layers 1..11: drawing, updating
  kLayersSceneNoSysButton = 0x0EFE,
  kLayersPointer = 0x000E,        // image, message, button
  kLayersSystemPointer = 0x0180,  // system image, system button
  kLayersButtons = 0x0008,        // buttons and scroll bars
  kLayersMessages = 0x0004,
  kLayersSystemButtons = 0x0100,
};

// Objects below this priority live in the camera's world; at or above it
// they are fixed to the screen.
constexpr int32_t kPriorityFixedThreshold = 1000;

class TKivObjectManager {
 public:
  // Neither is owned; the object factory hands them to the objects.
  TKivObjectManager(TSound* sound, TKivLogData* logData);
  virtual ~TKivObjectManager();
  TKivObjectManager(const TKivObjectManager&) = delete;
  TKivObjectManager& operator=(const TKivObjectManager&) = delete;

  // Where a pointer is taken to be gone: objects below a mouse-opaque object
  // the pointer is over get this point.
  static constexpr float kFarPoint = 65536.0f;

  // Frees every object; navigation weights (1, 10), camera at rest.
  void Clear();
  // False (the object is freed) for none or when its name is taken.
  bool Add(std::unique_ptr<TKivObjectDataCustom> object);
  bool Remove(std::string_view name);
  TKivObjectDataCustom* FindByName(std::string_view name) const;
  // The list index of the object of that name (letter case ignored), -1
  // for an empty or unknown name.
  int32_t IndexOfName(std::string_view name) const;
  int32_t Count() const { return static_cast<int32_t>(objects_.size()); }
  TKivObjectDataCustom* Item(int32_t index) const;

  // The camera in game pixels; zooms 1.0 = 100 %, the angle in turns.
  void SetCamera(float x, float y, float zoomX, float zoomY, float angle);
  // A weight below 1 becomes 1 (a) or 10 (b).
  void SetNavigationWeights(int32_t a, int32_t b);

  // Every object of the set, in list order, gets the camera and one update.
  virtual void UpdateAll(int32_t kindMask, int32_t ms, uint16_t layerSet);
  // Queues the objects of the set in list order: camera-bound ones through
  // the camera, screen-fixed ones (priority 1000 and above) only when
  // drawFixed is set.
  virtual void Draw(TARGB8888CellDraw* compositor, int32_t passMask, bool drawFixed, uint16_t layerSet);
  // The pointer state for the objects of the set, top first, each at the
  // point mapped for it. Below a mouse-opaque object the pointer is over,
  // the objects get the far point instead.
  virtual void DispatchMouse(int32_t kindMask, uint8_t shiftState, int32_t x, int32_t y, uint16_t layerSet);
  // The object of the set that took a click at the point, or nullptr. The
  // walk goes top first and does not stop at a taker: the last object whose
  // Click answered true is the result. Below a mouse-opaque object that is
  // hit the objects get the click at the far point, their answers ignored.
  virtual TKivObjectDataCustom* ClickAt(int32_t kindMask, int32_t x, int32_t y, uint16_t layerSet);
  // The objects of the set under the point, top first, down to the first
  // mouse-opaque one.
  virtual std::vector<TKivObjectDataCustom*> GetObjectsAt(int32_t kindMask, int32_t x, int32_t y,
                                                          uint16_t layerSet);
  // The object's HitTest at the screen point mapped for it.
  bool HitTestObject(TKivObjectDataCustom& object, int32_t kindMask, float x, float y);
  // RememberImages on every object (before a display-mode change).
  void RememberAll();
  // ReloadImages on every object (after a display-mode change).
  void ReloadAll();
  // The screen point in the object's coordinates: through its camera
  // transform below priority 1000, as it is at 1000 and above.
  void ScreenToObject(TKivObjectDataCustom& object, float x, float y, float& outX, float& outY);
  // The list indices of the objects, top first: highest priority first,
  // equal priorities the later object first. Rebuilt only when the count
  // changed or something marked it stale.
  const std::vector<int32_t>& UpdateOrder();
  // The next navigation point from (x, y) in a pad direction (dx, dy each
  // -1, 0 or 1, one of them non-zero) or by tab order (step 1 or -1 to the
  // next or previous point, 100 or -100 to the first point of the next or
  // previous hundred of tab numbers); (x, y) when there is none. The points
  // are those of the enabled image, message and button widgets that meet
  // kindMask and have a click point. Pad navigation weighs the distance
  // along the direction by weight a and across it by weight b; tab
  // navigation does not use maxX and maxY.
  virtual void NavigatePad(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t maxX, int32_t maxY,
                           int32_t kindMask, int32_t& pointX, int32_t& pointY);
  virtual void NavigateTab(int32_t x, int32_t y, int32_t step, int32_t maxX, int32_t maxY, int32_t kindMask,
                           int32_t& pointX, int32_t& pointY);

  float CameraX = 0, CameraY = 0;
  float CameraZoomX = 1.0f, CameraZoomY = 1.0f;
  float CameraAngle = 0;
  int32_t NavigationWeightA = 1;
  int32_t NavigationWeightB = 10;

  TSound* Sound() const { return sound_; }
  TKivLogData* LogData() const { return logData_; }

  // The routine the owning thread runs now (installed by the thread).
  std::function<TScriptRoutine*()> OnCurrentRoutine;

 protected:
  static bool InLayerSet(const TKivObjectDataCustom& object, uint16_t layerSet) {
    return object.Layer <= 15 && (layerSet >> object.Layer & 1) != 0;
  }

  std::vector<std::unique_ptr<TKivObjectDataCustom>> objects_;

 private:
  // The point mapped for object `index` of the list (by its priority in
  // the order), truncated toward zero.
  void MapPoint(int32_t index, float x, float y, int32_t& outX, int32_t& outY);

  struct TNavPoint {
    int32_t X, Y, Tab;
  };
  std::vector<TNavPoint> CollectNavPoints(int32_t kindMask) const;
  // IndexOfName for a name whose lower-cased form is known already.
  int32_t IndexOfLowerName(std::string_view name, const std::string& lower) const;
  // The name lower-cased under the mode in force, in a kept buffer that the
  // next call overwrites (a lookup allocates nothing once it has grown).
  const std::string& LoweredKey(std::string_view name) const;
  // The list index of the first object of that name by a walk of the list.
  int32_t ScanForName(std::string_view name, const std::string& lower) const;
  // Makes the name index answer for the list under the case mode in force.
  void RefreshNameIndex() const;
  void IndexName(std::string lower, TKivObjectDataCustom* object) const;

  // Lower-cased name to object, for every object of the list; an object
  // knows its own place in the list. Add, Remove and Clear keep both; the
  // index is built again when the case mode that lowered its keys is no
  // longer the one in force. Objects never change their names, and nothing
  // but those three changes the list.
  mutable std::unordered_map<std::string, TKivObjectDataCustom*> nameIndex_;
  mutable std::string lookupKey_;
  mutable bool nameIndexMode_ = false;
  mutable bool nameIndexValid_ = false;
  // Some object's lowered name is indexed under another object.
  mutable bool nameIndexShadowed_ = false;
  int32_t orderCount_ = 0;
  std::vector<int32_t> order_;
  std::vector<int32_t> priorities_;
  // Dirty: the priorities must be read again; stale: the list changed, so
  // the order must be sorted again whatever the priorities.
  bool orderDirty_ = true;
  bool orderStale_ = true;
  TSound* sound_;
  TKivLogData* logData_;
};

}  // namespace kiv
