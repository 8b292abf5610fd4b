#include "widen.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace handset::mapi {

bool WidenAscii(const unsigned char* from, size_t size, char16_t* to) {
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen at a time, the last sixteen overlapping those before: a text of a hundred
    // letters is a few turns.
    if (size >= 16) {
        const __m128i zero = _mm_setzero_si128();
        auto widen16 = [&](size_t at) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
            if (_mm_movemask_epi8(bytes) != 0) {
                return false;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 8),
                             _mm_unpackhi_epi8(bytes, zero));
            return true;
        };
        for (; i + 16 <= size; i += 16) {
            if (!widen16(i)) {
                return false;
            }
        }
        return i == size || widen16(size - 16);
    }
#endif
    for (; i + 8 <= size; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, from + i, 8);
        if ((eight & 0x8080'8080'8080'8080ull) != 0) {
            return false;
        }
        for (size_t k = 0; k < 8; ++k) {
            to[i + k] = from[i + k];
        }
    }
    for (; i < size; ++i) {
        if (from[i] >= 0x80) {
            return false;
        }
        to[i] = from[i];
    }
    return true;
}

} // namespace handset::mapi
