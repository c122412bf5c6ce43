// Keys as the programs see them: 0-255 is the byte a key enters (a letter, a control byte such
// as 03h for Ctrl+C or 08h for Backspace, 80h-FFh as typed); a special key is 256 plus the PC
// keyboard's scan code for it, as the BIOS reports keys that enter no byte.
#pragma once

namespace tarvolin {

constexpr int kSpecialKey = 256;
constexpr int ScanKey(int scanCode) { return kSpecialKey + scanCode; }

constexpr int kKeyCtrlBreak = ScanKey(0x00);
constexpr int kKeyF1 = ScanKey(0x3B);  // F1 ... F10 are 3Bh ... 44h
constexpr int kKeyHome = ScanKey(0x47);
constexpr int kKeyUp = ScanKey(0x48);
constexpr int kKeyPageUp = ScanKey(0x49);
constexpr int kKeyLeft = ScanKey(0x4B);
constexpr int kKeyRight = ScanKey(0x4D);
constexpr int kKeyEnd = ScanKey(0x4F);
constexpr int kKeyDown = ScanKey(0x50);
constexpr int kKeyPageDown = ScanKey(0x51);
constexpr int kKeyInsert = ScanKey(0x52);
constexpr int kKeyDelete = ScanKey(0x53);
constexpr int kKeyShiftF1 = ScanKey(0x54);  // Shift+F1 ... Shift+F10 are 54h ... 5Dh
constexpr int kKeyCtrlF1 = ScanKey(0x5E);   // Ctrl+F1 ... Ctrl+F10 are 5Eh ... 67h
constexpr int kKeyAltF1 = ScanKey(0x68);    // Alt+F1 ... Alt+F10 are 68h ... 71h
constexpr int kKeyCtrlLeft = ScanKey(0x73);
constexpr int kKeyCtrlRight = ScanKey(0x74);
constexpr int kKeyCtrlEnd = ScanKey(0x75);
constexpr int kKeyCtrlPageDown = ScanKey(0x76);
constexpr int kKeyCtrlHome = ScanKey(0x77);
constexpr int kKeyCtrlPageUp = ScanKey(0x84);
constexpr int kKeyF11 = ScanKey(0x85);
constexpr int kKeyF12 = ScanKey(0x86);
constexpr int kKeyShiftF11 = ScanKey(0x87);
constexpr int kKeyShiftF12 = ScanKey(0x88);
constexpr int kKeyCtrlF11 = ScanKey(0x89);
constexpr int kKeyCtrlF12 = ScanKey(0x8A);
constexpr int kKeyAltF11 = ScanKey(0x8B);
constexpr int kKeyAltF12 = ScanKey(0x8C);
// Alt with a letter: the scan code of the letter's key, in the keyboard's three rows of
// letters (Alt+Q 10h ... Alt+P 19h, Alt+A 1Eh ... Alt+L 26h, Alt+Z 2Ch ... Alt+M 32h).
constexpr bool IsAltLetterKey(int key) {
  return (key >= ScanKey(0x10) && key <= ScanKey(0x19)) ||
         (key >= ScanKey(0x1E) && key <= ScanKey(0x26)) ||
         (key >= ScanKey(0x2C) && key <= ScanKey(0x32));
}
// A sequence the decoder does not know: a key that does nothing.
constexpr int kKeyUnknown = ScanKey(0xFF);
// Standard input has ended (a redirected input at its end, or a terminal that went away).
constexpr int kKeyEndOfInput = -1;
// The program has been asked to end (an ending signal caught): no more keys are taken.
constexpr int kKeyEndingSignal = -2;

}  // namespace tarvolin
