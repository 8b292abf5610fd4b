// Reading menu resources (the format is described in win/menu.h).
#include <cstring>

#include "menu_store.h"

namespace handset::shell {

namespace {

constexpr int kMaxDepth = 8;

// A cursor over the resource bytes. `at_` moves only after the remaining size was checked, so it
// never passes `size_` and the subtraction in Word cannot wrap. Words are copied with memcpy, so
// the data may start at any alignment.
class TemplateReader {
  public:
    TemplateReader(const void* data, size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size) {}

    bool Word(WORD* value) {
        if (data_ == nullptr || size_ - at_ < sizeof(WORD)) {
            return false;
        }
        std::memcpy(value, data_ + at_, sizeof(WORD));
        at_ += sizeof(WORD);
        return true;
    }

    bool Text(std::u16string* text) {
        text->clear();
        for (WORD c; Word(&c);) {
            if (c == 0) {
                return true;
            }
            text->push_back(static_cast<char16_t>(c));
        }
        // The data ended before the terminating zero; `text` holds what was read so far.
        return false;
    }

  private:
    const unsigned char* data_;
    size_t size_;
    size_t at_ = 0;
};

// Reads one level of items into `menu`; call with ShellMutex() held. On failure the
// popups already read stay with `menu` and go when the caller destroys it.
bool ReadLevel(TemplateReader& reader, Menu& menu, int depth) {
    // Bounds the recursion on hostile or broken nesting: the top level is 0, so nine levels are
    // read and a tenth fails the whole menu.
    if (depth > kMaxDepth) {
        return false;
    }
    while (true) {
        WORD flags;
        if (!reader.Word(&flags)) {
            return false;
        }
        MenuItem item;
        item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
        if (flags & MF_POPUP) {
            item.id = static_cast<UINT>(-1);
            if (!reader.Text(&item.text)) {
                return false;
            }
            auto popup = std::make_unique<Menu>();
            Menu* inner = popup.get();
            // The popup enters the store, and its handle enters `menu`, before its own items are
            // read. Should the nested read fail, destroying the top menu still reaches it. `inner`
            // stays valid because the store holds the Menu through a unique_ptr, which later
            // insertions do not move.
            item.popup = AddMenuLocked(std::move(popup));
            menu.items.push_back(item);
            if (!ReadLevel(reader, *inner, depth + 1)) {
                return false;
            }
        } else {
            WORD id;
            if (!reader.Word(&id) || !reader.Text(&item.text)) {
                return false;
            }
            item.id = id;
            // An item with neither command nor text is a separator even without the flag.
            if (id == 0 && item.text.empty()) {
                item.flags |= MF_SEPARATOR;
            }
            menu.items.push_back(item);
        }
        // These are the flags of this level's item, tested after its popup was read; the MF_END
        // that closed the nested level does not close this one.
        if (flags & MF_END) {
            return true;
        }
    }
}

} // namespace

HMENU MenuFromTemplate(const void* data, size_t size) {
    TemplateReader reader(data, size);
    WORD version;
    WORD headerSize;
    if (!reader.Word(&version) || !reader.Word(&headerSize) || version != 0 || headerSize != 0) {
        return nullptr;
    }
    ShellLock lock(ShellMutex());
    auto menu = std::make_unique<Menu>();
    Menu* top = menu.get();
    // The top menu is stored before it is filled, so one DestroyMenuLocked call clears up
    // everything a failed read leaves behind.
    HMENU handle = AddMenuLocked(std::move(menu));
    if (!ReadLevel(reader, *top, 0)) {
        DestroyMenuLocked(handle);
        return nullptr;
    }
    return handle;
}

} // namespace handset::shell

using namespace handset::shell;

HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    HRSRC resource = FindResourceW(instance, name, RT_MENU);
    HGLOBAL loaded = resource != nullptr ? LoadResource(instance, resource) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    HMENU menu =
        data != nullptr ? MenuFromTemplate(data, SizeofResource(instance, resource)) : nullptr;
    // A missing resource and a malformed one give the same error.
    if (menu == nullptr) {
        SetLastError(ERROR_RESOURCE_NOT_FOUND);
    }
    return menu;
}
