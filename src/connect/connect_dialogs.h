// The connect dialogs of SQLDriverConnect: dialog 1000 (a list of the local
// databases to choose from, or a name to type), dialog 1002 (a database
// named in advance) and the box 1001 shown while connecting. They run on
// the user-interface shim of vyrui.h, created from the driver's dialog
// resources.
#pragma once

#include <cstdint>

#include "connect/connect_keywords.h"
#include "vyrui.h"

// What a connect dialog works on: the call's DSN, UID, PWD and MODE values
// (written at OK) and the mode of the dialog.
struct cli_connect_dialog_args {
    cli_connect_values* values;
    uint8_t fixed_name;  // dialog 1002: the name is shown, not chosen
};

// The driver's dialog resources.
const char* CLI_dialogResources();

// Dialog procedure of 1000 and 1002; lparam of WM_INITDIALOG is a
// cli_connect_dialog_args*. OK ends the dialog with 1 after taking the
// values: the database is the list entry selected, else the name typed
// (fixed-name mode: the name shown); a text longer than the 255 characters
// of its value is refused with a message box and the dialog stays open.
// Cancel ends it with 2.
intptr_t CLI_connectDialogProc(UI_HWND window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Dialog procedure of 1001: centres the box.
intptr_t CLI_busyDialogProc(UI_HWND window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// WM_INITDIALOG of 1000 and 1002.
void CLI_initConnectDialog(UI_HWND window);
// Fills the database list (combo box 1200) from the directory and selects
// `name`: the name is listed when the directory lacks it; an empty name
// selects the first entry.
void CLI_fillDatabaseList(UI_HWND window, const char* name);
// Centres a window over its parent, never at a negative position; nothing
// for a window without a parent.
void CLI_centerDialog(UI_HWND window);
