// Dialogs of the headless user-interface shim: creation from templates,
// the modal run through the installed responder, modeless boxes, string
// tables.
#include <cstring>
#include <mutex>

#include "dialog_template.h"
#include "ui_windows.h"

using namespace ui;

namespace {

// Guards the responder and its context as a pair. It is separate from the window lock, and no
// function here holds both.
std::mutex g_responder_mutex;
ui_dialog_responder g_responder = nullptr;
void* g_responder_context = nullptr;

// A default push button becomes an ordinary one, so windows do not record by kind which button was
// the default.
Kind kindOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::Static: return Kind::Static;
        case ControlKind::Edit: return Kind::Edit;
        case ControlKind::Combo: return Kind::Combo;
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: return Kind::PushButton;
        case ControlKind::RadioButton: return Kind::RadioButton;
        case ControlKind::GroupBox: return Kind::GroupBox;
    }
    return Kind::Static;
}

// Makes the dialog and its controls; its handle. The position of the
// template is taken from the owner's top-left corner when the owner is a
// window of the shim.
UI_HWND makeDialog(const DialogTemplate& t, UI_HWND owner, ui_dialog_proc proc) {
    int32_t origin_x = 0, origin_y = 0;
    // Stays null when the owner is not a window of the shim; the dialog then has no parent and its
    // template position is used as it stands.
    UI_HWND known_owner = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(windowLock());
        if (Window* o = findWindow(owner)) {
            origin_x = o->rect.left;
            origin_y = o->rect.top;
            known_owner = owner;
        }
    }
    auto dialog = std::make_shared<Window>();
    dialog->kind = Kind::Dialog;
    dialog->id = t.id;
    dialog->parent = known_owner;
    dialog->text = t.caption;
    dialog->style = t.style;
    dialog->proc = proc;
    // Rectangles are absolute. With an owner at left 100, a dialog at x 10 and width 200 spans 110
    // to 310, and a control at x 5 inside it starts at 115.
    const int32_t left = origin_x + t.x, top = origin_y + t.y;
    dialog->rect = {left, top, left + t.width, top + t.height};
    // Taken before the move below empties the shared pointer; the controls are attached through
    // it.
    Window* raw = dialog.get();
    UI_HWND handle = registerWindow(std::move(dialog));

    std::lock_guard<std::recursive_mutex> lock(windowLock());
    int32_t group = 0;
    bool in_group = false;
    for (const ControlTemplate& ct : t.controls) {
        auto c = std::make_shared<Window>();
        c->kind = kindOf(ct.kind);
        c->id = ct.id;
        c->parent = handle;
        c->text = ct.text;
        c->style = ct.style;
        c->rect = {left + ct.x, top + ct.y, left + ct.x + ct.width, top + ct.y + ct.height};
        if (c->kind == Kind::RadioButton) {
            // Radio buttons in a row share a group; another kind of control or a STYLE_GROUP flag
            // starts a new one. Two buttons, a label and a third button get groups 1, 1 and 2.
            // uiUserClick clears buttons by this number.
            if (!in_group || (ct.style & STYLE_GROUP)) ++group;
            in_group = true;
            c->group = group;
        } else {
            in_group = false;
        }
        raw->controls.push_back(registerWindow(std::move(c)));
    }
    raw->previous_active = uiGetActiveWindow();
    return handle;
}

// The first control that takes the focus (a tab stop), or null.
UI_HWND firstTabStop(UI_HWND dialog) {
    std::lock_guard<std::recursive_mutex> lock(windowLock());
    Window* d = findWindow(dialog);
    if (d == nullptr) return nullptr;
    // Follows the order of the controls in the template, so the order there decides the initial
    // focus.
    for (UI_HWND h : d->controls) {
        Window* c = findWindow(h);
        if (c != nullptr && (c->style & STYLE_TABSTOP) && c->enabled) return h;
    }
    return nullptr;
}

// Copies the pair under the mutex so that the responder can be called later without it. A
// responder may therefore call uiSetDialogResponder itself, and a dialog already started keeps the
// one it was given.
bool responderInstalled(ui_dialog_responder* responder, void** context) {
    std::lock_guard<std::mutex> lock(g_responder_mutex);
    *responder = g_responder;
    *context = g_responder_context;
    return g_responder != nullptr;
}

bool dialogEnded(UI_HWND dialog, intptr_t* result) {
    std::lock_guard<std::recursive_mutex> lock(windowLock());
    Window* d = findWindow(dialog);
    // A dialog that no longer exists counts as ended and leaves *result untouched, so callers set
    // a default first.
    if (d == nullptr) return true;
    if (result != nullptr) *result = d->result;
    return d->ended;
}

// Creates the dialog and sends WM_INITDIALOG; null when it cannot be made.
UI_HWND startDialog(const char* resources, int32_t id, UI_HWND owner, ui_dialog_proc proc,
                    intptr_t param, ui_dialog_responder* responder, void** context) {
    // Without a responder nobody could answer the dialog, so it is refused before the template is
    // read or a window is made.
    if (proc == nullptr || !responderInstalled(responder, context)) return nullptr;
    DialogTemplate t;
    if (!findDialogTemplate(resources, id, &t)) return nullptr;
    UI_HWND dialog = makeDialog(t, owner, proc);
    const UI_HWND first = firstTabStop(dialog);
    // The procedure gets the proposed focus control with the message; a nonzero answer accepts it,
    // zero leaves the focus as the procedure set it.
    if (deliver(dialog, UI_WM_INITDIALOG, reinterpret_cast<uintptr_t>(first), param) != 0 &&
        first != nullptr)
        uiSetFocus(first);
    return dialog;
}

}  // namespace

extern "C" void uiSetDialogResponder(ui_dialog_responder responder, void* context) {
    std::lock_guard<std::mutex> lock(g_responder_mutex);
    g_responder = responder;
    g_responder_context = context;
}

extern "C" uint32_t uiLoadString(const char* resources, int32_t id, char* buffer, uint32_t size) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    std::string text;
    // A missing string and an empty one both return 0.
    if (!findString(resources, id, &text) || buffer == nullptr || size == 0) return 0;
    // Leaves room for the terminator, and the result counts the copied bytes: "Cancel" into 5
    // bytes stores "Canc" and returns 4. uiComboGetItemText returns the full length instead.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<uint32_t>(n);
}

extern "C" intptr_t uiDialogBoxParam(const char* resources, int32_t id, UI_HWND owner,
                                     ui_dialog_proc proc, intptr_t param) {
    ui_dialog_responder responder = nullptr;
    void* context = nullptr;
    UI_HWND dialog = startDialog(resources, id, owner, proc, param, &responder, &context);
    // No window exists at this point, so there is nothing to destroy; -1 tells the caller that the
    // dialog was not run.
    if (dialog == nullptr) return -1;
    // The procedure may already have ended the dialog while handling WM_INITDIALOG; the responder
    // is then not called. The final 1 marks a modal run, where uiCreateDialogParam passes 0.
    if (!dialogEnded(dialog, nullptr)) responder(context, dialog, id, 1);
    // A responder that leaves the dialog open closes it as its close box
    // would; a procedure that refuses even that ends it with Cancel.
    if (!dialogEnded(dialog, nullptr)) uiUserClose(dialog);
    intptr_t result = UI_IDCANCEL;
    // The call stores the dialog's result even when it has not ended, so Cancel is put back in
    // that case. If the dialog is already gone, the preset Cancel stands.
    if (!dialogEnded(dialog, &result)) result = UI_IDCANCEL;
    uiDestroyWindow(dialog);
    return result;
}

extern "C" UI_HWND uiCreateDialogParam(const char* resources, int32_t id, UI_HWND owner,
                                       ui_dialog_proc proc, intptr_t param) {
    ui_dialog_responder responder = nullptr;
    void* context = nullptr;
    UI_HWND dialog = startDialog(resources, id, owner, proc, param, &responder, &context);
    // The responder is called once and the dialog stays open afterwards; the caller owns the
    // handle and has to destroy it.
    if (dialog != nullptr) responder(context, dialog, id, 0);
    return dialog;
}

extern "C" int uiEndDialog(UI_HWND dialog, intptr_t result) {
    std::lock_guard<std::recursive_mutex> lock(windowLock());
    Window* d = findWindow(dialog);
    if (d == nullptr || d->kind != Kind::Dialog) return 0;
    // Just records the end and the result; the window remains until uiDestroyWindow, which lets
    // uiDialogBoxParam read the result after the procedure returns. A second call replaces the
    // result.
    d->ended = true;
    d->result = result;
    return 1;
}
