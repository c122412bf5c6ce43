// Benchmark helper: a door started and brought to its menu before the part a benchmark times.
#pragma once

#include <memory>

#include "tests/child_process.h"
#include "tests/door_node.h"

namespace tarvolin::testing {

// Starts the door of `node` with `options` and waits for the whole menu on the caller line and
// for the door's key wait; null when either has not come within 5 s.
std::unique_ptr<ChildProcess> StartDoorAtTheMenu(DoorNode& node, const ChildOptions& options);

}  // namespace tarvolin::testing
