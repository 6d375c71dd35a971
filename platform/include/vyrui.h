// vyrui: the headless user-interface shim. Dialogs and message boxes are
// answered by a responder that tests or embedding applications install;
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

#ifdef __cplusplus
}
#endif
