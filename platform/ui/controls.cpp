// Controls of the headless user-interface shim: buttons, text limits, combo
// boxes, and what a user does to them.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "ui_windows.h"

using namespace ui;

namespace {

// f runs with the window lock held, so the Window reference it gets must not be kept after the
// call. The type of fail alone fixes the return type, which is why uiGetTextLimit passes 0u.
template <typename R, typename F>
R withControl(UI_HWND dialog, int32_t id, R fail, F&& f) {
    std::lock_guard<std::recursive_mutex> lock(windowLock());
    Window* c = findControl(dialog, id);
    return c != nullptr ? f(*c) : fail;
}

// A missing control and a control of another kind both give fail, so callers cannot tell the two
// apart.
template <typename R, typename F>
R withCombo(UI_HWND dialog, int32_t id, R fail, F&& f) {
    return withControl(dialog, id, fail,
                       [&](Window& c) { return c.kind == Kind::Combo ? f(c) : fail; });
}

bool takesText(const Window& c) { return c.kind == Kind::Edit || c.kind == Kind::Combo; }

// Sorting and searching share this comparison, so "Pear" and "PEAR" count as the same item in
// both.
int compareNoCase(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str());
}

// The control a user action reaches: live, enabled and inside a dialog that
// is open.
Window* reachable(UI_HWND dialog, int32_t id, UI_HWND* handle) {
    // The caller must hold the window lock, since the result is a bare pointer. Program calls such
    // as uiComboSetCurSel skip these checks and also work on a disabled control. The handle is
    // passed out so that the parent can be notified once the lock is released.
    Window* d = findWindow(dialog);
    if (d == nullptr || d->kind != Kind::Dialog || !d->enabled || d->ended) return nullptr;
    Window* c = findControl(dialog, id, handle);
    return c != nullptr && c->enabled ? c : nullptr;
}

}  // namespace

// Sets this one button without notifying the parent and without clearing the others of its group;
// uiUserClick does both.
extern "C" int uiCheckDlgButton(UI_HWND dialog, int32_t id, int check) {
    return withControl(dialog, id, 0, [&](Window& c) {
        if (c.kind != Kind::RadioButton) return 0;
        c.checked = check == UI_BST_CHECKED;
        return 1;
    });
}

extern "C" int uiIsDlgButtonChecked(UI_HWND dialog, int32_t id) {
    return withControl(dialog, id, UI_BST_UNCHECKED, [](Window& c) {
        return c.kind == Kind::RadioButton && c.checked ? UI_BST_CHECKED : UI_BST_UNCHECKED;
    });
}

extern "C" int uiLimitText(UI_HWND dialog, int32_t id, uint32_t limit) {
    return withControl(dialog, id, 0, [&](Window& c) {
        if (!takesText(c)) return 0;
        // Zero restores the default limit. Text already in the control is not shortened here;
        // uiUserType applies the limit to what is typed later.
        c.limit = limit == 0 ? DEFAULT_TEXT_LIMIT : limit;
        return 1;
    });
}

extern "C" uint32_t uiGetTextLimit(UI_HWND dialog, int32_t id) {
    return withControl(dialog, id, 0u, [](Window& c) { return takesText(c) ? c.limit : 0u; });
}

extern "C" int32_t uiComboAddString(UI_HWND dialog, int32_t id, const char* text) {
    return withCombo(dialog, id, UI_CB_ERR, [&](Window& c) {
        std::string item = text != nullptr ? text : "";
        size_t at = c.items.size();
        if (c.style & STYLE_CBS_SORT) {
            // upper_bound puts a new item behind those that compare equal: adding "pear" to
            // "apple", "Pear" gives position 2. The search relies on the items already being in
            // this order.
            at = static_cast<size_t>(
                std::upper_bound(c.items.begin(), c.items.end(), item,
                                 [](const std::string& a, const std::string& b) {
                                     return compareNoCase(a, b) < 0;
                                 }) -
                c.items.begin());
        }
        c.items.insert(c.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        // An item inserted at or before the selected one moves it down by one, so the index
        // follows: with selection 1, an insert at 0 makes it 2. No selection (-1) stays as it is
        // because the position is never negative.
        if (c.selection >= static_cast<int32_t>(at)) ++c.selection;
        return static_cast<int32_t>(at);
    });
}

extern "C" int32_t uiComboGetCount(UI_HWND dialog, int32_t id) {
    return withCombo(dialog, id, UI_CB_ERR,
                     [](Window& c) { return static_cast<int32_t>(c.items.size()); });
}

extern "C" int32_t uiComboFindStringExact(UI_HWND dialog, int32_t id, int32_t start,
                                          const char* text) {
    return withCombo(dialog, id, UI_CB_ERR, [&](Window& c) {
        const std::string wanted = text != nullptr ? text : "";
        const int32_t n = static_cast<int32_t>(c.items.size());
        // The search begins behind start: with 4 items, start 1 looks at 2, 3 and then 0, 1. A
        // start of -1, or one out of range, searches from the top.
        const int32_t first = start < -1 || start >= n ? 0 : start + 1;
        for (int32_t i = first; i < n; ++i)
            if (compareNoCase(c.items[static_cast<size_t>(i)], wanted) == 0) return i;
        // The wrapped part includes start itself, so a sole match at start is still found.
        for (int32_t i = 0; i < first && i < n; ++i)
            if (compareNoCase(c.items[static_cast<size_t>(i)], wanted) == 0) return i;
        return UI_CB_ERR;
    });
}

extern "C" int32_t uiComboSetCurSel(UI_HWND dialog, int32_t id, int32_t index) {
    return withCombo(dialog, id, UI_CB_ERR, [&](Window& c) {
        if (index < 0 || index >= static_cast<int32_t>(c.items.size())) {
            // An index out of range, such as -1, removes the selection and empties the text, yet
            // the result is still UI_CB_ERR. The parent is not notified in either case.
            c.selection = -1;
            c.text.clear();
            return UI_CB_ERR;
        }
        c.selection = index;
        c.text = c.items[static_cast<size_t>(index)];
        return index;
    });
}

extern "C" int32_t uiComboGetCurSel(UI_HWND dialog, int32_t id) {
    return withCombo(dialog, id, UI_CB_ERR, [](Window& c) { return c.selection; });
}

extern "C" int32_t uiComboGetItemText(UI_HWND dialog, int32_t id, int32_t index, char* buffer,
                                      uint32_t size) {
    // Emptied before the lookup, so the caller has a terminated string even when the control or
    // the index does not exist.
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return withCombo(dialog, id, UI_CB_ERR, [&](Window& c) {
        if (index < 0 || index >= static_cast<int32_t>(c.items.size())) return UI_CB_ERR;
        const std::string& item = c.items[static_cast<size_t>(index)];
        if (buffer != nullptr && size > 0) {
            const size_t n = std::min<size_t>(item.size(), size - 1);
            std::memcpy(buffer, item.data(), n);
            buffer[n] = '\0';
        }
        // The full length is returned even when the copy was cut: "Cancel" into 4 bytes stores
        // "Can" and returns 6.
        return static_cast<int32_t>(item.size());
    });
}

extern "C" int uiUserType(UI_HWND dialog, int32_t id, const char* text) {
    UI_HWND control = nullptr;
    uint16_t code = 0;
    int accepted = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(windowLock());
        Window* c = reachable(dialog, id, &control);
        if (c == nullptr || !takesText(*c)) return -1;
        std::string typed = text != nullptr ? text : "";
        // The limit counts bytes. With a limit of 3, typing "abcd" stores "abc" and returns 3.
        if (typed.size() > c->limit) typed.resize(c->limit);
        accepted = static_cast<int>(typed.size());
        replaceText(*c, std::move(typed));
        if (c->kind == Kind::Combo) {
            // Typed text is not matched against the list, so the combo box has no selected item
            // even if the text equals one.
            c->selection = -1;
            code = UI_CBN_EDITCHANGE;
        } else {
            code = UI_EN_CHANGE;
        }
        focusWindow() = control;
    }
    // Sent after the block has released its lock, so the parent's procedure does not run under it.
    notifyParent(control, code);
    return accepted;
}

extern "C" int uiUserClick(UI_HWND dialog, int32_t id) {
    UI_HWND control = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(windowLock());
        Window* c = reachable(dialog, id, &control);
        if (c == nullptr) return -1;
        if (c->kind == Kind::RadioButton) {
            Window* d = findWindow(dialog);
            // The group numbers come from makeDialog. The clicked button is cleared with its group
            // and checked again afterwards, leaving exactly one checked.
            for (UI_HWND h : d->controls) {
                Window* other = findWindow(h);
                if (other != nullptr && other->kind == Kind::RadioButton &&
                    other->group == c->group)
                    other->checked = false;
            }
            c->checked = true;
        } else if (c->kind != Kind::PushButton) {
            return -1;
        }
        focusWindow() = control;
    }
    notifyParent(control, UI_BN_CLICKED);
    return 0;
}

extern "C" int uiUserSelect(UI_HWND dialog, int32_t id, int32_t index) {
    UI_HWND control = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(windowLock());
        Window* c = reachable(dialog, id, &control);
        // A bad index is refused before anything changes, whereas uiComboSetCurSel would drop the
        // selection.
        if (c == nullptr || c->kind != Kind::Combo || index < 0 ||
            index >= static_cast<int32_t>(c->items.size()))
            return -1;
        c->selection = index;
        c->text = c->items[static_cast<size_t>(index)];
        focusWindow() = control;
    }
    notifyParent(control, UI_CBN_SELCHANGE);
    return 0;
}

extern "C" int uiUserClose(UI_HWND dialog) {
    {
        std::lock_guard<std::recursive_mutex> lock(windowLock());
        Window* d = findWindow(dialog);
        if (d == nullptr || d->kind != Kind::Dialog || d->ended) return -1;
    }
    // The dialog's procedure decides what the message does, so 0 means it was delivered, not that
    // the dialog has ended. uiDialogBoxParam checks for that itself.
    deliver(dialog, UI_WM_CLOSE, 0, 0);
    return 0;
}
