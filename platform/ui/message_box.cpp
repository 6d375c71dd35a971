// Message boxes of the headless user-interface shim.
#include "vyrui.h"

#include <mutex>

namespace {

// Answers each message box through the registered responder, or with a default button when none is
// set; the mutex keeps the responder and its context together as one pair.
std::mutex g_ui_mutex;
ui_message_box_responder g_responder = nullptr;
void* g_responder_context = nullptr;

// Only the low four bits of the style pick the button set; with a choice of two, the declining
// button is the answer.
int default_button(uint32_t style) {
    switch (style & 0xFu) {
        case UI_MB_OKCANCEL: return UI_IDCANCEL;
        case UI_MB_YESNO: return UI_IDNO;
        default: return UI_IDOK;
    }
}

}  // namespace

extern "C" void uiSetMessageBoxResponder(ui_message_box_responder responder, void* context) {
    std::lock_guard<std::mutex> lock(g_ui_mutex);
    g_responder = responder;
    g_responder_context = context;
}

extern "C" int uiMessageBox(UI_HWND owner, const char* text, const char* caption, uint32_t style) {
    ui_message_box_responder responder;
    void* context;
    {
        // Copies the pair and unlocks before the call, so a responder may itself call these
        // functions.
        std::lock_guard<std::mutex> lock(g_ui_mutex);
        responder = g_responder;
        context = g_responder_context;
    }
    if (responder == nullptr) {
        return default_button(style);
    }
    return responder(context, text != nullptr ? text : "", caption != nullptr ? caption : "",
                     style);
}
