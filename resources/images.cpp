// The program's bitmaps and icon, drawn here from simple shapes and a small
// block font, so that the sources hold no binary artwork.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <map>
#include <string_view>

#include "resources/resource_ids.h"
#include "resources/resources.h"

namespace Tamber_Resources {
namespace {

// Pixels are 32-bit ARGB with alpha in the top byte. Rgb makes a colour opaque, and kTransparent
// has zero alpha.
constexpr uint32_t Rgb(uint32_t rgb) { return 0xFF000000u | rgb; }
constexpr uint32_t kTransparent = 0;
constexpr uint32_t kWhite = Rgb(0xFFFFFF);

class Canvas {
 public:
  // Pixels are stored row by row, width times height, all set to `fill`.
  Canvas(int width, int height, uint32_t fill) {
    image_.width = width;
    image_.height = height;
    image_.pixels.assign(static_cast<size_t>(width) * height, fill);
  }

  void Set(int x, int y, uint32_t colour) {
    // Every shape draws through Set, and Set drops out-of-bounds pixels. Shapes may therefore
    // overhang the edges, as the icon's full-size rounded square does.
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    image_.pixels[static_cast<size_t>(y) * image_.width + x] = colour;
  }

  void FillRect(int x, int y, int w, int h, uint32_t colour) {
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) Set(i, j, colour);
    }
  }

  // Vertical gradient between two opaque colours, top to bottom.
  void VerticalGradient(uint32_t top, uint32_t bottom) {
    const int h = image_.height;
    for (int y = 0; y < h; ++y) {
      // t runs from 0 at the top to 255 at the bottom. For h = 368 and y = 184, t = 184*255/367 =
      // 127, about halfway.
      const uint32_t c = Mix(top, bottom, h > 1 ? y * 255 / (h - 1) : 0);
      for (int x = 0; x < image_.width; ++x) Set(x, y, c);
    }
  }

  // Rectangle with corners cut to radius r.
  void FillRoundRect(int x, int y, int w, int h, int r, uint32_t colour) {
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        // dx and dy measure the distance past the nearest corner's centre, and are 0 away from
        // corners. For w = 32 and r = 6: i = 0 gives 6, i = 31 gives 31-25 = 6. The very corner
        // (36+36 > 36) stays unpainted.
        const int dx = i < r ? r - i : (i >= w - r ? i - (w - r - 1) : 0);
        const int dy = j < r ? r - j : (j >= h - r ? j - (h - r - 1) : 0);
        if (dx * dx + dy * dy <= r * r) Set(x + i, y + j, colour);
      }
    }
  }

  void FillCircle(int cx, int cy, int r, uint32_t colour) {
    for (int j = -r; j <= r; ++j) {
      for (int i = -r; i <= r; ++i) {
        if (i * i + j * j <= r * r) Set(cx + i, cy + j, colour);
      }
    }
  }

  // This is an annulus: pixels strictly outside `inner` and up to `outer` inclusive.
  void Ring(int cx, int cy, int outer, int inner, uint32_t colour) {
    for (int j = -outer; j <= outer; ++j) {
      for (int i = -outer; i <= outer; ++i) {
        const int d = i * i + j * j;
        if (d <= outer * outer && d > inner * inner) Set(cx + i, cy + j, colour);
      }
    }
  }

  // A line `thickness` pixels wide.
  void Line(int x0, int y0, int x1, int y1, int thickness, uint32_t colour) {
    // The longer axis sets the step count, so there are no gaps. Equal endpoints give steps 0 and
    // a single square. With thickness 3, each square spans x-1 to x+1.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int s = 0; s <= steps; ++s) {
      const int x = steps ? x0 + (x1 - x0) * s / steps : x0;
      const int y = steps ? y0 + (y1 - y0) * s / steps : y0;
      FillRect(x - thickness / 2, y - thickness / 2, thickness, thickness, colour);
    }
  }

  // Text in the 5 x 7 block font, each font pixel drawn `scale` pixels wide,
  // one font column between letters.
  void Text(int x, int y, std::string_view text, int scale, uint32_t colour) {
    for (char ch : text) {
      // A character missing from the font, such as a space, draws nothing but still advances.
      const char* const* rows = Glyph(ch);
      if (rows) {
        for (int row = 0; row < 7; ++row) {
          for (int col = 0; col < 5; ++col) {
            if (rows[row][col] == '#') FillRect(x + col * scale, y + row * scale, scale, scale, colour);
          }
        }
      }
      // Each character takes 5 glyph columns plus 1 gap column.
      x += 6 * scale;
    }
  }

  static int TextWidth(std::string_view text, int scale) {
    // This drops the trailing gap column: "i5" at scale 5 is 2*30-5 = 55 pixels.
    return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
  }

  Image Take() { return std::move(image_); }

 private:
  static uint32_t Mix(uint32_t a, uint32_t b, int t) {
    auto channel = [&](int shift) {
      const int ca = (a >> shift) & 0xFF;
      const int cb = (b >> shift) & 0xFF;
      // t = 0 yields `a` and t = 255 yields `b`. Alpha is forced opaque.
      return static_cast<uint32_t>(ca + (cb - ca) * t / 255) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
  }

  static const char* const* Glyph(char ch) {
    struct Letter {
      char ch;
      const char* rows[7];
    };
    // Each row is five characters, and '#' marks a lit pixel. The lookup is case-sensitive, so 'i'
    // differs from 'I', which is absent.
    static const Letter kFont[] = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
        {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
        {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
        {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    };
    for (const Letter& letter : kFont) {
      if (letter.ch == ch) return letter.rows;
    }
    return nullptr;
  }

  Image image_;
};

// The strip beside the tabs: the program's name from top to bottom above a
// small gauge.
Image DrawLogo() {
  constexpr int kWidth = 42, kHeight = 368;  // 28 x 227 dialog units at the dialog font
  Canvas c(kWidth, kHeight, Rgb(0x1B3A5C));
  c.VerticalGradient(Rgb(0x1B3A5C), Rgb(0x0B1A2B));
  c.FillRect(kWidth - 3, 0, 3, kHeight, Rgb(0x3FA9F5));
  constexpr int kScale = 4;
  // Letters are centred in the width left of the 3-pixel edge bar. TextWidth("T", 4) = 19, so x =
  // (39-19)/2 = 10.
  const int x = (kWidth - 3 - Canvas::TextWidth("T", kScale)) / 2;
  int y = 24;
  for (char ch : std::string_view("TAMBER")) {
    // One letter per line, stepping 7*4+8 = 36 pixels. The sixth letter starts at 24+5*36 = 204
    // and ends at 232.
    c.Text(x, y, std::string_view(&ch, 1), kScale, kWhite);
    y += 7 * kScale + 8;
  }
  // The gauge centre is (19, 328), clear of the text above and of the bottom edge.
  const int cx = (kWidth - 3) / 2, cy = kHeight - 40;
  c.Ring(cx, cy, 16, 12, Rgb(0x3FA9F5));
  c.Line(cx, cy, cx + 9, cy - 9, 3, kWhite);
  c.FillCircle(cx, cy, 3, kWhite);
  return c.Take();
}

// A processor badge: the tier in large letters, the series suffix below.
Image DrawProcessorBadge(int width, uint32_t colour, std::string_view tier, std::string_view suffix) {
  constexpr int kHeight = 70;
  Canvas c(width, kHeight, kWhite);
  // The grey rectangle one pixel in becomes a border once the coloured one, two pixels further in,
  // covers its interior.
  c.FillRoundRect(1, 1, width - 2, kHeight - 2, 9, Rgb(0xC8D3DE));
  c.FillRoundRect(3, 3, width - 6, kHeight - 6, 7, colour);
  constexpr int kBig = 5;
  const int tier_x = (width - Canvas::TextWidth(tier, kBig)) / 2;
  // The 35-pixel-high tier sits at y = 17 when alone (17-52 in 70 pixels). With a suffix it moves
  // up to 9, leaving y = 50-64 for the 14-pixel suffix.
  c.Text(tier_x, suffix.empty() ? 17 : 9, tier, kBig, kWhite);
  if (!suffix.empty()) {
    constexpr int kSmall = 2;
    c.Text((width - Canvas::TextWidth(suffix, kSmall)) / 2, 50, suffix, kSmall, kWhite);
  }
  return c.Take();
}

// The program's icon: a gauge on a rounded square.
Image DrawIcon() {
  Canvas c(32, 32, kTransparent);
  c.FillRoundRect(0, 0, 32, 32, 6, Rgb(0x1B3A5C));
  c.Ring(16, 17, 12, 9, Rgb(0x3FA9F5));
  // The ring spans y 5-29. Painting rows 24-29 in the background colour cuts its lower part away.
  c.FillRect(4, 24, 24, 6, Rgb(0x1B3A5C));  // opens the ring at the bottom
  c.Line(16, 17, 23, 10, 3, kWhite);
  c.FillCircle(16, 17, 2, kWhite);
  return c.Take();
}

const std::map<int, Image>& Bitmaps() {
  // The map is drawn once, on first use, under the language's static-initialisation guarantee.
  // Pointers handed out by FindBitmap stay valid for the rest of the program.
  static const std::map<int, Image> bitmaps = [] {
    std::map<int, Image> b;
    b[IDB_LOGO] = DrawLogo();
    b[IDB_CPU_I5] = DrawProcessorBadge(95, Rgb(0x0068B5), "i5", "");
    b[IDB_CPU_I5_X] = DrawProcessorBadge(93, Rgb(0x0068B5), "i5", "X");
    b[IDB_CPU_I7] = DrawProcessorBadge(93, Rgb(0x1F4E79), "i7", "");
    b[IDB_CPU_I7_X] = DrawProcessorBadge(93, Rgb(0x1F4E79), "i7", "X");
    b[IDB_CPU_I9] = DrawProcessorBadge(93, Rgb(0x5B2C83), "i9", "");
    b[IDB_CPU_I9_XE] = DrawProcessorBadge(93, Rgb(0x5B2C83), "i9", "XE");
    return b;
  }();
  return bitmaps;
}

}  // namespace

// Returns null for an id with no bitmap.
const Image* FindBitmap(int id) {
  const auto& bitmaps = Bitmaps();
  auto it = bitmaps.find(id);
  return it == bitmaps.end() ? nullptr : &it->second;
}

const Image* FindIcon(int id) {
  // IDR_MAINFRAME is the only icon id; any other id gives null.
  if (id != IDR_MAINFRAME) return nullptr;
  static const Image icon = DrawIcon();
  return &icon;
}

}  // namespace Tamber_Resources
