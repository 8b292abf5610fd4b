// Screenshots: surfaces to and from 8-bit RGB PNG files.
#include <png.h>

#include <cstring>

#include "handset/surface.h"

namespace handset::gdi {

bool WritePng(const Surface& surface, const std::string& path, int scale) {
    if (scale < 1 || surface.width <= 0 || surface.height <= 0)
        return false;
    if (surface.pixels.size() != static_cast<size_t>(surface.width) * surface.height)
        return false;
    const size_t width = static_cast<size_t>(surface.width) * scale;
    const size_t height = static_cast<size_t>(surface.height) * scale;
    std::vector<png_byte> rgb(width * height * 3);
    for (size_t y = 0; y < height; ++y) {
        const uint32_t* source = surface.pixels.data() + (y / scale) * surface.width;
        png_byte* out = rgb.data() + y * width * 3;
        for (size_t x = 0; x < width; ++x) {
            uint32_t p = source[x / scale];
            out[3 * x] = static_cast<png_byte>(p >> 16);
            out[3 * x + 1] = static_cast<png_byte>(p >> 8);
            out[3 * x + 2] = static_cast<png_byte>(p);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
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
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    surface->width = static_cast<int>(image.width);
    surface->height = static_cast<int>(image.height);
    surface->pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < surface->pixels.size(); ++i) {
        const png_byte* p = rgb.data() + 3 * i;
        surface->pixels[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    return true;
}

} // namespace handset::gdi
