// Every text the program shows, as Shift-JIS bytes (the characters in the
// comment beside each).
#ifndef CLASSNO_RUNTIME_MESSAGES_H_
#define CLASSNO_RUNTIME_MESSAGES_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "runtime/text.h"

namespace classno {

// --- The calculator's dialogue ---------------------------------------------

inline constexpr Text kBannerLine1 = "1996$$$$$$$$$$$$$$$$$$$$$$$$$";
// $$$   虚二次体の類数計算   $$
inline constexpr Text kBannerLine2 =
    "$$$   \x8b\x95\x93\xf1\x8e\x9f\x91\xcc\x82\xcc\x97\xde\x90\x94\x8c\x76\x8e\x5a   $$";
// $$$     BY ﾃﾞｨﾘｸﾚ      $$$$$$
inline constexpr Text kBannerLine3 =
    "$$$     BY \xc3\xde\xa8\xd8\xb8\xda      $$$$$$";
inline constexpr Text kBannerLine4 = "$$$$$$$$$$$$$$$$$$$$$$$$$$Apr";
inline constexpr Text kInputLimit = "input < 1,000,000 !";
inline constexpr Text kPromptD = "D=";
inline constexpr Text kCountSeparator = " : ";
inline constexpr Text kGrundzahl = "Grundzahl...";
inline constexpr Text kFactorIndent = "     ";
inline constexpr Text kPrimeLine = "     prime";
// 類数 = (seven blanks before, one blank after)
inline constexpr Text kClassNumberLabel =
    "       \x97\xde\x90\x94 = ";

// --- The numeric input ------------------------------------------------------

inline constexpr Text kPromptTail = "? ";
// 再入力してください
inline constexpr Text kRetypeRequest =
    "\x8d\xc4\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2";

// --- Reports and the ending -------------------------------------------------

inline constexpr Text kLineEndBytes = "\r\n";
// 何かキーを押してください
inline constexpr Text kPressAnyKey =
    "\x89\xbd\x82\xa9\x83\x4c\x81\x5b\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2";
inline constexpr Text kModuleLabel = "module=";
inline constexpr Text kModuleName = "VELMORAX";
inline constexpr Text kAtAddress = " at address ";
inline constexpr Text kBreakText = "*Break*";

// No message of the table is longer (a report is built in a fixed buffer).
inline constexpr std::size_t kMaxMessageBytes = 64;

// The message of an error code, looked up as the message table does: class 0
// counts as class 0x10; the first entry whose key matches wins; a key that is
// not present gives no text.
std::optional<Text> LookUpMessage(std::uint16_t code);

// The message a report shows for `code`: its own text, or for a numbered
// error without one, 未定義のエラーが発生しました(ERR=??).
Text ReportMessage(std::uint16_t code);

}  // namespace classno

#endif  // CLASSNO_RUNTIME_MESSAGES_H_
