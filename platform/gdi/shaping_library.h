// HarfBuzz and FriBidi, loaded the first time a text needs shaping or reordering: a start
// whose first screen is plain Latin never maps them (nor the libraries they bring), whose
// relocations would cost every start.
#pragma once

#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

namespace handset::gdi {

// The calls of HarfBuzz (its FreeType fonts included) the drawing makes.
#define VT_HARFBUZZ_CALLS(X)                                                                       \
    X(hb_buffer_add_utf16)                                                                         \
    X(hb_buffer_clear_contents)                                                                    \
    X(hb_buffer_create)                                                                            \
    X(hb_buffer_get_glyph_infos)                                                                   \
    X(hb_buffer_get_glyph_positions)                                                               \
    X(hb_buffer_set_direction)                                                                     \
    X(hb_buffer_set_language)                                                                      \
    X(hb_buffer_set_script)                                                                        \
    X(hb_font_create_sub_font)                                                                     \
    X(hb_font_destroy)                                                                             \
    X(hb_font_funcs_create)                                                                        \
    X(hb_font_funcs_make_immutable)                                                                \
    X(hb_font_funcs_set_glyph_h_advance_func)                                                      \
    X(hb_font_get_glyph_h_advance)                                                                 \
    X(hb_font_set_funcs)                                                                           \
    X(hb_ft_font_create_referenced)                                                                \
    X(hb_ft_font_set_load_flags)                                                                   \
    X(hb_language_get_default)                                                                     \
    X(hb_shape)                                                                                    \
    X(hb_unicode_funcs_get_default)                                                                \
    X(hb_unicode_script)

// The calls of FriBidi the drawing makes.
#define VT_FRIBIDI_CALLS(X)                                                                        \
    X(fribidi_get_bidi_types)                                                                      \
    X(fribidi_get_bracket_types)                                                                   \
    X(fribidi_get_par_embedding_levels_ex)                                                         \
    X(fribidi_reorder_line)

struct ShapingLibrary {
#define VT_SHAPING_POINTER(name) decltype(&::name) name = nullptr;
    VT_HARFBUZZ_CALLS(VT_SHAPING_POINTER)
    VT_FRIBIDI_CALLS(VT_SHAPING_POINTER)
#undef VT_SHAPING_POINTER
};

// The libraries, loaded by the first call of the process. They are installed with the
// platform: a process that cannot load them stops with the reason, as if they were linked.
const ShapingLibrary& Shaping();

} // namespace handset::gdi
