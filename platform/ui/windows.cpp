// Windows of the headless user-interface shim: the registry, application
// windows, geometry and painting, texts, enabling and focus, and message
// delivery.
#include "ui_windows.h"

#include <cstring>
#include <map>

namespace ui {
namespace {

// Keeps the shim's live windows in a map from numeric handle to window and carries out the calls
// made on them. The exported functions look a handle up under one recursive lock, mostly through
// withWindow, and return a failure value when it names no window. Messages go through deliver,
// which copies the dialog procedure under the lock and calls it after letting go. The map and the
// lock are allocated once and not destroyed, so they stay usable while other static objects are
// torn down at exit.
std::map<uintptr_t, WindowPtr>& registry() {
    static auto* windows = new std::map<uintptr_t, WindowPtr>;
    return *windows;
}

// Grows by 4 per window (0x100, 0x104, 0x108) and is not wound back when a window goes, so a stale
// handle does not come to name a newer window. Guarded by windowLock().
uintptr_t g_next_handle = 0x100;

}  // namespace

// Recursive, so code that already holds it can call a function that takes it again, such as
// registerWindow.
std::recursive_mutex& windowLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

UI_HWND registerWindow(WindowPtr window) {
    std::lock_guard<std::recursive_mutex> lock(windowLock());
    uintptr_t handle = g_next_handle;
    g_next_handle += 4;
    registry()[handle] = std::move(window);
    return reinterpret_cast<UI_HWND>(handle);
}

// The pointer is good only while the lock is held: once it is released, another thread may
// unregister the window and free it. A null handle finds nothing, since handles start at 0x100.
Window* findWindow(UI_HWND handle) {
    auto it = registry().find(reinterpret_cast<uintptr_t>(handle));
    return it != registry().end() ? it->second.get() : nullptr;
}

// The first control in the dialog's list wins when two share an id. Listed controls that are no
// longer registered are skipped, and *handle is written only on success.
Window* findControl(UI_HWND dialog, int32_t id, UI_HWND* handle) {
    Window* d = findWindow(dialog);
    if (d == nullptr || d->kind != Kind::Dialog) return nullptr;
    for (UI_HWND h : d->controls) {
        Window* c = findWindow(h);
        if (c != nullptr && c->id == id) {
            if (handle != nullptr) *handle = h;
            return c;
        }
    }
    return nullptr;
}

namespace {

void wipe(std::string& text) {
    // Writing through a volatile pointer keeps the compiler from dropping stores to text that is
    // about to be discarded. The clear comes last because the loop needs the old size.
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = '\0';
    text.clear();
}

bool holdsPassword(const Window& w) {
    return w.kind == Kind::Edit && (w.style & STYLE_ES_PASSWORD) != 0;
}

}  // namespace

void replaceText(Window& window, std::string text) {
    // Must come before the assignment, which may release the old buffer or hand it to the
    // parameter.
    if (holdsPassword(window)) wipe(window.text);
    window.text = std::move(text);
}

UI_HWND& focusWindow() {
    static UI_HWND focus = nullptr;
    return focus;
}

void unregisterWindow(UI_HWND handle) {
    if (focusWindow() == handle) focusWindow() = nullptr;
    // Wiped before the erase, which drops the registry's reference and may free the window.
    if (Window* w = findWindow(handle); w != nullptr && holdsPassword(*w)) wipe(w->text);
    registry().erase(reinterpret_cast<uintptr_t>(handle));
}

// Runs in two phases: look up and copy under the lock, then call without it. A non-zero answer
// from the procedure ends the delivery; zero falls through to the default handling. Windows other
// than dialogs have no procedure called and get the defaults at once.
intptr_t deliver(UI_HWND window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    ui_dialog_proc proc = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(windowLock());
        Window* w = findWindow(window);
        if (w == nullptr) return 0;
        if (message == UI_WM_PAINT) ++w->paints;
        if (w->kind == Kind::Dialog) proc = w->proc;
    }
    intptr_t handled = proc != nullptr ? proc(window, message, wparam, lparam) : 0;
    if (handled != 0) return handled;
    switch (message) {
        case UI_WM_CLOSE: {
            bool is_dialog = false;
            {
                std::lock_guard<std::recursive_mutex> lock(windowLock());
                // Looked up afresh, because the procedure ran without the lock and may have
                // destroyed the window.
                Window* w = findWindow(window);
                is_dialog = w != nullptr && w->kind == Kind::Dialog;
            }
            if (!is_dialog) return 0;
            // Closing a dialog becomes a click on Cancel, so the procedure needs only one path for
            // both; lparam is 0 as no control sent it.
            deliver(window, UI_WM_COMMAND, UI_MAKEWPARAM(UI_IDCANCEL, UI_BN_CLICKED), 0);
            return 1;
        }
        case UI_WM_PAINT: return 1;
        default: return 0;
    }
}

void notifyParent(UI_HWND control, uint16_t code) {
    UI_HWND dialog = nullptr;
    int32_t id = 0;
    {
        // Parent and id are copied out so that the lock is free again when deliver calls the
        // dialog procedure.
        std::lock_guard<std::recursive_mutex> lock(windowLock());
        Window* c = findWindow(control);
        if (c == nullptr) return;
        dialog = c->parent;
        id = c->id;
    }
    deliver(dialog, UI_WM_COMMAND, UI_MAKEWPARAM(id, code), reinterpret_cast<intptr_t>(control));
}

}  // namespace ui

using namespace ui;

namespace {

// Runs `f` on the live window of a handle under the lock; `fail` otherwise.
template <typename R, typename F>
R withWindow(UI_HWND handle, R fail, F&& f) {
    // Held for the whole of `f`, so `f` must not deliver messages: a dialog procedure would then
    // run under the lock.
    std::lock_guard<std::recursive_mutex> lock(windowLock());
    Window* w = findWindow(handle);
    return w != nullptr ? f(*w) : fail;
}

uint32_t copyText(const std::string& text, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) return 0;
    // One byte is kept for the terminator: "hello" into a buffer of 4 gives n = 3, stores "hel"
    // and returns 3.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<uint32_t>(n);
}

}  // namespace

extern "C" UI_HWND uiCreateWindow(const char* title, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
    auto w = std::make_shared<Window>();
    w->kind = Kind::App;
    w->text = title != nullptr ? title : "";
    // The rectangle holds edges, not sizes. A negative size counts as zero: x = 10 with width -5
    // gives a right edge of 10.
    w->rect = {x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
    return registerWindow(std::move(w));
}

extern "C" int uiDestroyWindow(UI_HWND window) {
    std::lock_guard<std::recursive_mutex> lock(windowLock());
    Window* w = findWindow(window);
    if (w == nullptr) return 0;
    if (w->kind == Kind::Dialog) {
        for (UI_HWND c : w->controls) unregisterWindow(c);
        // Has to precede unregisterWindow below, which may free the window that previous_active is
        // read from.
        if (uiGetActiveWindow() == window) uiSetActiveWindow(w->previous_active);
    }
    unregisterWindow(window);
    return 1;
}

extern "C" int uiIsWindow(UI_HWND window) {
    return withWindow(window, 0, [](Window&) { return 1; });
}

extern "C" UI_HWND uiGetParent(UI_HWND window) {
    return withWindow(window, static_cast<UI_HWND>(nullptr), [](Window& w) {
        // An owner may be destroyed before the window it owns, so a parent that is no longer live
        // is reported as null.
        return findWindow(w.parent) != nullptr ? w.parent : nullptr;
    });
}

extern "C" UI_HWND uiGetDlgItem(UI_HWND dialog, int32_t id) {
    std::lock_guard<std::recursive_mutex> lock(windowLock());
    UI_HWND handle = nullptr;
    return findControl(dialog, id, &handle) != nullptr ? handle : nullptr;
}

extern "C" int32_t uiGetDialogId(UI_HWND dialog) {
    // Controls keep their own id in the same field, hence the check of the kind.
    return withWindow(dialog, -1, [](Window& w) { return w.kind == Kind::Dialog ? w.id : -1; });
}

extern "C" int uiGetWindowRect(UI_HWND window, ui_rect* rect) {
    if (rect == nullptr) return 0;
    return withWindow(window, 0, [&](Window& w) {
        *rect = w.rect;
        return 1;
    });
}

extern "C" int uiMoveWindow(UI_HWND window, int32_t x, int32_t y, int32_t width, int32_t height,
                            int repaint) {
    const int moved = withWindow(window, 0, [&](Window& w) {
        w.rect = {x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
        return 1;
    });
    // Painting waits until withWindow has released the lock, since deliver may run a dialog
    // procedure.
    if (moved && repaint) deliver(window, UI_WM_PAINT, 0, 0);
    return moved;
}

extern "C" int uiUpdateWindow(UI_HWND window) {
    if (!uiIsWindow(window)) return 0;
    deliver(window, UI_WM_PAINT, 0, 0);
    return 1;
}

extern "C" uint32_t uiGetPaintCount(UI_HWND window) {
    return withWindow(window, 0u, [](Window& w) { return w.paints; });
}

extern "C" intptr_t uiSendMessage(UI_HWND window, uint32_t message, uintptr_t wparam,
                                  intptr_t lparam) {
    return deliver(window, message, wparam, lparam);
}

extern "C" intptr_t uiSetWindowData(UI_HWND window, intptr_t value) {
    return withWindow(window, static_cast<intptr_t>(0), [&](Window& w) {
        const intptr_t previous = w.data;
        w.data = value;
        return previous;
    });
}

extern "C" intptr_t uiGetWindowData(UI_HWND window) {
    return withWindow(window, static_cast<intptr_t>(0), [](Window& w) { return w.data; });
}

extern "C" int uiSetWindowText(UI_HWND window, const char* text) {
    return withWindow(window, 0, [&](Window& w) {
        replaceText(w, text != nullptr ? text : "");
        // Text set directly need not match a list item, so the combo box no longer counts any item
        // as selected.
        if (w.kind == Kind::Combo) w.selection = -1;
        return 1;
    });
}

extern "C" uint32_t uiGetWindowText(UI_HWND window, char* buffer, uint32_t size) {
    // Emptied before the lookup, so a dead handle leaves an empty string and not the buffer's
    // earlier contents.
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return withWindow(window, 0u, [&](Window& w) { return copyText(w.text, buffer, size); });
}

extern "C" uint32_t uiGetWindowTextLength(UI_HWND window) {
    return withWindow(window, 0u, [](Window& w) { return static_cast<uint32_t>(w.text.size()); });
}

extern "C" int uiSetDlgItemText(UI_HWND dialog, int32_t id, const char* text) {
    // An unknown id yields a null handle, which uiSetWindowText answers with 0.
    return uiSetWindowText(uiGetDlgItem(dialog, id), text);
}

extern "C" uint32_t uiGetDlgItemText(UI_HWND dialog, int32_t id, char* buffer, uint32_t size) {
    return uiGetWindowText(uiGetDlgItem(dialog, id), buffer, size);
}

extern "C" int uiEnableWindow(UI_HWND window, int enable) {
    return withWindow(window, 0, [&](Window& w) {
        w.enabled = enable != 0;
        // A disabled window cannot hold the focus; uiSetFocus keeps the same rule by refusing
        // disabled windows.
        if (!w.enabled && focusWindow() == window) focusWindow() = nullptr;
        return 1;
    });
}

extern "C" int uiIsWindowEnabled(UI_HWND window) {
    return withWindow(window, 0, [](Window& w) { return w.enabled ? 1 : 0; });
}

extern "C" int uiSetFocus(UI_HWND window) {
    return withWindow(window, 0, [&](Window& w) {
        if (!w.enabled) return 0;
        focusWindow() = window;
        return 1;
    });
}

extern "C" UI_HWND uiGetFocus(void) {
    std::lock_guard<std::recursive_mutex> lock(windowLock());
    // Checked against the registry, so a handle that is no longer live is not returned.
    return findWindow(focusWindow()) != nullptr ? focusWindow() : nullptr;
}
