// The script objects without a payload: each holds only its name, type code
// and layer, and its commands act on a service of the script thread or of
// the engine. A type's commands are the command tables of its row in the
// type registry (engine/commands/, a file per type named after its tag).
#pragma once
#include <string>
#include <utility>

#include "objects/manager/KivObjectDataCustom.h"

namespace kiv {

// The base of a holder class `Self`, which names its type in `kType`.
template <class Self>
class TKivObjectDataHolder : public TKivObjectDataCustom {
 public:
  explicit TKivObjectDataHolder(std::string name) : TKivObjectDataCustom(std::move(name), Self::kType) {}
  // A holder has nothing of its own to update; the services it acts on are
  // the thread's to answer for (a video that plays keeps it awake).
  bool AtRest() override { return true; }
};

// "sys": the thread and the engine.
class TKivObjectDataSystem final : public TKivObjectDataHolder<TKivObjectDataSystem> {
 public:
  static constexpr TKivObjectTypeInfo kType{otSystem, "sys", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "dat": the save files.
class TKivObjectDataGameData final : public TKivObjectDataHolder<TKivObjectDataGameData> {
 public:
  static constexpr TKivObjectTypeInfo kType{otGameData, "dat", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "sdat": the system-data file.
class TKivObjectDataSystemData final : public TKivObjectDataHolder<TKivObjectDataSystemData> {
 public:
  static constexpr TKivObjectTypeInfo kType{otSystemData, "sdat", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "eff": the thread's transition layer.
class TKivObjectDataEffect final : public TKivObjectDataHolder<TKivObjectDataEffect> {
 public:
  static constexpr TKivObjectTypeInfo kType{otEffect, "eff", 4};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "scsr": the thread's second wait icon.
class TKivObjectDataSysCursor final : public TKivObjectDataHolder<TKivObjectDataSysCursor> {
 public:
  static constexpr TKivObjectTypeInfo kType{otSysCursor, "scsr", 5};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "csr": the thread's first wait icon.
class TKivObjectDataCursor final : public TKivObjectDataHolder<TKivObjectDataCursor> {
 public:
  static constexpr TKivObjectTypeInfo kType{otCursor, "csr", 6};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "log": the message log.
class TKivObjectDataLog final : public TKivObjectDataHolder<TKivObjectDataLog> {
 public:
  static constexpr TKivObjectTypeInfo kType{otLog, "log", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "cam": the thread's camera.
class TKivObjectDataCamera final : public TKivObjectDataHolder<TKivObjectDataCamera> {
 public:
  static constexpr TKivObjectTypeInfo kType{otCamera, "cam", 10};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "rep": the reader's replacement rules and the regular expressions.
class TKivObjectDataReplace final : public TKivObjectDataHolder<TKivObjectDataReplace> {
 public:
  static constexpr TKivObjectTypeInfo kType{otReplace, "rep", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "path": the thread's search folders.
class TKivObjectDataPath final : public TKivObjectDataHolder<TKivObjectDataPath> {
 public:
  static constexpr TKivObjectTypeInfo kType{otPath, "path", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "show": the video player.
class TKivObjectDataDirectShow final : public TKivObjectDataHolder<TKivObjectDataDirectShow> {
 public:
  static constexpr TKivObjectTypeInfo kType{otDirectShow, "show", 11};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "flash": the Flash player.
class TKivObjectDataFlash final : public TKivObjectDataHolder<TKivObjectDataFlash> {
 public:
  static constexpr TKivObjectTypeInfo kType{otFlash, "flash", 11};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "tcp": network connections.
class TKivObjectDataTCP final : public TKivObjectDataHolder<TKivObjectDataTCP> {
 public:
  static constexpr TKivObjectTypeInfo kType{otTcp, "tcp", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "dlg": the script's text-input, memo and font dialogs.
class TKivObjectDataDialog final : public TKivObjectDataHolder<TKivObjectDataDialog> {
 public:
  static constexpr TKivObjectTypeInfo kType{otDialog, "dlg", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "slog": the read-text log.
class TKivObjectDataSkipLog final : public TKivObjectDataHolder<TKivObjectDataSkipLog> {
 public:
  static constexpr TKivObjectTypeInfo kType{otSkipLog, "slog", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "flog": the file-use log.
class TKivObjectDataFileLog final : public TKivObjectDataHolder<TKivObjectDataFileLog> {
 public:
  static constexpr TKivObjectTypeInfo kType{otFileLog, "flog", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "math": arithmetic beyond expressions.
class TKivObjectMath final : public TKivObjectDataHolder<TKivObjectMath> {
 public:
  static constexpr TKivObjectTypeInfo kType{otMath, "math", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "cfg": the player's settings.
class TKivObjectConfig final : public TKivObjectDataHolder<TKivObjectConfig> {
 public:
  static constexpr TKivObjectTypeInfo kType{otConfig, "cfg", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "misc": system information and other services.
class TKivObjectMisc final : public TKivObjectDataHolder<TKivObjectMisc> {
 public:
  static constexpr TKivObjectTypeInfo kType{otMisc, "misc", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "inp": the keyboard and mouse device.
class TKivObjectInput final : public TKivObjectDataHolder<TKivObjectInput> {
 public:
  static constexpr TKivObjectTypeInfo kType{otInput, "inp", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "skey": the thread's key bindings.
class TKivObjectSystemKey final : public TKivObjectDataHolder<TKivObjectSystemKey> {
 public:
  static constexpr TKivObjectTypeInfo kType{otSystemKey, "skey", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "clip": the clipboard.
class TKivObjectClipboard final : public TKivObjectDataHolder<TKivObjectClipboard> {
 public:
  static constexpr TKivObjectTypeInfo kType{otClipboard, "clip", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "dlgs": message, colour and file dialogs.
class TKivObjectDialogs final : public TKivObjectDataHolder<TKivObjectDialogs> {
 public:
  static constexpr TKivObjectTypeInfo kType{otDialogs, "dlgs", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "reg": the per-user key/value store.
class TKivObjectRegistry final : public TKivObjectDataHolder<TKivObjectRegistry> {
 public:
  static constexpr TKivObjectTypeInfo kType{otRegistry, "reg", 0};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};
// "ext": the extend object of message windows and buttons.
class TKivObjectDataExtend final : public TKivObjectDataHolder<TKivObjectDataExtend> {
 public:
  static constexpr TKivObjectTypeInfo kType{otExtend, "ext", 9};
  using TKivObjectDataHolder::TKivObjectDataHolder;
};

}  // namespace kiv
