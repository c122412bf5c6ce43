/*
 * Plays a disk with a few maps: `files` holds the bytes, and `open_` ties a handle to a path and a
 * read position. Host paths pass through Absolute before they are compared, so `readOnly`,
 * `unlistable` and the keys of `links`, which are looked up as they stand, must be entered in that
 * clean absolute form. A typical operation writes its log entry, takes a planned failure, checks
 * the state and only then changes the maps, so a failed try is still logged but alters no file.
 */
#include "platform/fake/fake_file_system.h"

#include <algorithm>

namespace tarvolin {
namespace {

// Works on text alone: "/work/a" gives "/work", while "/a" and "/" both give "/".
std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

// With "/work" as current directory, "a/./b/" becomes "/work/a/b". The result starts with a slash
// and has no trailing one except for "/" itself, and the prefix tests below (dir + "/") rely on
// that. A ".." is kept as an ordinary name.
std::string FakeFileSystem::Absolute(const std::string& path) const {
  std::string full = path.empty() || path[0] != '/' ? currentDirectory + "/" + path : path;
  // Drop "." components and trailing slashes so that equal paths compare equal.
  std::string clean;
  size_t start = 0;
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(start, end - start);
    if (!part.empty() && part != ".") clean += "/" + part;
    // When no slash is left, `end` is full.size(), so `start` lands one past it and the loop
    // stops.
    start = end + 1;
  }
  return clean.empty() ? "/" : clean;
}

void FakeFileSystem::AddFile(const std::string& path, const std::string& bytes) {
  files[Absolute(path)] = bytes;
}

// Counts directory holds as well as files, which is how TakeOverAbandonedDirectories tells a held
// directory from an abandoned one.
bool FakeFileSystem::IsOpen(const std::string& path) const {
  std::string full = Absolute(path);
  return std::any_of(open_.begin(), open_.end(),
                     [&](const auto& entry) { return entry.second.path == full; });
}

// Callers test the result as a condition, so kNoError means "carry on". The entry is erased as it
// is taken, and the next call of that operation goes through.
ErrorNumber FakeFileSystem::TakeFailure(Operation operation) {
  auto found = failNext.find(operation);
  if (found == failNext.end()) return kNoError;
  ErrorNumber error = found->second;
  failNext.erase(found);
  return error;
}

// Summed afresh at each call, so bytes a test puts straight into `files` count too.
int64_t FakeFileSystem::UsedBytes() const {
  int64_t used = 0;
  for (const auto& entry : files) used += static_cast<int64_t>(entry.second.size());
  return used;
}

ErrorNumber FakeFileSystem::OpenForReading(const std::string& hostPath, FileHandle* file) {
  std::string path = Absolute(hostPath);
  log.push_back("open " + path);
  if (ErrorNumber error = TakeFailure(kOpen)) return error;
  // A directory may exist just as the parent of a file, with no entry in `files`; tested second,
  // it would be reported as not found.
  if (IsDirectory(path)) return kPathFileAccessError;
  if (!files.count(path)) return kFileNotFound;
  *file = nextHandle_++;
  open_[*file] = OpenFile{path, 0, false};
  return kNoError;
}

ErrorNumber FakeFileSystem::Read(FileHandle file, char* buffer, size_t size, size_t* got) {
  ++readCalls;
  // Comes before TakeFailure, so a failure planned for kRead stays in place for a later call.
  if (askedToEnd) return kAskedToEnd;
  if (ErrorNumber error = TakeFailure(kRead)) return error;
  OpenFile& open = open_.at(file);
  const std::string& bytes = files[open.path];
  // The inner min keeps the unsigned subtraction from wrapping below zero. With 10 bytes and
  // position 8, a request for 4096 gets 2; the next gets 0 with kNoError, which is the end of the
  // file.
  size_t n = std::min(size, bytes.size() - std::min(bytes.size(), open.position));
  std::copy_n(bytes.data() + open.position, n, buffer);
  open.position += n;
  *got = n;
  return kNoError;
}

ErrorNumber FakeFileSystem::Write(FileHandle file, const char* data, size_t size) {
  if (ErrorNumber error = TakeFailure(kWrite)) return error;
  OpenFile& open = open_.at(file);
  size_t room = size;
  // The max covers a capacity that a test has set below what is already used.
  if (capacity >= 0) room = static_cast<size_t>(std::max<int64_t>(0, capacity - UsedBytes()));
  // Stores what fits before reporting a full disk: with capacity 10 and 8 bytes used, writing 5
  // appends 2 and returns kDiskFull. Writing exactly 2 succeeds.
  files[open.path].append(data, std::min(size, room));
  return room < size ? kDiskFull : kNoError;
}

ErrorNumber FakeFileSystem::Sync(FileHandle) {
  log.push_back("sync");
  return TakeFailure(kSync);
}

ErrorNumber FakeFileSystem::Close(FileHandle file) {
  auto found = open_.find(file);
  if (found != open_.end()) {
    log.push_back("close " + found->second.path);
    open_.erase(found);
  }
  // Taken after the handle is dropped, so a failing Close still leaves the file closed.
  return TakeFailure(kClose);
}

ErrorNumber FakeFileSystem::AppendLine(const std::string& hostPath, std::string_view line) {
  std::string path = Absolute(hostPath);
  if (ErrorNumber error = TakeFailure(kAppendLine)) return error;
  if (IsDirectory(path)) return kPathFileAccessError;
  if (!files.count(path) && !IsDirectory(Parent(path))) return kFileNotFound;
  // A read-only directory stops a new file from being made in it, but not an append to a file
  // already there.
  if (readOnly.count(path) || (!files.count(path) && readOnly.count(Parent(path)))) {
    return kPathFileAccessError;
  }
  // All or nothing, unlike Write: a line that does not fit whole leaves the file as it was.
  if (capacity >= 0 && UsedBytes() + static_cast<int64_t>(line.size()) > capacity) {
    return kDiskFull;
  }
  // Creates the file if it is missing. No line end is added, so `line` must bring its own.
  files[path].append(line);
  return kNoError;
}

ErrorNumber FakeFileSystem::Remove(const std::string& hostPath) {
  std::string path = Absolute(hostPath);
  log.push_back("remove " + path);
  if (ErrorNumber error = TakeFailure(kRemove)) return error;
  if (!files.count(path)) return kFileNotFound;
  // Removing a name changes its directory, so a read-only parent refuses it as well.
  if (readOnly.count(path) || readOnly.count(Parent(path))) return kPathFileAccessError;
  files.erase(path);
  return kNoError;
}

ErrorNumber FakeFileSystem::Rename(const std::string& from, const std::string& to) {
  std::string source = Absolute(from);
  std::string target = Absolute(to);
  log.push_back("rename " + source + " " + target);
  if (ErrorNumber error = TakeFailure(kRename)) return error;
  if (!files.count(source)) return kFileNotFound;
  // Just the target's side is checked; a target that exists and is not read-only is replaced.
  if (readOnly.count(target) || readOnly.count(Parent(target))) return kPathFileAccessError;
  files[target] = files[source];
  files.erase(source);
  return kNoError;
}

ErrorNumber FakeFileSystem::RenameWithoutReplacing(const std::string& from, const std::string& to) {
  std::string source = Absolute(from);
  std::string target = Absolute(to);
  log.push_back("rename-new " + source + " " + target);
  if (ErrorNumber error = TakeFailure(kRename)) return error;
  if (!files.count(source)) return kFileNotFound;
  // Exists also covers directories, so either kind of thing at the target refuses the move.
  if (Exists(target) || readOnly.count(Parent(target))) return kPathFileAccessError;
  files[target] = files[source];
  files.erase(source);
  return kNoError;
}

// A path that does not exist passes, whatever its parent is; a read-only mark counts here only for
// a file that is there.
ErrorNumber FakeFileSystem::CheckWritable(const std::string& hostPath) {
  std::string path = Absolute(hostPath);
  log.push_back("check " + path);
  if (ErrorNumber error = TakeFailure(kCheckWritable)) return error;
  if (IsDirectory(path) || (files.count(path) && readOnly.count(path))) return kPathFileAccessError;
  return kNoError;
}

ErrorNumber FakeFileSystem::FollowLinks(const std::string& hostPath, std::string* target) {
  std::string path = Absolute(hostPath);
  // The bound ends a circle of links with an error. A chain of 39 links is resolved on the
  // fortieth pass; one of 40 is refused. Just the path as a whole is looked up, not the
  // directories within it, and the end of the chain need not exist.
  for (int followed = 0; followed < 40; ++followed) {
    auto link = links.find(path);
    if (link == links.end()) {
      *target = path;
      return kNoError;
    }
    path = link->second;
  }
  return kPathFileAccessError;
}

ErrorNumber FakeFileSystem::CreateBeside(const std::string& hostPath, std::string* newPath,
                                         FileHandle* file) {
  std::string path = Absolute(hostPath);
  std::string fresh;
  do {
    // The counter is shared with CreatePrivateDirectory and moves on even when the call then
    // fails. If the first call makes "/work/a.new-1", a private directory made next ends in 2.
    fresh = path + ".new-" + std::to_string(nextBeside_++);
  } while (Exists(fresh));
  log.push_back("create " + fresh);
  if (ErrorNumber error = TakeFailure(kCreateBeside)) return error;
  if (!IsDirectory(Parent(path))) return kFileNotFound;
  if (readOnly.count(Parent(path))) return kPathFileAccessError;
  files[fresh].clear();
  *newPath = fresh;
  *file = nextHandle_++;
  open_[*file] = OpenFile{fresh, 0, true};
  return kNoError;
}

ErrorNumber FakeFileSystem::CreatePrivateDirectory(const std::string& prefix, std::string* newDir,
                                                   FileHandle* hold) {
  std::string fresh;
  do {
    // The number is joined on before Absolute, which would otherwise strip a slash ending the
    // prefix: "/tmp/" must give "/tmp/1", not "/tmp1".
    fresh = Absolute(prefix + std::to_string(nextBeside_++));
  } while (Exists(fresh));
  log.push_back("mkdir " + fresh);
  if (ErrorNumber error = TakeFailure(kCreatePrivateDirectory)) return error;
  if (!IsDirectory(Parent(fresh))) return kFileNotFound;
  if (readOnly.count(Parent(fresh))) return kPathFileAccessError;
  directories.insert(fresh);
  *newDir = fresh;
  *hold = nextHandle_++;
  // This entry is the hold. Once the handle is closed, the directory stays but counts as
  // abandoned.
  open_[*hold] = OpenFile{fresh, 0, false};
  return kNoError;
}

void FakeFileSystem::RemoveAbandonedDirectories(const std::string& prefix) {
  for (const HeldDirectory& abandoned : TakeOverAbandonedDirectories(prefix)) {
    RemoveTree(abandoned.path);
    // Dropped directly rather than through Close, so no "close" is logged and no failure planned
    // for kClose is used up. The hold goes even if RemoveTree failed, so a later call finds that
    // directory again.
    open_.erase(abandoned.hold);
  }
}

std::vector<HeldDirectory> FakeFileSystem::TakeOverAbandonedDirectories(const std::string& prefix) {
  std::string start = Absolute(prefix);
  std::set<std::string> abandoned;
  auto look = [&](const std::string& path) {
    if (path.size() <= start.size() || path.rfind(start, 0) != 0) return;
    // Cuts at the first slash after the prefix: for "/tmp/t-", the file "/tmp/t-7/a/b" yields
    // "/tmp/t-7". Without such a slash the whole path is taken, and IsDirectory then rules out
    // plain files.
    std::string dir = path.substr(0, path.find('/', start.size()));
    if (IsDirectory(dir) && !IsOpen(dir)) abandoned.insert(dir);
  };
  for (const auto& entry : files) look(entry.first);
  for (const std::string& dir : directories) look(Absolute(dir));
  std::vector<HeldDirectory> held;
  // Holds are added after both searches, from a set, so a directory found through several files
  // gets one handle.
  for (const std::string& dir : abandoned) {
    held.push_back({dir, nextHandle_++});
    open_[held.back().hold] = OpenFile{dir, 0, false};
  }
  return held;
}

ErrorNumber FakeFileSystem::RemoveTree(const std::string& hostDir) {
  std::string dir = Absolute(hostDir);
  log.push_back("remove-tree " + dir);
  if (ErrorNumber error = TakeFailure(kRemoveTree)) return error;
  // The added slash keeps "/tmp/ab" out when "/tmp/a" is removed.
  auto inside = [&](const std::string& path) { return path == dir || path.rfind(dir + "/", 0) == 0; };
  std::erase_if(files, [&](const auto& entry) { return inside(entry.first); });
  // Entries in `directories` must go too, since one left below `dir` would keep it existing for
  // IsDirectory. A tree that was not there counts as removed.
  std::erase_if(directories, [&](const std::string& extra) { return inside(Absolute(extra)); });
  return kNoError;
}

ErrorNumber FakeFileSystem::SetPlainPermissions(const std::string& hostPath) {
  std::string path = Absolute(hostPath);
  log.push_back("permissions " + path);
  if (ErrorNumber error = TakeFailure(kSetPlainPermissions)) return error;
  return files.count(path) ? kNoError : kFileNotFound;
}

bool FakeFileSystem::IsRegularFile(const std::string& hostPath) {
  return files.count(Absolute(hostPath)) > 0;
}

bool FakeFileSystem::IsRegularFileWithin(const std::string& hostPath, const std::string& hostDir) {
  std::string path = Absolute(hostPath);
  std::string dir = Absolute(hostDir);
  // The root already ends in a slash; adding another would give "//", which no clean path starts
  // with.
  return files.count(path) > 0 && path.rfind(dir == "/" ? "/" : dir + "/", 0) == 0;
}

ErrorNumber FakeFileSystem::SetTimesToNow(const std::string& hostPath) {
  std::string path = Absolute(hostPath);
  log.push_back("times " + path);
  if (ErrorNumber error = TakeFailure(kSetTimesToNow)) return error;
  return files.count(path) ? kNoError : kFileNotFound;
}

int64_t FakeFileSystem::FileSize(const std::string& hostPath) {
  auto found = files.find(Absolute(hostPath));
  return found == files.end() ? -1 : static_cast<int64_t>(found->second.size());
}

bool FakeFileSystem::ListDirectory(const std::string& hostDir, std::vector<std::string>* names) {
  std::string dir = Absolute(hostDir);
  if (!IsDirectory(dir) || unlistable.count(dir)) return false;
  std::set<std::string> found;
  auto addChildOf = [&](const std::string& path) {
    std::string prefix = dir == "/" ? "/" : dir + "/";
    // The size test matters for an extra directory "/" while the root is listed: it would add an
    // empty name.
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) return;
    std::string rest = path.substr(prefix.size());
    // Keeps the first component, so "/work/a/b" and "/work/a/c" both add "a" to the listing of
    // "/work", and the set holds it once, in sorted order.
    found.insert(rest.substr(0, rest.find('/')));
  };
  for (const auto& entry : files) addChildOf(entry.first);
  for (const std::string& extra : directories) addChildOf(Absolute(extra));
  names->assign(found.begin(), found.end());
  return true;
}

bool FakeFileSystem::Exists(const std::string& hostPath) {
  return files.count(Absolute(hostPath)) || IsDirectory(hostPath);
}

bool FakeFileSystem::IsDirectory(const std::string& hostPath) {
  std::string dir = Absolute(hostPath);
  // These two exist even when nothing is in them. Another directory known only through its files
  // vanishes with the last of them.
  if (dir == "/" || dir == Absolute(currentDirectory)) return true;
  for (const std::string& extra : directories) {
    std::string full = Absolute(extra);
    if (full == dir || full.rfind(dir + "/", 0) == 0) return true;
  }
  return std::any_of(files.begin(), files.end(),
                     [&](const auto& entry) { return entry.first.rfind(dir + "/", 0) == 0; });
}

}  // namespace tarvolin
