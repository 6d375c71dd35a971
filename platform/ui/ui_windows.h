// The windows of the headless user-interface shim: the registry of live
// windows and the state each keeps. Handles are numbers the registry hands
// out (never addresses), so a stale or foreign handle names nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dialog_template.h"
#include "vyrui.h"

namespace ui {

enum class Kind : uint8_t {
    App,
    Dialog,
    Static,
    Edit,
    Combo,
    PushButton,
    RadioButton,
    GroupBox,
};

constexpr uint32_t DEFAULT_TEXT_LIMIT = 32767;

struct Window {
    Kind kind = Kind::App;
    int32_t id = -1;           // control id; template id of a dialog
    UI_HWND parent = nullptr;  // a control's dialog; a dialog's owner
    std::string text;
    ui_rect rect{};
    uint32_t style = 0;
    bool enabled = true;
    uint32_t paints = 0;
    intptr_t data = 0;
    // edit controls and combo boxes
    uint32_t limit = DEFAULT_TEXT_LIMIT;
    // combo boxes
    std::vector<std::string> items;
    int32_t selection = -1;
    // radio buttons
    bool checked = false;
    int32_t group = 0;
    // dialogs
    ui_dialog_proc proc = nullptr;
    std::vector<UI_HWND> controls;
    bool ended = false;
    intptr_t result = 0;
    UI_HWND previous_active = nullptr;
};

using WindowPtr = std::shared_ptr<Window>;

// The lock of every window's state. Never held while a dialog procedure or a
// responder runs.
std::recursive_mutex& windowLock();

// Registers a window; its new handle.
UI_HWND registerWindow(WindowPtr window);
// The live window of a handle, or null (call under windowLock()).
Window* findWindow(UI_HWND handle);
// A dialog's control of that id, or null (under windowLock()).
Window* findControl(UI_HWND dialog, int32_t id, UI_HWND* handle = nullptr);
// Forgets a window (under windowLock()); the focus and the active window
// leave it.
void unregisterWindow(UI_HWND handle);

// Replaces a window's text; the text of a password edit control is wiped
// first, so no freed block keeps a password (under windowLock()).
void replaceText(Window& window, std::string text);

// The focus window, or null (under windowLock()).
UI_HWND& focusWindow();

// Delivers a message to a window: a dialog's procedure, then the default
// handling. Takes no lock while the procedure runs.
intptr_t deliver(UI_HWND window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Sends WM_COMMAND (id, code) from a control to its dialog.
void notifyParent(UI_HWND control, uint16_t code);

}  // namespace ui
