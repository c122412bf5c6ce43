/*
 * Holds the installed Platform by value, so only service pointers are copied and the services must
 * outlive their installation.
 */
#include "platform/platform.h"

namespace tarvolin {
namespace {
Platform current;
}  // namespace

Platform& Sys() { return current; }

void InstallPlatform(const Platform& platform) { current = platform; }

ScopedPlatform::ScopedPlatform(const Platform& platform) : previous_(current) {
  current = platform;
}

ScopedPlatform::~ScopedPlatform() { current = previous_; }

}  // namespace tarvolin
