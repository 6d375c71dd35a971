// vyrui: the headless user-interface shim. Dialogs and message boxes are
// answered by responders that tests or embedding applications install;
// with none installed, a dialog cannot be created and a message box answers
// its default button.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* UI_HWND;

#define UI_MB_OK 0x00000000u
#define UI_MB_OKCANCEL 0x00000001u
#define UI_MB_YESNO 0x00000004u
#define UI_MB_ICONSTOP 0x00000010u
#define UI_MB_ICONQUESTION 0x00000020u
#define UI_MB_SETFOREGROUND 0x00010000u

#define UI_IDOK 1
#define UI_IDCANCEL 2
#define UI_IDYES 6
#define UI_IDNO 7

// Shows a message box; returns the button pressed (UI_IDOK ...), 0 on failure.
// With no responder installed the default button is answered: UI_IDOK for an
// OK box, UI_IDCANCEL for OK/Cancel, UI_IDNO for Yes/No.
int uiMessageBox(UI_HWND owner, const char* text, const char* caption, uint32_t style);

// The application's active window, or null.
UI_HWND uiGetActiveWindow(void);

// Sets the window uiGetActiveWindow answers (tests and embedding
// applications); null clears it.
void uiSetActiveWindow(UI_HWND window);

// The responder answers a message box: it receives the text, caption and
// style and returns the button. Null removes it.
typedef int (*ui_message_box_responder)(void* context, const char* text, const char* caption,
                                        uint32_t style);
void uiSetMessageBoxResponder(ui_message_box_responder responder, void* context);

// ---------------------------------------------------------------------------
// Windows, dialogs and controls.
//
// A window is a handle the shim hands out: application windows made by
// uiCreateWindow, dialogs made from templates, and the controls of a dialog.
// Every operation checks its handle and fails (0, -1 or null) for one the
// shim did not make or has destroyed; a foreign handle is never read.
// Coordinates are screen pixels; a dialog template's units are taken as
// pixels, its position as relative to the owner's top-left corner.
// ---------------------------------------------------------------------------

typedef struct ui_rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} ui_rect;

// Messages.
#define UI_WM_PAINT 0x000Fu
#define UI_WM_CLOSE 0x0010u
#define UI_WM_INITDIALOG 0x0110u
#define UI_WM_COMMAND 0x0111u

// Notification codes of WM_COMMAND (high word of wparam; the low word is the
// control id).
#define UI_BN_CLICKED 0u
#define UI_CBN_SELCHANGE 1u
#define UI_CBN_EDITCHANGE 5u
#define UI_EN_CHANGE 0x0300u

#define UI_MAKEWPARAM(id, code) \
    ((uintptr_t)(((uint32_t)(uint16_t)(id)) | ((uint32_t)(uint16_t)(code) << 16)))
#define UI_LOWORD(w) ((uint16_t)((uintptr_t)(w)&0xFFFFu))
#define UI_HIWORD(w) ((uint16_t)(((uintptr_t)(w) >> 16) & 0xFFFFu))

#define UI_CB_ERR (-1)
#define UI_BST_UNCHECKED 0
#define UI_BST_CHECKED 1

// A dialog procedure: nonzero when it handled the message. For
// UI_WM_INITDIALOG, lparam is the value given at creation.
typedef intptr_t (*ui_dialog_proc)(UI_HWND dialog, uint32_t message, uintptr_t wparam,
                                   intptr_t lparam);

// Dialog templates. A module's resources are one text:
//
//   # comment
//   STRINGTABLE
//   BEGIN
//     <id> "text"
//   END
//   DIALOG <id> <x> <y> <width> <height>
//   STYLE <flags>
//   CAPTION "text"
//   FONT <points> "face"
//   BEGIN
//     <kind> ["text"] <id> <x> <y> <width> <height> [<flags>]
//   END
//
// Kinds: LTEXT, CTEXT, RTEXT (static texts), EDITTEXT, COMBOBOX (no text),
// PUSHBUTTON, DEFPUSHBUTTON, AUTORADIOBUTTON, GROUPBOX. Flags are numbers
// (decimal or 0x hex) or the names WS_TABSTOP, WS_BORDER, WS_VSCROLL,
// WS_GROUP, ES_AUTOHSCROLL, ES_PASSWORD, CBS_DROPDOWN, CBS_SORT joined by
// '|'. Commas may separate fields; a quote inside a text is doubled.
// Consecutive AUTORADIOBUTTON controls form one group. A combo box with
// CBS_SORT keeps its list sorted (case-insensitively).

// The text of string `id` of the resources into buffer (NUL-terminated, cut
// to size - 1 bytes); its length, 0 when there is no such string.
uint32_t uiLoadString(const char* resources, int32_t id, char* buffer, uint32_t size);

// Creates dialog `id` of the resources over `owner` (may be null) and runs
// it modally: WM_INITDIALOG goes to the procedure, then the installed dialog
// responder acts as the user; when it returns with the dialog still open, the
// dialog is closed as its close box would (WM_CLOSE, by default the Cancel
// command). Returns the value given to uiEndDialog, or -1 when the dialog
// cannot be created (no such template, a template the shim cannot read, or
// no responder installed: a headless process has no user).
intptr_t uiDialogBoxParam(const char* resources, int32_t id, UI_HWND owner, ui_dialog_proc proc,
                          intptr_t param);
// Creates dialog `id` as a modeless box (WM_INITDIALOG, then the responder
// is shown it and returns at once). It stays until uiDestroyWindow. Null
// when it cannot be created (as above).
UI_HWND uiCreateDialogParam(const char* resources, int32_t id, UI_HWND owner, ui_dialog_proc proc,
                            intptr_t param);
// Ends a modal dialog with that result (it is destroyed when its procedure
// returns to the shim). 1, or 0 for a handle that is no dialog.
int uiEndDialog(UI_HWND dialog, intptr_t result);

// An application window (tests and embedding applications pass it as the
// owner of dialogs). Its paint messages are counted.
UI_HWND uiCreateWindow(const char* title, int32_t x, int32_t y, int32_t width, int32_t height);
// Destroys a window and, for a dialog, its controls. 1, or 0.
int uiDestroyWindow(UI_HWND window);
// 1 when the handle names a live window of the shim.
int uiIsWindow(UI_HWND window);

// The owner of a dialog, the dialog of a control; null for an application
// window or a dialog made without a known owner.
UI_HWND uiGetParent(UI_HWND window);
UI_HWND uiGetDlgItem(UI_HWND dialog, int32_t id);
// The dialog's template id, -1 for other windows.
int32_t uiGetDialogId(UI_HWND dialog);

int uiGetWindowRect(UI_HWND window, ui_rect* rect);
// Moves and sizes a window; with repaint nonzero it is painted (one
// UI_WM_PAINT). 1, or 0.
int uiMoveWindow(UI_HWND window, int32_t x, int32_t y, int32_t width, int32_t height, int repaint);
// Paints a window now (one UI_WM_PAINT). 1, or 0.
int uiUpdateWindow(UI_HWND window);
// The paint messages a window has received.
uint32_t uiGetPaintCount(UI_HWND window);

// Sends a message: a dialog's procedure receives it; what it leaves
// unhandled gets the default handling (WM_CLOSE: the Cancel command; WM_PAINT
// of any window: counted). The procedure's result (1 for a handled default).
intptr_t uiSendMessage(UI_HWND window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// A value a dialog procedure keeps with its window (0 until set).
intptr_t uiSetWindowData(UI_HWND window, intptr_t value);  // the previous value
intptr_t uiGetWindowData(UI_HWND window);

// Window and control texts. Get copies at most size - 1 bytes and a NUL and
// returns the bytes copied (0 for a bad handle or size 0).
int uiSetWindowText(UI_HWND window, const char* text);
uint32_t uiGetWindowText(UI_HWND window, char* buffer, uint32_t size);
uint32_t uiGetWindowTextLength(UI_HWND window);
int uiSetDlgItemText(UI_HWND dialog, int32_t id, const char* text);
uint32_t uiGetDlgItemText(UI_HWND dialog, int32_t id, char* buffer, uint32_t size);

// Enabled windows take user input; a disabled control refuses it.
int uiEnableWindow(UI_HWND window, int enable);  // 1, or 0
int uiIsWindowEnabled(UI_HWND window);
int uiSetFocus(UI_HWND window);  // 1, or 0
UI_HWND uiGetFocus(void);

// Buttons: UI_BST_CHECKED or UI_BST_UNCHECKED.
int uiCheckDlgButton(UI_HWND dialog, int32_t id, int check);  // 1, or 0
int uiIsDlgButtonChecked(UI_HWND dialog, int32_t id);

// The most characters a user may type into an edit control or a combo box's
// edit field (default 32767). Text set by the program is not limited.
int uiLimitText(UI_HWND dialog, int32_t id, uint32_t limit);  // 1, or 0
uint32_t uiGetTextLimit(UI_HWND dialog, int32_t id);

// Combo boxes. Indexes from 0; UI_CB_ERR for a bad handle or index.
int32_t uiComboAddString(UI_HWND dialog, int32_t id, const char* text);  // its index
int32_t uiComboGetCount(UI_HWND dialog, int32_t id);
// The first entry from start + 1 on (start -1: from the beginning) that
// equals the text without regard to case.
int32_t uiComboFindStringExact(UI_HWND dialog, int32_t id, int32_t start, const char* text);
// Selects an entry and shows its text in the edit field; -1 clears both.
int32_t uiComboSetCurSel(UI_HWND dialog, int32_t id, int32_t index);
int32_t uiComboGetCurSel(UI_HWND dialog, int32_t id);
// The text of an entry: at most size - 1 bytes and a NUL; its full length,
// or UI_CB_ERR.
int32_t uiComboGetItemText(UI_HWND dialog, int32_t id, int32_t index, char* buffer, uint32_t size);

// The dialog responder: shown each dialog when it is created (modal 1 for a
// dialog run by uiDialogBoxParam, 0 for a modeless box), on the thread that
// creates it. It acts as the user with the uiUser* operations. Null removes
// it.
typedef void (*ui_dialog_responder)(void* context, UI_HWND dialog, int32_t id, int modal);
void uiSetDialogResponder(ui_dialog_responder responder, void* context);

// What a user does, as the control would report it to the dialog procedure.
// Each returns -1, doing nothing, for a missing, disabled or unsuitable
// control.
// Types text into an edit control or a combo box's edit field, replacing
// what it held; characters beyond the control's limit are refused. The
// characters accepted (EN_CHANGE or CBN_EDITCHANGE is sent; a combo box's
// list selection is cleared).
int uiUserType(UI_HWND dialog, int32_t id, const char* text);
// Clicks a button: an auto radio button is checked and the others of its
// group cleared; then BN_CLICKED (the command of a push button). 0.
int uiUserClick(UI_HWND dialog, int32_t id);
// Picks entry `index` of a combo box's list (CBN_SELCHANGE). 0.
int uiUserSelect(UI_HWND dialog, int32_t id, int32_t index);
// Closes the dialog with its close box (WM_CLOSE). 0.
int uiUserClose(UI_HWND dialog);

#ifdef __cplusplus
}
#endif
