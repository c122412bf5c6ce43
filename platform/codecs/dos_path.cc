#include "platform/codecs/dos_path.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/codecs/ascii_case.h"
#include "platform/codecs/text_pieces.h"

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

std::string Join(const std::string& dir, const std::string& name) {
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
  std::sort(names.begin(), names.end());
  for (const std::string& candidate : names) {
    if (SameIgnoringCase(candidate, name)) return candidate;
  }
  return name;
}

// A checked DOS path taken apart: the host directory its components are taken from ("" for
// the current one) and the components; or the error its drive gives.
struct DosPathParts {
  ErrorNumber error = kNoError;
  std::string base;
  std::vector<std::string> components;
};

DosPathParts SplitDosPath(const std::string& dosPath, Environment& environment) {
  std::string rest = dosPath;
  std::string base;
  if (rest.size() >= 2 && rest[1] == ':' && IsDriveLetter(rest[0])) {
    char drive = AsciiUpper(rest[0]);
    rest = rest.substr(2);
    std::optional<std::string> root = environment.Get(std::string("TARVOLIN_DRIVE_") + drive);
    if (!root && drive == 'C') root = "/";
    if (!root || root->empty()) {
      return {rest.empty() || !IsSeparator(rest[0]) ? kDeviceUnavailable : kPathNotFound, "", {}};
    }
    base = *root;
  } else if (!rest.empty() && rest[0] == '/') {
    base = "/";
  } else if (!rest.empty() && rest[0] == '\\') {
    std::optional<std::string> root = environment.Get("TARVOLIN_DRIVE_C");
    base = root && !root->empty() ? *root : "/";
  }
  return {kNoError, base, PiecesBetween(rest, "\\/")};
}

// The host path of the parts with every component as written.
std::string JoinedAsNamed(const DosPathParts& parts) {
  std::string path = parts.base;
  for (const std::string& component : parts.components) path = Join(path, component);
  return path.empty() ? "." : path;
}

}  // namespace

ErrorNumber CheckDosFileName(const std::string& dosPath) {
  if (dosPath.empty()) return kBadFileNameOrNumber;
  for (size_t i = 0; i < dosPath.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(dosPath[i]);
    if (c == ':' && i == 1 && IsDriveLetter(dosPath[0])) continue;
    if (c < 0x20 || std::strchr("*?\"+,:;<=>[]|", c) != nullptr) return kBadFileName;
  }
  return kNoError;
}

HostPath HostPathAsNamed(const std::string& dosPath, Environment& environment) {
  DosPathParts parts = SplitDosPath(dosPath, environment);
  if (parts.error) return {parts.error, ""};
  return {kNoError, JoinedAsNamed(parts)};
}

HostPath ResolveDosPath(const std::string& dosPath, FileSystem& files, Environment& environment) {
  DosPathParts parts = SplitDosPath(dosPath, environment);
  if (parts.error) return {parts.error, ""};
  // A path whose every component exists as named has no letter case to match: one look-up.
  std::string named = JoinedAsNamed(parts);
  if (!parts.components.empty() && files.Exists(named)) return {kNoError, named};

  std::string path = parts.base;
  for (size_t i = 0; i < parts.components.size(); ++i) {
    path = Join(path, MatchComponent(path, parts.components[i], files));
    bool last = i + 1 == parts.components.size();
    if (!last && !files.IsDirectory(path)) return {kPathNotFound, ""};
  }
  if (path.empty()) path = ".";
  return {kNoError, path};
}

}  // namespace tarvolin
