// The local keyboard: keys from standard input, decoded when it is a terminal and taken byte
// by byte when it is redirected.
#pragma once

namespace tarvolin {

// Called once at a program's start: forgets the keys an earlier run in this process took in
// and did not read; what the terminal holds stays to be read.
void StartKeyboard();
// True when standard input is redirected: its bytes are keys as they stand, each taken on its
// own, never keys typed ahead at a terminal.
bool KeysAreRedirected();
// True when a key can be read at once. Never waits, except up to the Esc time-out when the
// bytes typed so far are the start of a key's sequence.
bool KeyWaiting();
// True when a key has been taken in with the last one read (typed ahead with it) and can be
// read at once. Never looks at standard input, except up to the Esc time-out when the bytes
// taken in end inside a key's sequence.
bool KeyReadAhead();
// The next key, waiting without limit for it; kKeyEndOfInput once standard input has ended,
// kKeyEndingSignal once the program has been asked to end (asked again, either comes again at
// once).
int ReadKey();
// True when a key is waiting or is typed within `timeoutMs`, which it waits for at most;
// false when the time passes first, the input has ended, or the program has been asked to
// end. The key stays to be read.
bool KeyTypedWithin(int timeoutMs);
// Drops every key typed so far and not yet read.
void DiscardKeys();
// True when Ctrl+C or Ctrl+Break has been typed and not yet read; the check the DOS program
// makes for a break. Other keys typed stay where they are.
bool BreakKeyTyped();

}  // namespace tarvolin
