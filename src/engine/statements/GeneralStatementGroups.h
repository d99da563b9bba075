// The handlers of the general statements, one file per group, and the
// helpers they share; GeneralStatements.cpp lays them out in one table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/thread/KivCommandTable.h"
#include "engine/thread/KivObjectCommands.h"

namespace kiv::general {

// ---- Shared by the groups (arguments and the target thread come from
// the object commands' conventions) ----

// Clears the results, then writes `ResultStr`[0] or `ResultInt`[0].
void ResultText(TKivScript& thread, std::string_view text);
void ResultInt(TKivScript& thread, int32_t value);

// ---- Waits (WaitStatements.cpp) ----
void Time(TCommandContext& context);
void SoundTime(TCommandContext& context);
void Button(TCommandContext& context);
void Wave(TCommandContext& context);
void Message(TCommandContext& context);
void Stop(TCommandContext& context);
void Play(TCommandContext& context);
void Wait(TCommandContext& context);
void Click(TCommandContext& context);
void Draw(TCommandContext& context);
void Zero(TCommandContext& context);

// ---- Texts and patterns (TextStatements.cpp) ----
void Trim(TCommandContext& context);
void Divide(TCommandContext& context);
void Copy(TCommandContext& context);
void Length(TCommandContext& context);
void Position(TCommandContext& context);
void ByteCopy(TCommandContext& context);
void ByteLength(TCommandContext& context);
void BytePosition(TCommandContext& context);
void Replace(TCommandContext& context);
void LowerCase(TCommandContext& context);
void UpperCase(TCommandContext& context);
void FullWidth(TCommandContext& context);
void HalfWidth(TCommandContext& context);
void Format(TCommandContext& context);
void PatternMatch(TCommandContext& context);
void PatternSubstitute(TCommandContext& context);

// ---- Variables (VariableStatements.cpp) ----
void DeclareLocal(TCommandContext& context);
void DeclareGame(TCommandContext& context);
void DeclareSystem(TCommandContext& context);
void Delete(TCommandContext& context);
void Init(TCommandContext& context);
void Calculate(TCommandContext& context);
void Scope(TCommandContext& context);
void VariableExists(TCommandContext& context);
void FileExists(TCommandContext& context);
void LabelExists(TCommandContext& context);
void Swap(TCommandContext& context);
void ObjectName(TCommandContext& context);

// ---- Threads (GeneralStatements.cpp) ----
void ThreadRequest(TCommandContext& context);
void SetParentObjects(TCommandContext& context);
void ParentGet(TCommandContext& context);
void ParentSet(TCommandContext& context);
void Nothing(TCommandContext& context);

}  // namespace kiv::general
