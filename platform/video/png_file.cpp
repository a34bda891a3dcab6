/*
 * Writes 0x00RRGGBB pixels as 8-bit RGB PNG files through libpng and reads such files back.
 * Writing uses the row interface, whose errors leave by longjmp; the jump stays inside one
 * function, while its caller owns the file, the row buffer and the error text. Reading uses
 * libpng's simplified interface, which reports failure by return value and needs no jump. The top
 * byte of a pixel is not stored and comes back as zero.
 */
#include "platform/video/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// What libpng's error handler hands back before it jumps out.
struct PngFailure {
  // A plain array, so the error handler allocates nothing; a longer message is cut to 255
  // characters.
  char message[256] = "";
};

// libpng requires that an error handler never return, hence the jump back to the setjmp in
// EncodeRows.
void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "unknown");
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints to stderr; a warning does not stop the encoding.
void OnPngWarning(png_structp, png_const_charp) {}

// Everything that libpng may jump out of, with nothing in it that needs a
// destructor: `row` is the caller's buffer of width * 3 bytes.
bool EncodeRows(std::FILE* file, const std::uint32_t* pixels, int width, int height, png_bytep row,
                PngFailure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  if (!png) {
    std::snprintf(failure.message, sizeof failure.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Any later libpng error lands here a second time with setjmp returning 1, the message already
  // filled in. `png` and `info` are not changed between setjmp and the jump, so their values still
  // hold for the cleanup.
  if (!info || setjmp(png_jmpbuf(png))) {
    if (!info) std::snprintf(failure.message, sizeof failure.message, "out of memory");
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Widened before multiplying: at the largest accepted size, 65536 x 65536, the product would
    // overflow an int.
    const std::uint32_t* source = pixels + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      // Shifts rather than a byte copy, so the order is red, green, blue on any machine:
      // 0x00123456 gives 12 34 56.
      row[x * 3 + 0] = static_cast<png_byte>(source[x] >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(source[x] >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(source[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// Written beside the target and renamed over it, so that a failure leaves an
// older file of that name as it was.
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height, std::string& error) {
  if (!pixels || width <= 0 || height <= 0 || width > 0x10000 || height > 0x10000) {
    error = "cannot write " + path + ": no picture of that size";
    return false;
  }
  const std::string partial = path + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  PngFailure failure;
  bool written = EncodeRows(file, pixels, width, height, row.data(), failure);
  if (!written) error = "cannot write " + path + ": " + failure.message;
  // Buffered bytes may reach the disk only now, so a full disk can show up here. Testing `written`
  // keeps the first error's message.
  if (std::fflush(file) != 0 && written) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    written = false;
  }
  // The close stands left of the && so that it runs after a failure too.
  if (std::fclose(file) != 0 && written) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    written = false;
  }
  if (written && std::rename(partial.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    written = false;
  }
  if (!written) std::remove(partial.c_str());
  return written;
}

bool ReadPng(const std::string& path, std::vector<std::uint32_t>& pixels, int& width, int& height, std::string& error) {
  png_image image;
  // The simplified interface expects a zeroed structure with its version set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = "cannot read " + path + ": " + image.message;
    return false;
  }
  // Set before PNG_IMAGE_SIZE, which depends on it; libpng converts other colour types to this
  // one.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    error = "cannot read " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  // The outputs are touched only from here on, so a failed read leaves the caller's picture and
  // size as they were.
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] =
        static_cast<std::uint32_t>(rgb[i * 3]) << 16 | static_cast<std::uint32_t>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
  return true;
}
