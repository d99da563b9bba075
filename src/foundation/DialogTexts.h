// Japanese texts of the settings record and the message dialogs, as
// Shift-JIS bytes (the UTF-8 text beside each).
#pragma once

namespace kiv {

// "ＭＳ ゴシック": the game's default font when its settings name none, and
// the font of the dialogs' message.
inline constexpr char kMsGothicFontName[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
// "ＭＳ Ｐゴシック": the font of the dialogs' buttons.
inline constexpr char kMsPGothicFontName[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";

}  // namespace kiv
