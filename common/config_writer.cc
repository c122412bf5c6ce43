/*
 * Collects CR LF records in a buffer, writes them to a new file beside the configuration and swaps
 * it in by a rename. The order of calls is Create, WriteLine as often as needed, then Close. A
 * non-empty newPath_ marks a new file that still has to be removed, while file_ tells whether its
 * handle is open.
 */
#include "common/config_writer.h"

#include "common/door_config.h"
#include "common/errors.h"
#include "common/dos_files.h"

namespace tarvolin {
namespace {

constexpr size_t kBufferSize = 65536;

}  // namespace

ConfigWriter::~ConfigWriter() { Discard(); }

void ConfigWriter::Create() {
  Discard();
  // A TARVOLIN.CFG that is a link (nodes sharing one configuration) stays one: the file it
  // points to is the one replaced.
  std::string hostPath;
  if (ErrorNumber error = files_.FollowLinks(HostPathOf(kConfigFileName, files_, environment_), &hostPath)) {
    RaiseError(error);
  }
  if (ErrorNumber error = files_.CheckWritable(hostPath)) RaiseError(error);
  std::string newPath;
  FileHandle file = kNoFile;
  if (ErrorNumber error = files_.CreateBeside(hostPath, &newPath, &file)) RaiseError(error);
  // Set only after the steps above have succeeded: a raise there leaves newPath_ empty, so the
  // destructor removes nothing.
  target_ = hostPath;
  newPath_ = newPath;
  file_ = file;
  buffer_.clear();
}

void ConfigWriter::WriteLine(std::string_view text) {
  buffer_.append(text);
  buffer_.append("\r\n");
  if (buffer_.size() < kBufferSize) return;
  if (ErrorNumber error = files_.Write(file_, buffer_.data(), buffer_.size())) Fail(error);
  buffer_.clear();
}

void ConfigWriter::Close() {
  if (file_ == kNoFile) return;
  if (!buffer_.empty()) {
    if (ErrorNumber error = files_.Write(file_, buffer_.data(), buffer_.size())) Fail(error);
    buffer_.clear();
  }
  if (ErrorNumber error = files_.Sync(file_)) Fail(error);
  FileHandle file = file_;
  // Cleared before the close is tried, so that after a failed close Discard removes the file
  // without closing the handle twice.
  file_ = kNoFile;
  if (ErrorNumber error = files_.Close(file)) Fail(error);
  if (ErrorNumber error = files_.Rename(newPath_, target_)) Fail(error);
  newPath_.clear();
}

void ConfigWriter::Fail(ErrorNumber error, CallSite where) {
  Discard();
  RaiseError(error, where);
}

void ConfigWriter::Discard() {
  if (newPath_.empty()) return;
  if (file_ != kNoFile) files_.Close(file_);
  file_ = kNoFile;
  files_.Remove(newPath_);
  newPath_.clear();
  buffer_.clear();
}

}  // namespace tarvolin
