#include "hardware/settings/file_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>

namespace Tamber {
namespace {

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

FileResult Failed(const std::string& what, int error) { return FileResult::Failure(what + ": " + ErrnoText(error)); }

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// ".NAME.tmp", the start of every temporary of `target`.
std::string TemporaryPrefix(const std::filesystem::path& target) { return "." + target.filename().string() + ".tmp"; }

// The process id in a temporary's name "<prefix><pid>-<n>", or none when the
// name is not one of ours.
std::optional<pid_t> TemporaryOwner(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return std::nullopt;
  name.remove_prefix(prefix.size());
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return std::nullopt;
  const auto all_digits = [](std::string_view text) {
    return text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!all_digits(name.substr(0, dash)) || !all_digits(name.substr(dash + 1))) return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash || pid <= 0) return std::nullopt;
  return pid;
}

bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Creates a new, empty file beside `target` that no other file shares, with
// the permission bits the process would give a new file.
int CreateTemporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
  const std::filesystem::path folder = FolderOf(target);
  const std::string stem = TemporaryPrefix(target);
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

// The replaced file keeps its permission bits and owner; best effort. A link
// standing at the target is replaced, not followed: the new file takes
// nothing from whatever the link points at.
void KeepAttributes(int fd, const std::filesystem::path& target) {
  struct stat old {};
  if (::lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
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

int RemoveStaleTemporaries(const std::filesystem::path& path) {
  const std::string prefix = TemporaryPrefix(path);
  const pid_t self = ::getpid();
  int removed = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(FolderOf(path), error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::optional<pid_t> owner = TemporaryOwner(name, prefix);
    if (!owner || *owner == self || ProcessRuns(*owner)) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

FileResult ReplaceFile(const std::filesystem::path& path, std::string_view contents, const ReplaceFault& fault) {
  const auto injected = [&](ReplaceStep step) {
    if (!fault || !fault(step)) return false;
    errno = EIO;
    return true;
  };

  // Only a regular file is replaced: renaming over a FIFO or a device would
  // remove it.
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    return FileResult::Failure(path.string() + ": not a regular file");
  RemoveStaleTemporaries(path);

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
