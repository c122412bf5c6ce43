// How long the key wait waits for the caller: TARVOLIN_IDLE_SECONDS, capped by the caller's
// time left on the BBS as the drop file gives it.
#pragma once

#include <cstdint>
#include <optional>

#include "common/text.h"
#include "door/drop_info.h"

namespace tarvolin {

inline constexpr char kIdleSecondsVariable[] = "TARVOLIN_IDLE_SECONDS";
inline constexpr int kDefaultIdleSeconds = 300;
inline constexpr int kMostIdleSeconds = 86400;

// The seconds TARVOLIN_IDLE_SECONDS sets from its value `setting`: kDefaultIdleSeconds when it
// is unset, 0 (no limit) to kMostIdleSeconds when it is one to five digits and nothing else;
// nullopt for anything else (a sign, a blank, an empty value, a larger number).
std::optional<int> IdleSecondsOf(const std::optional<Text>& setting);

// The seconds the caller has left on the BBS, 0 when the drop file does not say: a CHAIN.TXT's
// line 16 (seconds, blanks around, a decimal fraction as WWIV writes it, "    1234.00"; rounded
// down, but at least 1 when above 0), else a DOOR32.SYS's line 9 (whole minutes). Anything else
// there (empty, 0, negative, not a number, more than nine digits) says nothing.
int64_t SecondsLeftOf(const DropInfo& drop);

// The key wait's limit in milliseconds, negative for none: `idleSeconds` (0: none), or
// `secondsLeft` when that is above 0 and shorter.
int64_t KeyWaitLimitMs(int idleSeconds, int64_t secondsLeft);

}  // namespace tarvolin
