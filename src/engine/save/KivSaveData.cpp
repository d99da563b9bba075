#include "engine/save/KivSaveData.h"

namespace kiv {

bool TKivSaveData::SaveGame(TKivScript&, const std::string&, bool) {
  return false;
}

bool TKivSaveData::LoadGame(TKivScript&, const std::string&) {
  return false;
}

bool TKivSaveData::ReadSystemData(TKivScript&, const std::string&) {
  return false;
}

bool TKivSaveData::WriteSystemData(TKivScript&, const std::string&) {
  return false;
}

}  // namespace kiv
