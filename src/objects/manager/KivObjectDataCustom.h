// The base of every script object: its script-visible name, the type code
// that selects its command chain, the layer the object manager filters on,
// its camera transform, and the per-frame, pointer and save operations each
// object class overrides (uKivObjectManager.h holds the manager; each object
// class is in a file of its own in objects/types/).
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "objects/manager/KivObjectTypes.h"

namespace kiv {

class TARGB8888CellDraw;
class TImageLib;
class TStream;

class TKivObjectDataCustom {
 public:
  // An object of no type: code 0, layer 0, type word "none".
  explicit TKivObjectDataCustom(std::string name) : TKivObjectDataCustom(std::move(name), kNoObjectType) {}
  virtual ~TKivObjectDataCustom() = default;
  TKivObjectDataCustom(const TKivObjectDataCustom&) = delete;
  TKivObjectDataCustom& operator=(const TKivObjectDataCustom&) = delete;

  virtual void Initialize() { SetTransform(0, 0, 1.0f, 1.0f, 0); }
  // A one-line summary of the object's state; empty for an object without
  // state of its own.
  virtual std::string GetStateText() { return {}; }
  // The object's state in a saved game, after its element name. An object
  // without state of its own writes and reads nothing; false only where
  // what it holds fails.
  virtual bool SaveToStream(TStream& /*stream*/) { return true; }
  virtual bool LoadFromStream(TStream& /*stream*/) { return true; }

  // Per frame and pointer operations: the base object has nothing to update,
  // draw or click; the widget objects pass them on to their widgets.
  virtual void Update(int32_t /*kindMask*/, int32_t /*ms*/) {}
  // Whether frames without input leave the object as it is and draw it the
  // same: no move, fade, typing or animation under way, nothing it reports
  // to scripts on its own. The engine skips drawing while every object
  // answers true; a type that has not been looked at answers "may change".
  virtual bool AtRest() { return false; }
  virtual void Draw(TARGB8888CellDraw* /*compositor*/, int32_t /*passMask*/) {}
  virtual void MouseInput(int32_t /*kindMask*/, uint8_t /*shiftState*/, int32_t /*x*/, int32_t /*y*/) {}
  // True when the object took a click at the point.
  virtual bool Click(int32_t /*kindMask*/, int32_t /*x*/, int32_t /*y*/) { return false; }
  // After a display-mode change: load the image files again and restore the
  // shown state and motion remembered before it.
  virtual void ReloadImages() {}
  virtual void RememberImages() {}
  virtual int32_t GetPriority() { return -10000; }
  virtual bool HitTest(int32_t /*kindMask*/, int32_t /*x*/, int32_t /*y*/) { return false; }
  virtual bool IsMouseOpaque() { return false; }
  // The type word; a plug-in object answers its plug-in's type name.
  virtual std::string TypeTag() const { return type_->Tag; }
  // The image widget the object shows, nullptr for an object without one.
  virtual TImageLib* ImageWidget() const { return nullptr; }
  // Exchanges what this object holds with another object of the same type
  // code (the caller checks the codes); false for a type with nothing to
  // exchange. Names, type codes and layers stay.
  virtual bool SwapContent(TKivObjectDataCustom& /*other*/) { return false; }

  void SetTransform(float x, float y, float zoomX, float zoomY, float angle);
  // (u, v) turned by angle turns; a whole number of turns leaves it as it
  // is. The sine and cosine are kept while the angle repeats.
  void RotatePoint(float u, float v, float angle, float& outU, float& outV);

  const std::string& Name() const { return name_; }
  // `StringHash` of the lower-cased name.
  uint32_t NameHash() const { return nameHash_; }

  const uint8_t TypeCode;
  const uint8_t Layer;
  float TransformX = 0, TransformY = 0;
  float TransformZoomX = 1.0f, TransformZoomY = 1.0f;
  float TransformAngle = 0;  // turns

 protected:
  // The code, layer and type word of the object's class.
  TKivObjectDataCustom(std::string name, const TKivObjectTypeInfo& type);
  // A code and layer without a type word of their own ("none").
  TKivObjectDataCustom(std::string name, uint8_t typeCode, uint8_t layer);

 private:
  const TKivObjectTypeInfo* type_;
  float cachedSin_ = 0, cachedCos_ = 1, cachedAngle_ = 0;
  std::string name_;
  uint32_t nameHash_;
  // The object's place in its manager's list, kept by the manager so that a
  // name lookup answers with the place without searching the list.
  int32_t listIndex_ = -1;
  friend class TKivObjectManager;
};

}  // namespace kiv
