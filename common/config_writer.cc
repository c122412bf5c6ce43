#include "common/config_writer.h"

#include "common/door_config.h"
#include "common/errors.h"
#include "common/dos_files.h"
#include "platform/platform.h"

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
  if (ErrorNumber error = Sys().files->FollowLinks(HostPathOf(kConfigFileName), &hostPath)) {
    RaiseError(error);
  }
  if (ErrorNumber error = Sys().files->CheckWritable(hostPath)) RaiseError(error);
  std::string newPath;
  FileHandle file = kNoFile;
  if (ErrorNumber error = Sys().files->CreateBeside(hostPath, &newPath, &file)) RaiseError(error);
  target_ = hostPath;
  newPath_ = newPath;
  file_ = file;
  buffer_.clear();
}

void ConfigWriter::WriteLine(std::string_view text) {
  buffer_.append(text);
  buffer_.append("\r\n");
  if (buffer_.size() < kBufferSize) return;
  if (ErrorNumber error = Sys().files->Write(file_, buffer_.data(), buffer_.size())) Fail(error);
  buffer_.clear();
}

void ConfigWriter::Close() {
  if (file_ == kNoFile) return;
  if (!buffer_.empty()) {
    if (ErrorNumber error = Sys().files->Write(file_, buffer_.data(), buffer_.size())) Fail(error);
    buffer_.clear();
  }
  if (ErrorNumber error = Sys().files->Sync(file_)) Fail(error);
  FileHandle file = file_;
  file_ = kNoFile;
  if (ErrorNumber error = Sys().files->Close(file)) Fail(error);
  if (ErrorNumber error = Sys().files->Rename(newPath_, target_)) Fail(error);
  newPath_.clear();
}

void ConfigWriter::Fail(ErrorNumber error, CallSite where) {
  Discard();
  RaiseError(error, where);
}

void ConfigWriter::Discard() {
  if (newPath_.empty()) return;
  if (file_ != kNoFile) Sys().files->Close(file_);
  file_ = kNoFile;
  Sys().files->Remove(newPath_);
  newPath_.clear();
  buffer_.clear();
}

}  // namespace tarvolin
