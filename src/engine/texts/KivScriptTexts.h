// The messages of the script thread's statement dispatch and error reports,
// as Shift-JIS bytes (the UTF-8 text is in the comment beside each).
#pragma once

namespace kiv::script_texts {

// 未定義の命令：%s(%s).%s  (object name, type word, statement)
inline constexpr char kUndefinedCommand[] =
    "\x96\xa2\x92\xe8\x8b\x60\x82\xcc\x96\xbd\x97\xdf\x81\x46%s(%s).%s";
// 未定義のオブジェクト：
inline constexpr char kUndefinedObject[] =
    "\x96\xa2\x92\xe8\x8b\x60\x82\xcc\x83\x49\x83\x75\x83\x57\x83\x46\x83\x4e\x83\x67\x81\x46";
// オブジェクトが指定されていません。\scpで指定してください。
inline constexpr char kNoScopeObject[] =
    "\x83\x49\x83\x75\x83\x57\x83\x46\x83\x4e\x83\x67\x82\xaa\x8e\x77\x92\xe8\x82\xb3\x82\xea\x82\xc4\x82\xa2"
    "\x82\xdc\x82\xb9\x82\xf1\x81\x42\\scp\x82\xc5\x8e\x77\x92\xe8\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3"
    "\x82\xa2"
    "\x81\x42";
// [スレッド名]:
inline constexpr char kThreadNameLine[] = "[\x83\x58\x83\x8c\x83\x62\x83\x68\x96\xbc]:";
// [ファイル上の位置]:
inline constexpr char kFilePositionLine[] =
    "[\x83\x74\x83\x40\x83\x43\x83\x8b\x8f\xe3\x82\xcc\x88\xca\x92\x75]:";
// %s (%s行)  (path, line)
inline constexpr char kFilePositionFormat[] = "%s (%s\x8d\x73)";
// [現在の詳細な位置]:
inline constexpr char kDetailedPositionLine[] =
    "[\x8c\xbb\x8d\xdd\x82\xcc\x8f\xda\x8d\xd7\x82\xc8\x88\xca\x92\x75]:";

}  // namespace kiv::script_texts
