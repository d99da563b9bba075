// The script objects without a payload: each holds only its name, type code
// and layer, and its commands act on a service of the script thread or of
// the engine. The commands of each type arrive with that type's command set
// (engine/commands/, a file per type named after its tag); nothing here
// changes then.
#pragma once
#include <string>
#include <utility>

#include "objects/manager/uKivObjectManager.h"

namespace kiv {

template <uint8_t Code, uint8_t ObjectLayer>
class TKivObjectDataHolder : public TKivObjectDataCustom {
 public:
  explicit TKivObjectDataHolder(std::string name)
      : TKivObjectDataCustom(std::move(name), Code, ObjectLayer) {}
};

// "sys": the thread and the engine.
class TKivObjectDataSystem final : public TKivObjectDataHolder<otSystem, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "dat": the save files.
class TKivObjectDataGameData final : public TKivObjectDataHolder<otGameData, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "sdat": the system-data file.
class TKivObjectDataSystemData final : public TKivObjectDataHolder<otSystemData, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "eff": the thread's transition layer.
class TKivObjectDataEffect final : public TKivObjectDataHolder<otEffect, 4> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "scsr": the thread's second wait icon.
class TKivObjectDataSysCursor final : public TKivObjectDataHolder<otSysCursor, 5> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "csr": the thread's first wait icon.
class TKivObjectDataCursor final : public TKivObjectDataHolder<otCursor, 6> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "log": the message log.
class TKivObjectDataLog final : public TKivObjectDataHolder<otLog, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "cam": the thread's camera.
class TKivObjectDataCamera final : public TKivObjectDataHolder<otCamera, 10> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "rep": the reader's replacement rules and the regular expressions.
class TKivObjectDataReplace final : public TKivObjectDataHolder<otReplace, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "path": the thread's search folders.
class TKivObjectDataPath final : public TKivObjectDataHolder<otPath, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "show": the video player.
class TKivObjectDataDirectShow final : public TKivObjectDataHolder<otDirectShow, 11> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "flash": the Flash player.
class TKivObjectDataFlash final : public TKivObjectDataHolder<otFlash, 11> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "tcp": network connections.
class TKivObjectDataTCP final : public TKivObjectDataHolder<otTcp, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "dlg": the script's text-input, memo and font dialogs.
class TKivObjectDataDialog final : public TKivObjectDataHolder<otDialog, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "slog": the read-text log.
class TKivObjectDataSkipLog final : public TKivObjectDataHolder<otSkipLog, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "flog": the file-use log.
class TKivObjectDataFileLog final : public TKivObjectDataHolder<otFileLog, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "math": arithmetic beyond expressions.
class TKivObjectMath final : public TKivObjectDataHolder<otMath, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "cfg": the player's settings.
class TKivObjectConfig final : public TKivObjectDataHolder<otConfig, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "misc": system information and other services.
class TKivObjectMisc final : public TKivObjectDataHolder<otMisc, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "inp": the keyboard and mouse device.
class TKivObjectInput final : public TKivObjectDataHolder<otInput, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "skey": the thread's key bindings.
class TKivObjectSystemKey final : public TKivObjectDataHolder<otSystemKey, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "clip": the clipboard.
class TKivObjectClipboard final : public TKivObjectDataHolder<otClipboard, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "dlgs": message, colour and file dialogs.
class TKivObjectDialogs final : public TKivObjectDataHolder<otDialogs, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "reg": the per-user key/value store.
class TKivObjectRegistry final : public TKivObjectDataHolder<otRegistry, 0> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "ext": the extend object of message windows and buttons.
class TKivObjectDataExtend final : public TKivObjectDataHolder<otExtend, 9> {
  using TKivObjectDataHolder::TKivObjectDataHolder;
};

}  // namespace kiv
