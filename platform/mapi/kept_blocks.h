// A thread's few freed blocks of one size, handed out again: the buffers and messages a
// folder read makes and frees once for every message it reads. Under AddressSanitizer
// nothing is kept, so that every use of a freed block stays visible.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace handset::mapi {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kKeepFreedBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kKeepFreedBlocks = false;
#else
inline constexpr bool kKeepFreedBlocks = true;
#endif
#else
inline constexpr bool kKeepFreedBlocks = true;
#endif

template <size_t Size, size_t Kept> class KeptBlocks {
    static_assert(Size >= sizeof(void*));

  public:
    // A block of Size bytes (null when out of memory).
    static void* Take() {
        if (kept_ != nullptr) {
            Link* block = kept_;
            kept_ = block->next;
            --count_;
            return block;
        }
        return std::malloc(Size);
    }

    static void Give(void* block) {
        if (kKeepFreedBlocks && count_ < Kept) [[likely]] {
            Keep(block);
            return;
        }
        GiveElsewhere(block);
    }

  private:
    struct Link {
        Link* next;
    };

    static void Keep(void* block) {
        auto* link = static_cast<Link*>(block);
        link->next = kept_;
        kept_ = link;
        ++count_;
    }

    // A thread counts as full until its first block is given: the owner is made then, to
    // free what it keeps at its end, and from that end on every block is freed.
    [[gnu::noinline]] static void GiveElsewhere(void* block) {
        if (kKeepFreedBlocks && !owned_) {
            (void)&owner_;
            owned_ = true;
            count_ = 0;
            Keep(block);
            return;
        }
        std::free(block);
    }

    // The list is trivially destroyed, so that blocks freed while the thread ends still
    // find it; the owner frees them and keeps nothing after that.
    struct Owner {
        ~Owner() {
            while (kept_ != nullptr) {
                Link* next = kept_->next;
                std::free(kept_);
                kept_ = next;
            }
            count_ = Kept;
        }
    };

    static thread_local inline Link* kept_ = nullptr;
    static thread_local inline size_t count_ = Kept;
    static thread_local inline bool owned_ = false;
    static thread_local inline Owner owner_;
};

} // namespace handset::mapi
