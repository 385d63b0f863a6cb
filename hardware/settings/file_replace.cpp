#include "hardware/settings/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace Tamber {
namespace {

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

FileResult Failed(const std::string& what, int error) { return FileResult::Failure(what + ": " + ErrnoText(error)); }

// Creates a new, empty file beside `target` that no other file shares, with
// the permission bits the process would give a new file.
int CreateTemporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const std::string stem = "." + target.filename().string() + ".tmp";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temporary = folder / (stem + std::to_string(::getpid()) + "-" + std::to_string(attempt));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// The replaced file keeps its permission bits and owner; best effort.
void KeepAttributes(int fd, const std::filesystem::path& target) {
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  static_cast<void>(::fchmod(fd, old.st_mode & 07777));
  static_cast<void>(::fchown(fd, old.st_uid, old.st_gid));
}

// Makes the rename itself durable; best effort, the new file is in place.
void SyncFolder(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  static_cast<void>(::fsync(fd));
  ::close(fd);
}

}  // namespace

FileResult ReplaceFile(const std::filesystem::path& path, std::string_view contents, const ReplaceFault& fault) {
  const auto injected = [&](ReplaceStep step) {
    if (!fault || !fault(step)) return false;
    errno = EIO;
    return true;
  };

  std::filesystem::path temporary;
  const int fd = injected(ReplaceStep::Create) ? -1 : CreateTemporary(path, temporary);
  if (fd < 0) return Failed("cannot create a temporary file for " + path.string(), errno);

  // Removes the temporary file and reports the step that failed.
  const auto abandon = [&](const std::string& what, int error) {
    ::unlink(temporary.c_str());
    return Failed(what, error);
  };

  KeepAttributes(fd, path);
  if (injected(ReplaceStep::Write) || !WriteAll(fd, contents)) {
    const int error = errno;
    ::close(fd);
    return abandon("cannot write " + temporary.string(), error);
  }
  if (injected(ReplaceStep::Sync) || ::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return abandon("cannot flush " + temporary.string(), error);
  }
  if (::close(fd) != 0) {
    const int error = errno;
    return abandon("cannot close " + temporary.string(), error);
  }
  if (injected(ReplaceStep::Rename) || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    return abandon("cannot rename " + temporary.string() + " to " + path.string(), error);
  }
  SyncFolder(path);
  return FileResult::Success();
}

}  // namespace Tamber
