/*
 * Gathers lines in memory and hands them to the system in blocks of at least 65536 bytes; Close
 * writes the rest. Create registers Close with CloseAtEnding, and Close withdraws it again.
 */
#include "common/text_output_file.h"

#include "common/ending.h"
#include "common/errors.h"
#include "common/dos_files.h"
#include "platform/platform.h"

namespace tarvolin {
namespace {

constexpr size_t kBufferSize = 65536;

}  // namespace

TextOutputFile::~TextOutputFile() {
  try {
    Close();
  } catch (const RuntimeError&) {
  }
}

void TextOutputFile::Create(const Text& dosPath) {
  if (file_ != kNoFile) Close();
  std::string hostPath = HostPathOf(dosPath);
  FileHandle file = kNoFile;
  if (ErrorNumber error = Sys().files->CreateForWriting(hostPath, &file)) RaiseError(error);
  file_ = file;
  buffer_.clear();
  endingToken_ = CloseAtEnding([this] { Close(); });
}

void TextOutputFile::WriteLine(std::string_view text) {
  buffer_.append(text);
  buffer_.append("\r\n");
  if (buffer_.size() >= kBufferSize) Flush();
}

void TextOutputFile::Flush() {
  std::string pending;
  // Emptied before the write, so that Close does not send the bytes of a failed write again.
  pending.swap(buffer_);
  if (ErrorNumber error = Sys().files->Write(file_, pending.data(), pending.size()))
    RaiseError(error);
}

void TextOutputFile::Close() {
  if (file_ == kNoFile) return;
  ForgetAtEnding(endingToken_);
  FileHandle file = file_;
  // Marked closed before the write or the close can fail, so a second Close returns at once.
  file_ = kNoFile;
  ErrorNumber error = kNoError;
  if (!buffer_.empty()) {
    error = Sys().files->Write(file, buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  ErrorNumber closeError = Sys().files->Close(file);
  // The write's error goes before the close's.
  if (error == kNoError) error = closeError;
  if (error) RaiseError(error);
}

}  // namespace tarvolin
