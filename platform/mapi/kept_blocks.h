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
        if (kKeepFreedBlocks && count_ < Kept && !closed_) {
            if (!owned_) {
                (void)&owner_; // made on the thread's first use, to free what it keeps at its end
                owned_ = true;
            }
            auto* link = static_cast<Link*>(block);
            link->next = kept_;
            kept_ = link;
            ++count_;
            return;
        }
        std::free(block);
    }

  private:
    struct Link {
        Link* next;
    };
    // The list is trivially destroyed, so that blocks freed while the thread ends still
    // find it; the owner frees them and keeps nothing after that.
    struct Owner {
        ~Owner() {
            closed_ = true;
            while (kept_ != nullptr) {
                Link* next = kept_->next;
                std::free(kept_);
                kept_ = next;
            }
            count_ = 0;
        }
    };

    static thread_local inline Link* kept_ = nullptr;
    static thread_local inline size_t count_ = 0;
    static thread_local inline bool closed_ = false;
    static thread_local inline bool owned_ = false;
    static thread_local inline Owner owner_;
};

} // namespace handset::mapi
