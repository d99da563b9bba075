#include "objects/manager/uKivObjectManager.h"

#include "foundation/uMisc_Sjis.h"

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

TKivObjectManager::TKivObjectManager(TSound* sound, TKivLogData* logData) : sound_(sound), logData_(logData) {
  Clear();
}

TKivObjectManager::~TKivObjectManager() = default;

void TKivObjectManager::Clear() {
  objects_.clear();
  SetNavigationWeights(0, 0);
  SetCamera(0, 0, 1.0f, 1.0f, 0);
}

bool TKivObjectManager::Add(std::unique_ptr<TKivObjectDataCustom> object) {
  if (!object || IndexOfName(object->Name()) >= 0) return false;
  objects_.push_back(std::move(object));
  return true;
}

bool TKivObjectManager::Remove(std::string_view name) {
  const int32_t index = IndexOfName(name);
  if (index < 0) return false;
  objects_.erase(objects_.begin() + index);
  return true;
}

TKivObjectDataCustom* TKivObjectManager::FindByName(std::string_view name) const {
  const int32_t index = IndexOfName(name);
  return index < 0 ? nullptr : objects_[size_t(index)].get();
}

int32_t TKivObjectManager::IndexOfName(std::string_view name) const {
  if (name.empty()) return -1;
  const uint32_t hash = StringHash(SjisLowerCase(name));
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

void TKivObjectManager::DispatchMouse(int32_t, uint8_t, int32_t, int32_t, uint16_t) {}

TKivObjectDataCustom* TKivObjectManager::ClickAt(int32_t kindMask, int32_t x, int32_t y, uint16_t layerSet) {
  TKivObjectDataCustom* result = nullptr;
  for (const auto& object : objects_)
    if (InLayerSet(*object, layerSet) && object->Click(kindMask, x, y)) result = object.get();
  return result;
}

std::vector<TKivObjectDataCustom*> TKivObjectManager::GetObjectsAt(int32_t, int32_t, int32_t, uint16_t) {
  return {};
}

void TKivObjectManager::NavigatePad(int32_t x, int32_t y, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t& pointX, int32_t& pointY) {
  pointX = x;
  pointY = y;
}

void TKivObjectManager::NavigateTab(int32_t x, int32_t y, int32_t, int32_t, int32_t, int32_t, int32_t& pointX,
                                    int32_t& pointY) {
  pointX = x;
  pointY = y;
}

}  // namespace kiv
