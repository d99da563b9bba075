#include "objects/manager/uKivObjectManager.h"

#include <cmath>
#include <cstdlib>

#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "objects/widgets/ImageLib.h"

namespace kiv {

TKivObjectDataCustom::TKivObjectDataCustom(std::string name, const TKivObjectTypeInfo& type)
    : TypeCode(type.Code),
      Layer(type.Layer),
      type_(&type),
      name_(std::move(name)),
      nameHash_(StringHash(SjisLowerCase(name_))) {}

TKivObjectDataCustom::TKivObjectDataCustom(std::string name, uint8_t typeCode, uint8_t layer)
    : TypeCode(typeCode),
      Layer(layer),
      type_(&kNoObjectType),
      name_(std::move(name)),
      nameHash_(StringHash(SjisLowerCase(name_))) {}

void TKivObjectDataCustom::SetTransform(float x, float y, float zoomX, float zoomY, float angle) {
  TransformX = x;
  TransformY = y;
  TransformZoomX = zoomX;
  TransformZoomY = zoomY;
  TransformAngle = angle;
}

void TKivObjectDataCustom::RotatePoint(float u, float v, float angle, float& outU, float& outV) {
  if (angle - std::trunc(angle) == 0) {
    outU = u;
    outV = v;
    return;
  }
  const float r = angle * 2 * 3.14159265f;
  if (r != cachedAngle_) {
    cachedAngle_ = r;
    cachedSin_ = std::sin(r);
    cachedCos_ = std::cos(r);
  }
  outU = u * cachedCos_ - v * cachedSin_;
  outV = u * cachedSin_ + v * cachedCos_;
}

TKivObjectManager::TKivObjectManager(TSound* sound, TKivLogData* logData) : sound_(sound), logData_(logData) {
  Clear();
}

TKivObjectManager::~TKivObjectManager() = default;

void TKivObjectManager::Clear() {
  objects_.clear();
  nameIndex_.clear();
  nameIndexMode_ = SjisLowerCaseMode;
  nameIndexValid_ = true;
  nameIndexShadowed_ = false;
  SetNavigationWeights(0, 0);
  SetCamera(0, 0, 1.0f, 1.0f, 0);
  orderDirty_ = orderStale_ = true;
}

bool TKivObjectManager::Add(std::unique_ptr<TKivObjectDataCustom> object) {
  if (!object) return false;
  const std::string& name = object->Name();
  // An empty name is never found, so it never counts as taken.
  if (!name.empty()) {
    const std::string& lower = LoweredKey(name);
    if (IndexOfLowerName(name, lower) >= 0) return false;
    IndexName(lower, object.get());
  }
  object->listIndex_ = Count();
  objects_.push_back(std::move(object));
  orderDirty_ = orderStale_ = true;
  return true;
}

bool TKivObjectManager::Remove(std::string_view name) {
  if (name.empty()) return false;
  const std::string& lower = LoweredKey(name);
  const int32_t index = IndexOfLowerName(name, lower);
  if (index < 0) return false;
  const auto entry = nameIndex_.find(lower);
  if (!nameIndexShadowed_ && entry != nameIndex_.end() && entry->second == objects_[size_t(index)].get()) {
    nameIndex_.erase(entry);
  } else {
    // Another object may lower to the removed name, or the walk found it
    // under another key: the index is built again at the next lookup.
    nameIndexValid_ = false;
  }
  objects_.erase(objects_.begin() + index);
  // The objects after the removed one move down a place. Only their own
  // places change: the index points at the objects, so a table removing
  // its objects one by one does not walk the index for each.
  for (size_t i = size_t(index); i < objects_.size(); ++i) objects_[i]->listIndex_ = static_cast<int32_t>(i);
  orderDirty_ = orderStale_ = true;
  return true;
}

TKivObjectDataCustom* TKivObjectManager::FindByName(std::string_view name) const {
  if (name.empty()) return nullptr;
  const int32_t index = IndexOfLowerName(name, LoweredKey(name));
  return index < 0 ? nullptr : objects_[size_t(index)].get();
}

int32_t TKivObjectManager::IndexOfName(std::string_view name) const {
  if (name.empty()) return -1;
  return IndexOfLowerName(name, LoweredKey(name));
}

const std::string& TKivObjectManager::LoweredKey(std::string_view name) const {
  lookupKey_.assign(name);
  SjisLowerCaseInPlace(lookupKey_);
  return lookupKey_;
}

void TKivObjectManager::RefreshNameIndex() const {
  if (nameIndexValid_ && nameIndexMode_ == SjisLowerCaseMode) return;
  nameIndex_.clear();
  nameIndexShadowed_ = false;
  std::string lower;
  for (const auto& object : objects_) {
    if (object->Name().empty()) continue;
    lower.assign(object->Name());
    SjisLowerCaseInPlace(lower);
    IndexName(lower, object.get());
  }
  nameIndexMode_ = SjisLowerCaseMode;
  nameIndexValid_ = true;
}

void TKivObjectManager::IndexName(std::string lower, TKivObjectDataCustom* object) const {
  // The first object of a lowered name keeps it, as a walk of the list
  // finds it first. A second one is there only when objects were made under
  // both case modes.
  if (!nameIndex_.emplace(std::move(lower), object).second) nameIndexShadowed_ = true;
}

int32_t TKivObjectManager::IndexOfLowerName(std::string_view name, const std::string& lower) const {
  RefreshNameIndex();
  const auto found = nameIndex_.find(lower);
  // No object's name lowers to the same text: no object has that name.
  if (found == nameIndex_.end()) return -1;
  const TKivObjectDataCustom& object = *found->second;
  if (object.NameHash() == StringHash(lower) && SjisSameText(object.Name(), name)) return object.listIndex_;
  // An object made under the other case mode keeps the hash of its name
  // lowered then: the walk decides, as it always has.
  return ScanForName(name, lower);
}

int32_t TKivObjectManager::ScanForName(std::string_view name, const std::string& lower) const {
  const uint32_t hash = StringHash(lower);
  for (size_t i = 0; i < objects_.size(); ++i)
    if (objects_[i]->NameHash() == hash && SjisSameText(objects_[i]->Name(), name))
      return static_cast<int32_t>(i);
  return -1;
}

TKivObjectDataCustom* TKivObjectManager::Item(int32_t index) const {
  return index >= 0 && index < Count() ? objects_[size_t(index)].get() : nullptr;
}

void TKivObjectManager::SetCamera(float x, float y, float zoomX, float zoomY, float angle) {
  CameraX = x;
  CameraY = y;
  CameraZoomX = zoomX;
  CameraZoomY = zoomY;
  CameraAngle = angle;
}

void TKivObjectManager::SetNavigationWeights(int32_t a, int32_t b) {
  NavigationWeightA = a < 1 ? 1 : a;
  NavigationWeightB = b < 1 ? 10 : b;
}

void TKivObjectManager::UpdateAll(int32_t kindMask, int32_t ms, uint16_t layerSet) {
  for (const auto& object : objects_) {
    if (!InLayerSet(*object, layerSet)) continue;
    object->SetTransform(CameraX, CameraY, CameraZoomX, CameraZoomY, CameraAngle);
    object->Update(kindMask, ms);
  }
  orderDirty_ = true;
}

void TKivObjectManager::Draw(TARGB8888CellDraw* compositor, int32_t passMask, bool drawFixed,
                             uint16_t layerSet) {
  for (const auto& object : objects_) {
    if (!InLayerSet(*object, layerSet)) continue;
    if (object->GetPriority() < kPriorityFixedThreshold) {
      object->SetTransform(CameraX, CameraY, CameraZoomX, CameraZoomY, CameraAngle);
      object->Draw(compositor, passMask);
    } else if (drawFixed) {
      object->SetTransform(0, 0, 1.0f, 1.0f, 0);
      object->Draw(compositor, passMask);
      object->SetTransform(CameraX, CameraY, CameraZoomX, CameraZoomY, CameraAngle);
    }
  }
}

void TKivObjectManager::RememberAll() {
  for (const auto& object : objects_) object->RememberImages();
}

void TKivObjectManager::ReloadAll() {
  for (const auto& object : objects_) object->ReloadImages();
  orderDirty_ = true;
}

const std::vector<int32_t>& TKivObjectManager::UpdateOrder() {
  if (orderCount_ != Count()) {
    orderCount_ = Count();
    order_.resize(size_t(orderCount_));
    priorities_.resize(size_t(orderCount_));
    orderDirty_ = true;
    orderStale_ = true;
  }
  if (!orderDirty_) return order_;
  orderDirty_ = false;
  const int32_t n = orderCount_;
  // The sort depends on the priorities alone: when none moved since the
  // last one (the usual frame), the order stands.
  bool moved = orderStale_;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t priority = objects_[size_t(i)]->GetPriority();
    moved = moved || priority != priorities_[size_t(i)];
    priorities_[size_t(i)] = priority;
  }
  if (!moved) return order_;
  orderStale_ = false;
  for (int32_t i = 0; i < n; ++i) order_[size_t(i)] = i;
  // A selection sort from the end: among equal priorities the object
  // nearer the end of the list comes first at each step.
  for (int32_t i = 0; i < n; ++i) {
    int32_t best = n - 1;
    for (int32_t j = n - 2; j >= i; --j)
      if (priorities_[size_t(order_[size_t(j)])] > priorities_[size_t(order_[size_t(best)])]) best = j;
    std::swap(order_[size_t(i)], order_[size_t(best)]);
  }
  return order_;
}

void TKivObjectManager::ScreenToObject(TKivObjectDataCustom& object, float x, float y, float& outX,
                                       float& outY) {
  if (object.GetPriority() >= kPriorityFixedThreshold) {
    outX = x;
    outY = y;
    return;
  }
  const float cx = float(SystemSettings.ScreenWidth / 2);
  const float cy = float(SystemSettings.ScreenHeight / 2);
  // A zoom too small to divide by (negative included) counts as 0.1 %.
  const auto zoom = [](float z) { return z < 0.0001f ? 0.001f : z; };
  float u, v;
  object.RotatePoint(x - cx, y - cy, -object.TransformAngle, u, v);
  outX = u / zoom(object.TransformZoomX) + cx + object.TransformX;
  outY = v / zoom(object.TransformZoomY) + cy + object.TransformY;
}

namespace {

// Truncated toward zero; beyond the integer range saturated, so that a far
// point through a tiny zoom stays far.
int32_t ToPoint(float v) {
  if (!(v > -2147483520.0f)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483520.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

void TKivObjectManager::MapPoint(int32_t index, float x, float y, int32_t& outX, int32_t& outY) {
  TKivObjectDataCustom& object = *objects_[size_t(index)];
  float mx = x, my = y;
  if (priorities_[size_t(index)] < kPriorityFixedThreshold) ScreenToObject(object, x, y, mx, my);
  outX = ToPoint(mx);
  outY = ToPoint(my);
}

bool TKivObjectManager::HitTestObject(TKivObjectDataCustom& object, int32_t kindMask, float x, float y) {
  float mx, my;
  ScreenToObject(object, x, y, mx, my);
  return object.HitTest(kindMask, ToPoint(mx), ToPoint(my));
}

void TKivObjectManager::DispatchMouse(int32_t kindMask, uint8_t shiftState, int32_t x, int32_t y,
                                      uint16_t layerSet) {
  bool free = true;
  for (const int32_t index : UpdateOrder()) {
    TKivObjectDataCustom& object = *objects_[size_t(index)];
    if (!InLayerSet(object, layerSet)) continue;
    int32_t mx, my;
    MapPoint(index, free ? float(x) : kFarPoint, free ? float(y) : kFarPoint, mx, my);
    object.MouseInput(kindMask, shiftState, mx, my);
    if (free && object.IsMouseOpaque() && object.HitTest(kindMask, mx, my)) free = false;
  }
}

TKivObjectDataCustom* TKivObjectManager::ClickAt(int32_t kindMask, int32_t x, int32_t y, uint16_t layerSet) {
  TKivObjectDataCustom* result = nullptr;
  bool free = true;
  for (const int32_t index : UpdateOrder()) {
    TKivObjectDataCustom& object = *objects_[size_t(index)];
    if (!InLayerSet(object, layerSet)) continue;
    int32_t mx, my;
    MapPoint(index, free ? float(x) : kFarPoint, free ? float(y) : kFarPoint, mx, my);
    if (!free) {
      object.Click(kindMask, mx, my);
      continue;
    }
    if (object.Click(kindMask, mx, my)) result = &object;
    if (object.IsMouseOpaque() && object.HitTest(kindMask, mx, my)) free = false;
  }
  return result;
}

std::vector<TKivObjectDataCustom*> TKivObjectManager::GetObjectsAt(int32_t kindMask, int32_t x, int32_t y,
                                                                   uint16_t layerSet) {
  std::vector<TKivObjectDataCustom*> result;
  for (const int32_t index : UpdateOrder()) {
    TKivObjectDataCustom& object = *objects_[size_t(index)];
    if (!InLayerSet(object, layerSet) || !HitTestObject(object, kindMask, float(x), float(y))) continue;
    result.push_back(&object);
    if (object.IsMouseOpaque()) break;
  }
  return result;
}

}  // namespace kiv
