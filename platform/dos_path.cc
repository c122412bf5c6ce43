/*
 * Checks DOS names for characters they may not hold and turns DOS paths into host paths.
 * ResolveDosPath picks a base directory from the drive letter or leading separator, then walks the
 * components in order, matching each without regard to case inside the directory found so far. It
 * goes left to right because each lookup needs the real spelling of its parent. It does not call
 * CheckDosFileName, so a resolved path may still hold characters that check refuses.
 */
#include "platform/dos_path.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/ascii_case.h"

namespace tarvolin {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (IsSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string Join(const std::string& dir, const std::string& name) {
  // An empty dir is the current directory, so the name stays relative.
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The name in `dir` that is `name`: itself when it exists, else the first (in byte order)
// that differs only in letter case, else `name` unchanged.
std::string MatchComponent(const std::string& dir, const std::string& name, FileSystem& files) {
  if (name == "." || name == ".." || files.Exists(Join(dir, name))) return name;
  std::vector<std::string> names;
  if (!files.ListDirectory(dir.empty() ? "." : dir, &names)) return name;
  // Sorting makes the choice independent of the listing's order: asked for "game", "GAME" beats
  // "Game".
  std::sort(names.begin(), names.end());
  for (const std::string& candidate : names) {
    if (SameIgnoringCase(candidate, name)) return candidate;
  }
  return name;
}

}  // namespace

ErrorNumber CheckDosFileName(const std::string& dosPath) {
  if (dosPath.empty()) return kBadFileNameOrNumber;
  for (size_t i = 0; i < dosPath.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(dosPath[i]);
    // So "A:X" passes, but "AB:X" and "1:X" are refused.
    if (c == ':' && i == 1 && IsDriveLetter(dosPath[0])) continue;
    if (c < 0x20 || std::strchr("*?\"+,:;<=>[]|", c) != nullptr) return kBadFileName;
  }
  return kNoError;
}

HostPath ResolveDosPath(const std::string& dosPath, FileSystem& files, Environment& environment) {
  std::string rest = dosPath;
  std::string base;  // the host directory the components are taken from; "" is the current one
  if (rest.size() >= 2 && rest[1] == ':' && IsDriveLetter(rest[0])) {
    char drive = AsciiUpper(rest[0]);
    rest = rest.substr(2);
    std::optional<std::string> root = environment.Get(std::string("TARVOLIN_DRIVE_") + drive);
    // Drive C falls back to the host root only when unset; set but empty, it fails below like a
    // drive without a root.
    if (!root && drive == 'C') root = "/";
    if (!root || root->empty()) {
      // Without a root, "A:X" gives kDeviceUnavailable and "A:\X" gives kPathNotFound.
      return {rest.empty() || !IsSeparator(rest[0]) ? kDeviceUnavailable : kPathNotFound, ""};
    }
    base = *root;
  } else if (!rest.empty() && rest[0] == '/') {
    base = "/";
  } else if (!rest.empty() && rest[0] == '\\') {
    std::optional<std::string> root = environment.Get("TARVOLIN_DRIVE_C");
    base = root && !root->empty() ? *root : "/";
  }

  std::vector<std::string> parts = SplitComponents(rest);
  std::string path = base;
  for (size_t i = 0; i < parts.size(); ++i) {
    path = Join(path, MatchComponent(path, parts[i], files));
    bool last = i + 1 == parts.size();
    // Only the last component may be missing, so a file yet to be created still resolves, with its
    // name as given.
    if (!last && !files.IsDirectory(path)) return {kPathNotFound, ""};
  }
  if (path.empty()) path = ".";
  return {kNoError, path};
}

}  // namespace tarvolin
