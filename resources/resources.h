#pragma once

// The program's resources: dialog templates, strings, bitmaps and icons, by
// id. All of it is plain data; the dialog layer turns it into windows and
// images.

#include <cstdint>
#include <string>
#include <vector>

#include "resources/dialog_template.h"

namespace Tamber_Resources {

// The template with this id, or null when there is none. The pointer stays
// valid for the life of the process.
const DialogTemplate* FindDialogTemplate(int id);

// The ids of every template there is, in ascending order.
std::vector<int> DialogTemplateIds();

// Adds a template built at run time, or replaces the one with the same id.
// For templates that are not part of the program (tests use it).
void RegisterDialogTemplate(DialogTemplate dialog);

// The text of string resource `id`; empty when there is none.
std::string LoadString(int id);

// A bitmap or icon: width x height pixels, row by row from the top, each
// 0xAARRGGBB (straight alpha).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Bitmap or icon resource `id`, or null when there is none.
const Image* FindBitmap(int id);
const Image* FindIcon(int id);

}  // namespace Tamber_Resources
