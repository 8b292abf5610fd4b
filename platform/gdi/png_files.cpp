// Screenshots: surfaces to and from 8-bit RGB PNG files.
#include <png.h>

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "handset/surface.h"

namespace handset::gdi {

namespace {

// One row of the image: each surface pixel `scale` times, as 8-bit RGB.
void RgbRow(const uint32_t* source, int width, int scale, png_byte* out) {
    if (scale == 1) {
        int x = 0;
        // Four pixels are three words of RGB bytes (in a little-endian host's order).
        for (; std::endian::native == std::endian::little && x + 4 <= width; x += 4, out += 12) {
            const uint32_t a = source[x], b = source[x + 1], c = source[x + 2], d = source[x + 3];
            const uint32_t words[3] = {((a >> 16) & 0xFF) | (a & 0xFF00) | ((a & 0xFF) << 16) |
                                           (((b >> 16) & 0xFF) << 24),
                                       ((b >> 8) & 0xFF) | ((b & 0xFF) << 8) |
                                           (((c >> 16) & 0xFF) << 16) | (((c >> 8) & 0xFF) << 24),
                                       (c & 0xFF) | (((d >> 16) & 0xFF) << 8) |
                                           (((d >> 8) & 0xFF) << 16) | ((d & 0xFF) << 24)};
            std::memcpy(out, words, sizeof words);
        }
        for (; x < width; ++x, out += 3) {
            const uint32_t p = source[x];
            out[0] = static_cast<png_byte>(p >> 16);
            out[1] = static_cast<png_byte>(p >> 8);
            out[2] = static_cast<png_byte>(p);
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        RgbRow(source + x, 1, 1, out);
        for (int k = 1; k < scale; ++k)
            std::memcpy(out + 3 * k, out, 3);
        out += 3 * scale;
    }
}

// Writes the rows of `surface` to `file`, each `scale` times; false on any failure.
bool WriteImage(FILE* file, const Surface& surface, int scale) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<size_t>(surface.width) * scale * 3);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width) * scale,
                 static_cast<png_uint_32>(surface.height) * scale, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Screens are flat colour and text: unfiltered rows at the fastest level cost a
    // fraction of the default, and the files still come out smaller.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < surface.height; ++y) {
        RgbRow(surface.pixels.data() + static_cast<size_t>(y) * surface.width, surface.width, scale,
               row.data());
        for (int k = 0; k < scale; ++k)
            png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(const Surface& surface, const std::string& path, int scale) {
    if (scale < 1 || surface.width <= 0 || surface.height <= 0)
        return false;
    if (surface.pixels.size() != static_cast<size_t>(surface.width) * surface.height)
        return false;
    // errno tells a caller why the file could not be written.
    errno = 0;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = WriteImage(file, surface, scale);
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        const int reason = errno;
        std::remove(path.c_str());
        errno = reason;
    }
    return ok;
}

bool ReadPng(const std::string& path, Surface* surface) {
    if (!surface)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. libpng then converts to 8-bit RGB.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // The surface is changed only from here on, so a file that fails to decode leaves it as it
    // was.
    surface->width = static_cast<int>(image.width);
    surface->height = static_cast<int>(image.height);
    surface->pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < surface->pixels.size(); ++i) {
        const png_byte* p = rgb.data() + 3 * i;
        // The reverse of RgbRow: bytes 11 22 33 become 0x112233.
        surface->pixels[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    return true;
}

} // namespace handset::gdi
