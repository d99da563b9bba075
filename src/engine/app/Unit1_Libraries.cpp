// The outside libraries the main window loads at set-up and frees at the end.
#include "engine/reader/BRegExpLib.h"
#include "engine/app/Unit1.h"
#include "objects/uDllSystemInfo.h"
#include "sound/OggWuvorbisLib.h"

namespace kiv {

bool TForm1::LoadSystemInfoLibrary() { return LoadSystemInfoDLL("DLL\\SystemInfo.dll"); }
bool TForm1::LoadVorbisLibrary() { return LoadVorbisDll("DLL\\wuvorbis.dll"); }
bool TForm1::LoadRegExpLibrary() { return LoadBregExpDLL("DLL\\BREGEXP.dll"); }
void TForm1::LoadTextReplaceLibrary() { LoadScriptReplaceDLL("DLL\\SCRREP.dll"); }

void TForm1::FreeLibraries() {
  FreeVorbisDll();
  FreeBregExpDLL();
  FreeScriptReplaceDLL();
  FreeSystemInfoDLL();
}

}  // namespace kiv
