// The program's texts as the tests expect them, as Shift-JIS bytes written
// out here on their own, so that no test takes them from the program.
#ifndef CLASSNO_TESTS_PROGRAM_EXPECTED_TEXTS_H_
#define CLASSNO_TESTS_PROGRAM_EXPECTED_TEXTS_H_

#include <cstdio>
#include <string>

#include "runtime/errors.h"

namespace classno::testing {

// The count line of the prime table.
inline const std::string kCountLine = " 549  :  3989 \r\n";

// The banner before every prompt, with the blank line after it.
inline const std::string kBanner =
    "1996$$$$$$$$$$$$$$$$$$$$$$$$$\r\n"
    // $$$   虚二次体の類数計算   $$
    "$$$   \x8b\x95\x93\xf1\x8e\x9f\x91\xcc\x82\xcc\x97\xde\x90\x94\x8c\x76\x8e\x5a   $$\r\n"
    // $$$     BY ﾃﾞｨﾘｸﾚ      $$$$$$
    "$$$     BY \xc3\xde\xa8\xd8\xb8\xda      $$$$$$\r\n"
    "$$$$$$$$$$$$$$$$$$$$$$$$$$Apr\r\n"
    "input < 1,000,000 !\r\n"
    "\r\n";

// 類数 = (seven blanks before, one blank after)
inline const std::string kClassNumberLabel = "       \x97\xde\x90\x94 = ";

// The report for the number n found: its line, the lines of its factors
// `factor_lines` and the class number h.
inline std::string Report(const std::string& n, const std::string& factor_lines,
                          const std::string& h) {
  return "\r\nGrundzahl... " + n + " \r\n\r\n" + factor_lines + "\r\n" + kClassNumberLabel +
         " " + h + " \r\n\r\n";
}

inline const std::string kOverflowText =  // 計算結果がオーバーフローしました(ERR=6)
    "\x8c\x76\x8e\x5a\x8c\x8b\x89\xca\x82\xaa\x83\x49\x81\x5b\x83\x6f\x81\x5b\x83\x74\x83\x8d"
    "\x81\x5b\x82\xb5\x82\xdc\x82\xb5\x82\xbd(ERR=6)";
inline const std::string kOutOfMemoryText =  // メモリが不足しています(ERR=7)
    "\x83\x81\x83\x82\x83\x8a\x82\xaa\x95\x73\x91\xab\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7"
    "(ERR=7)";
inline const std::string kDiskFullText =  // ディスクがいっぱいです(ERR=61)
    "\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xaa\x82\xa2\x82\xc1\x82\xcf\x82\xa2\x82\xc5\x82\xb7"
    "(ERR=61)";
inline const std::string kIoErrorText =  // I/O デバイス に異常があります(ERR=57)
    "I/O \x83\x66\x83\x6f\x83\x43\x83\x58 \x82\xc9\x88\xd9\x8f\xed\x82\xaa\x82\xa0\x82\xe8\x82"
    "\xdc\x82\xb7(ERR=57)";
inline const std::string kEndOfFileText =  // ファイルの終わりに達しました(ERR=62)
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x8f\x49\x82\xed\x82\xe8\x82\xc9\x92\x42\x82\xb5"
    "\x82\xdc\x82\xb5\x82\xbd(ERR=62)";
inline const std::string kDivisionByZeroText =  // 0 で除算しました(ERR=11)
    "0 \x82\xc5\x8f\x9c\x8e\x5a\x82\xb5\x82\xdc\x82\xb5\x82\xbd(ERR=11)";
inline const std::string kIllegalArgumentText =  // 引数が許される範囲ではありません(ERR=5)
    "\x88\xf8\x90\x94\x82\xaa\x8b\x96\x82\xb3\x82\xea\x82\xe9\x94\xcd\x88\xcd\x82\xc5\x82\xcd"
    "\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1(ERR=5)";
inline const std::string kUndefinedErrorText =  // 未定義のエラーが発生しました(ERR=??)
    "\x96\xa2\x92\xe8\x8b\x60\x82\xcc\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5"
    "\x82\xdc\x82\xb5\x82\xbd(ERR=\x3f\x3f)";
inline const std::string kPressAnyKeyText =  // 何かキーを押してください
    "\x89\xbd\x82\xa9\x83\x4c\x81\x5b\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3"
    "\x82\xa2";

// The English lines on standard error that explain a fatal run-time error
// of a redirected run.
inline const std::string kEndOfInputLine =
    "classno: input ended before the final 0 (error 62); end the input with a line 0\n";
inline const std::string kDiskFullLine =
    "classno: standard output could not be written: the device is full (error 61); make room "
    "on it, or write the output elsewhere\n";
inline const std::string kWriteProtectedLine =
    "classno: standard output may not be written: it is closed or read-only (error 70); give "
    "the program a standard output that it may write\n";
inline const std::string kIoErrorLine =
    "classno: reading standard input or writing standard output failed (error 57); check the "
    "device, file or pipe that it is redirected to\n";
inline const std::string kOutOfMemoryLine =
    "classno: memory ran out (error 7); free some memory, or raise the limit on it (ulimit -v), "
    "and run again\n";

// Four hexadecimal digits, as a code address shows them.
inline std::string Hex4(unsigned value) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", value & 0xFFFF);
  return digits;
}

// The report of a fatal run-time error: `message`, then the line that
// names the code address.
inline std::string ErrorReport(const std::string& message, CodeAddress address) {
  return "\r\n" + message + "\r\nmodule=VELMORAX at address " + Hex4(address.segment) + ":" +
         Hex4(address.offset) + "\r\n";
}

}  // namespace classno::testing

#endif  // CLASSNO_TESTS_PROGRAM_EXPECTED_TEXTS_H_
