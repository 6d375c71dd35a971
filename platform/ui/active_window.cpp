// The application's active window: null unless a test or embedding
// application has set one.
#include "vyrui.h"

#include <atomic>

namespace {
std::atomic<UI_HWND> g_active_window{nullptr};
}

extern "C" UI_HWND uiGetActiveWindow(void) { return g_active_window.load(); }

extern "C" void uiSetActiveWindow(UI_HWND window) { g_active_window.store(window); }
