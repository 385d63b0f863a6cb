#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "hardware/settings/file_result.h"

namespace Tamber {

// The steps of a file replacement, in order.
enum class ReplaceStep {
  Create,  // create the temporary file beside the target
  Write,   // write the new contents into it
  Sync,    // flush it to the disk
  Rename,  // rename it over the target
};

// Lets a test make one step fail as an I/O error would; true fails the step.
using ReplaceFault = std::function<bool(ReplaceStep)>;

// Replaces the file at `path` with `contents` so that the file is always
// either the previous one, whole, or the new one, whole: the contents go to a
// temporary file in the same folder, which is flushed to the disk and then
// renamed over the target. On failure the temporary file is removed and the
// previous file is left as it was. A file replaced keeps its permission bits
// (and, where the process may, its owner). Only a regular file is replaced:
// a FIFO, a device or a folder at `path` is refused and left alone.
//
// The temporary file is named ".NAME.tmp<pid>-<n>". A process that ends in
// the middle of a replacement leaves its temporary behind; each replacement
// removes those of the same target whose process no longer runs.
FileResult ReplaceFile(const std::filesystem::path& path, std::string_view contents,
                       const ReplaceFault& fault = {});

// Removes the temporaries that replacements of `path` left behind in
// processes that no longer run; answers how many were removed. Temporaries
// of running processes (this one included) and anything that is not a
// regular file are kept.
int RemoveStaleTemporaries(const std::filesystem::path& path);

}  // namespace Tamber
