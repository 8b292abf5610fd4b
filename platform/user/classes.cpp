// Window classes: registered by name, found by name or atom.
#include "window_state.h"

#include "handset/faults.h"

namespace handset::user {

namespace {

// A name that fits in 16 bits is an atom, not a pointer, so it is compared by number and never
// read as text. Null has to be turned away first because it also passes IS_INTRESOURCE and would
// be looked up as atom 0. The caller holds S().lock, since the list is walked here without taking
// it.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name) {
    if (!name) {
        return nullptr;
    }
    for (auto& cls : S().classes) {
        if (IS_INTRESOURCE(name) ? cls->atom == LOWORD(reinterpret_cast<ULONG_PTR>(name))
                                 : SameName(cls->name, name)) {
            return cls;
        }
    }
    return nullptr;
}

} // namespace

// Registered classes are searched first, so an application class called "Dialog" wins over the
// built-in one. The fallback matches by name only, and the IS_INTRESOURCE test keeps an atom from
// being read as a string.
std::shared_ptr<WindowClass> FindClassByName(LPCWSTR name) {
    Lock lock(S().lock);
    if (auto cls = FindClass(name)) {
        return cls;
    }
    if (!IS_INTRESOURCE(name) && name && SameName(name, DialogClass()->name)) {
        return DialogClass();
    }
    return nullptr;
}

// Built once, on the first call, and kept out of S().classes. UnregisterClassW therefore cannot
// remove it, and the duplicate test in RegisterClassW does not see it.
std::shared_ptr<WindowClass> DialogClass() {
    static std::shared_ptr<WindowClass> dialog = [] {
        auto cls = std::make_shared<WindowClass>();
        cls->name = u"Dialog";
        cls->atom = 0x8002;
        cls->proc = DialogWindowProc;
        cls->windowExtra = DLGWINDOWEXTRA;
        cls->background = GetSysColorBrush(COLOR_WINDOW);
        return cls;
    }();
    return dialog;
}

} // namespace handset::user

using namespace handset::user;

ATOM WINAPI RegisterClassW(const WNDCLASSW* wndClass) {
    if (handset::faults::Check("RegisterClassW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // IS_INTRESOURCE must be tested before the first character is read, because an atom is not a
    // readable address. A negative cbClsExtra would turn into a huge size in the cast further
    // down.
    if (!wndClass || !wndClass->lpszClassName || IS_INTRESOURCE(wndClass->lpszClassName) ||
        !wndClass->lpszClassName[0] || wndClass->cbClsExtra < 0 || wndClass->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Held from the duplicate search to the push_back, so two threads cannot both register the
    // same name.
    Lock lock(S().lock);
    for (auto& cls : S().classes) {
        if (SameName(cls->name, wndClass->lpszClassName)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = wndClass->lpszClassName;
    cls->atom = S().nextAtom++;
    cls->style = wndClass->style;
    cls->proc = wndClass->lpfnWndProc;
    cls->windowExtra = wndClass->cbWndExtra;
    cls->instance = wndClass->hInstance;
    cls->background = wndClass->hbrBackground;
    cls->classExtra.assign(static_cast<size_t>(wndClass->cbClsExtra), 0);
    S().classes.push_back(cls);
    return cls->atom;
}

// Takes a name or an atom and ignores the instance. Erasing drops only the list's reference; a
// shared pointer held elsewhere keeps the class object alive.
BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE) {
    Lock lock(S().lock);
    auto& classes = S().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (IS_INTRESOURCE(className)
                ? (*it)->atom == LOWORD(reinterpret_cast<ULONG_PTR>(className))
                : SameName((*it)->name, className)) {
            // Windows are matched by class object, not by name, and a single one is enough to
            // refuse the removal.
            for (auto& [handle, window] : S().windows) {
                if (window->cls == *it) {
                    SetLastError(ERROR_CLASS_HAS_WINDOWS);
                    return FALSE;
                }
            }
            classes.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL WINAPI GetClassInfoW(HINSTANCE, LPCWSTR className, LPWNDCLASSW wndClass) {
    auto cls = FindClassByName(className);
    if (!cls || !wndClass) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    Lock lock(S().lock);
    *wndClass = WNDCLASSW{};
    wndClass->style = cls->style;
    wndClass->lpfnWndProc = cls->proc;
    wndClass->cbClsExtra = static_cast<int>(cls->classExtra.size());
    wndClass->cbWndExtra = cls->windowExtra;
    wndClass->hInstance = cls->instance;
    wndClass->hbrBackground = cls->background;
    wndClass->lpszClassName = cls->name.c_str();
    return TRUE;
}

// Copies as much of the name as fits and always terminates it. With "Dialog" and maxCount 4, count
// is min(6, 3) = 3, so the buffer gets "Dia" and a zero, and 3 is returned.
int WINAPI GetClassNameW(HWND hwnd, LPWSTR className, int maxCount) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    if (!window || !className || maxCount <= 0) {
        // A valid window means the buffer or its size was at fault, so the error tells the two
        // cases apart.
        SetLastError(window ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::u16string& name = window->cls->name;
    int count = std::min<int>(static_cast<int>(name.size()), maxCount - 1);
    std::copy_n(name.begin(), count, className);
    className[count] = 0;
    return count;
}
