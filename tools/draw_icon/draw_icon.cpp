// Draws the program's icon (an emerald disc with a white timer arc and
// hand) at every size the bundle lists, and writes the PNG files and the
// ICNS and ICO containers into the given folder:
//   draw_icon <folder>
// Every pixel is the average of 8 × 8 samples, so edges are smooth at 16 px.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Channels are sRGB-encoded values from 0 to 1, scaled to bytes only when written.
struct Rgb {
  double r, g, b;
};

// The page's primary colour, oklch(59.6% 0.145 163.225), in sRGB.
Rgb oklch_to_srgb(double L, double C, double h_deg) {
  // Turns the polar chroma and hue into Oklab's a and b axes.
  const double a = C * std::cos(h_deg * kPi / 180), b = C * std::sin(h_deg * kPi / 180);
  // Cubing undoes Oklab's cube root, giving the linear l, m, s responses.
  const double l = std::pow(L + 0.3963377774 * a + 0.2158037573 * b, 3);
  const double m = std::pow(L - 0.1055613458 * a - 0.0638541728 * b, 3);
  const double s = std::pow(L - 0.0894841775 * a - 1.2914855480 * b, 3);
  // Clamps out-of-gamut channels, then applies the sRGB transfer curve: linear below 0.0031308,
  // power 1/2.4 above.
  auto encode = [](double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
  };
  // Linear l, m, s to linear sRGB, each channel then encoded.
  return {encode(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
          encode(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
          encode(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  // Projects P onto AB and clamps t to 0..1, so points beyond an end measure to that end. For
  // example, P (0.2, -0.2) on the hand gives t ≈ 1.54, clamped to 1, distance ≈ 0.099.
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// The mark in unit coordinates, centre (0, 0), y down; the raster and the
// vector drawing share these.
constexpr double kDisc = 0.47, kRing = 0.29, kStroke = 0.085, kSweep = 270;  // degrees, clockwise from 12
constexpr double kHandX = 0.13, kHandY = -0.13, kHub = 0.065;

// What covers a point.
enum class Paint { None, Disc, White };

Paint paint_at(double x, double y) {
  const double r = std::hypot(x, y);
  if (r > kDisc) return Paint::None;

  // Arc: the time still to go, from 12 o'clock clockwise, with round ends.
  double angle = std::atan2(x, -y) * 180 / kPi;  // 0 at 12 o'clock, clockwise
  // Wrapping puts 9 o'clock (-1, 0), which is -90, at 270, exactly kSweep, so the arc ends there.
  if (angle < 0) angle += 360;
  const double end = kSweep * kPi / 180;
  // The band is r from 0.2475 to 0.3325, limited to the swept angles.
  const bool on_ring = std::abs(r - kRing) <= kStroke / 2 && angle <= kSweep;
  // Round ends are half-stroke discs at the arc's start (0, -kRing) and at its end, which for 270°
  // is (-kRing, 0).
  const bool on_caps = std::hypot(x, y + kRing) <= kStroke / 2 ||
                       std::hypot(x - kRing * std::sin(end), y + kRing * std::cos(end)) <= kStroke / 2;
  // Hand from the centre towards half past one, and the hub.
  const bool on_hand = segment_distance(x, y, 0, 0, kHandX, kHandY) <= kStroke / 2;
  const bool on_hub = r <= kHub;
  // The conditional binds looser than ||, so any white part wins over the disc.
  return on_ring || on_caps || on_hand || on_hub ? Paint::White : Paint::Disc;
}

std::vector<std::uint8_t> draw(int size) {
  constexpr int kSamples = 8;
  const Rgb emerald = oklch_to_srgb(0.596, 0.145, 163.225);
  // Row-major RGBA, zero-filled, so pixels with no coverage stay fully transparent black.
  std::vector<std::uint8_t> rgba(std::size_t(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, a = 0;  // premultiplied sums
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at sub-pixel centres, shifted so the image centre is (0, 0). For size 16,
          // pixel 0, sample 0 this gives 0.0625 / 16 - 0.5 ≈ -0.496, outside the disc.
          const double x = (px + (sx + 0.5) / kSamples) / size - 0.5;
          const double y = (py + (sy + 0.5) / kSamples) / size - 0.5;
          switch (paint_at(x, y)) {
            case Paint::None: break;
            case Paint::Disc: r += emerald.r, g += emerald.g, b += emerald.b, a += 1; break;
            case Paint::White: r += 1, g += 1, b += 1, a += 1; break;
          }
        }
      }
      std::uint8_t* out = &rgba[(std::size_t(py) * size + px) * 4];
      // Dividing by a undoes the premultiplication, giving the straight (unassociated) colour the
      // PNG format stores.
      if (a > 0) {
        out[0] = std::uint8_t(std::lround(r / a * 255));
        out[1] = std::uint8_t(std::lround(g / a * 255));
        out[2] = std::uint8_t(std::lround(b / a * 255));
      }
      // Alpha is the covered fraction; 32 of 64 samples gives 127.5, rounded to 128.
      out[3] = std::uint8_t(std::lround(a / (kSamples * kSamples) * 255));
    }
  }
  return rgba;
}

// 8-bit RGBA PNG bytes of the icon at `size` × `size`.
std::vector<std::uint8_t> png_bytes(int size) {
  const std::vector<std::uint8_t> pixels = draw(size);
  // The simplified libpng API needs the struct zeroed apart from the fields set here.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(size);
  image.height = png_uint_32(size);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t length = 0;
  // A null buffer asks only for the needed length; a zero row stride lets libpng derive it from
  // the width and format.
  if (!png_image_write_to_memory(&image, nullptr, &length, 0, pixels.data(), 0, nullptr)) {
    std::cerr << "draw_icon: " << image.message << "\n";
    std::exit(1);
  }
  std::vector<std::uint8_t> out(length);
  if (!png_image_write_to_memory(&image, out.data(), &length, 0, pixels.data(), 0, nullptr)) {
    std::cerr << "draw_icon: " << image.message << "\n";
    std::exit(1);
  }
  // The second call sets length to the bytes actually written.
  out.resize(length);
  return out;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A stream that failed to open also fails here, so both cases exit with status 1.
  if (!out) {
    std::cerr << "draw_icon: cannot write " << path << "\n";
    std::exit(1);
  }
}

// ICNS lengths are big-endian.
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// ICO fields are little-endian, `bytes` wide.
void put_le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Apple icon container: "icns", total length, then (type, length, PNG) entries.
std::vector<std::uint8_t> icns() {
  // Four-character type codes with their pixel sizes; several sizes appear under two codes, and
  // each entry gets its own PNG.
  const std::pair<const char*, int> entries[] = {{"icp4", 16},  {"icp5", 32},  {"ic11", 32},  {"ic12", 64},
                                                 {"ic07", 128}, {"ic13", 256}, {"ic08", 256}, {"ic14", 512},
                                                 {"ic09", 512}, {"ic10", 1024}};
  std::vector<std::uint8_t> body;
  for (const auto& [type, size] : entries) {
    const auto png = png_bytes(size);
    body.insert(body.end(), type, type + 4);
    // An entry's length counts its 8-byte type and length header.
    put_be32(body, std::uint32_t(png.size() + 8));
    body.insert(body.end(), png.begin(), png.end());
  }
  std::vector<std::uint8_t> out{'i', 'c', 'n', 's'};
  // The total counts the 8-byte file header too.
  put_be32(out, std::uint32_t(body.size() + 8));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Windows icon container with PNG-compressed entries.
std::vector<std::uint8_t> ico() {
  const int sizes[] = {16, 24, 32, 48, 64, 256};
  std::vector<std::vector<std::uint8_t>> pngs;
  for (int s : sizes) pngs.push_back(png_bytes(s));

  std::vector<std::uint8_t> out;
  put_le(out, 0, 2);  // reserved
  put_le(out, 1, 2);  // type: icon
  put_le(out, std::uint32_t(pngs.size()), 2);
  // Images start after the 6-byte header and one 16-byte directory entry per size; with six sizes
  // the first begins at 102.
  std::uint32_t offset = std::uint32_t(6 + 16 * pngs.size());
  for (std::size_t i = 0; i < pngs.size(); ++i) {
    const std::uint8_t dim = sizes[i] >= 256 ? 0 : std::uint8_t(sizes[i]);  // 0 means 256
    out.push_back(dim);
    out.push_back(dim);
    out.push_back(0);    // no palette
    out.push_back(0);    // reserved
    put_le(out, 1, 2);   // colour planes
    put_le(out, 32, 2);  // bits per pixel
    put_le(out, std::uint32_t(pngs[i].size()), 4);
    put_le(out, offset, 4);
    offset += std::uint32_t(pngs[i].size());
  }
  for (const auto& png : pngs) out.insert(out.end(), png.begin(), png.end());
  return out;
}

// The same mark as a scalable drawing for the desktop's icon theme.
std::string svg() {
  constexpr double kSize = 256, c = kSize / 2;
  const Rgb emerald = oklch_to_srgb(0.596, 0.145, 163.225);
  // Seven characters plus the terminator; the clamped channels keep each value within two hex
  // digits.
  char fill[8];
  std::snprintf(fill, sizeof fill, "#%02x%02x%02x", int(std::lround(emerald.r * 255)),
                int(std::lround(emerald.g * 255)), int(std::lround(emerald.b * 255)));
  const double end = kSweep * kPi / 180;
  char text[1024];
  // The arc starts at the top of the ring (128, 53.76) with radius 74.24, the large-arc flag set
  // because 270 exceeds 180, sweeps clockwise in SVG's y-down frame, and ends at (53.76, 128).
  // Round line caps give the same ends as the raster caps.
  std::snprintf(text, sizeof text,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
                "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"%s\"/>\n"
                "  <g fill=\"none\" stroke=\"#ffffff\" stroke-width=\"%g\" stroke-linecap=\"round\">\n"
                "    <path d=\"M %g %g A %g %g 0 %d 1 %g %g\"/>\n"
                "    <path d=\"M %g %g L %g %g\"/>\n"
                "  </g>\n"
                "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"#ffffff\"/>\n"
                "</svg>\n",
                c, c, kDisc * kSize, fill, kStroke * kSize, c, c - kRing * kSize, kRing * kSize, kRing * kSize,
                kSweep > 180 ? 1 : 0, c + kRing * kSize * std::sin(end), c - kRing * kSize * std::cos(end), c, c,
                c + kHandX * kSize, c + kHandY * kSize, c, c, kHub * kSize);
  return text;
}

}  // namespace

// A wrong argument count exits with status 2; a failed write exits with 1.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: draw_icon <output folder>\n";
    return 2;
  }
  const std::string dir = argv[1];
  write_file(dir + "/32x32.png", png_bytes(32));
  write_file(dir + "/128x128.png", png_bytes(128));
  // The @2x file is the 256-pixel render.
  write_file(dir + "/128x128@2x.png", png_bytes(256));
  write_file(dir + "/icon.icns", icns());
  write_file(dir + "/icon.ico", ico());
  const std::string vector = svg();
  write_file(dir + "/icon.svg", std::vector<std::uint8_t>(vector.begin(), vector.end()));
  return 0;
}
