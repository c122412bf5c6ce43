// TARVOLIN_DSZ_ESCAPE: whether the adapter's sz escapes every control character it sends
// (ZModem's escaped form, which the caller's program undoes), so that a download survives a
// BBS that rewrites bytes on the way, such as one that turns every LF into CR LF. It costs
// about a fifth more bytes on the line for an evenly spread file (a quarter of its bytes are
// control characters, each sent as two).
#pragma once

#include <optional>

#include "common/text.h"

namespace tarvolin {

inline constexpr char kDszEscapeVariable[] = "TARVOLIN_DSZ_ESCAPE";

// What the SysOp reads when the setting is not one that is taken.
inline constexpr char kDszEscapeRule[] =
    "TARVOLIN_DSZ_ESCAPE must be 1 (sz escapes every control character) or 0 (unset: 0).";

// True for "1", false for "0" or when unset (`setting` nullopt); nullopt for anything else
// (an empty value, a blank, "yes").
std::optional<bool> DszEscapeOf(const std::optional<Text>& setting);

}  // namespace tarvolin
