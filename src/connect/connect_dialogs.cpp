// The connect dialogs and their procedures.

#include "connect/connect_dialogs.h"

#include <cstdio>
#include <cstring>

#include "base/codepage_scan.h"
#include "base/password_wipe.h"
#include "base/string_rules.h"
#include "cli_dialog_resources.h"
#include "cliodbc.h"
#include "connect/db_dir_scan.h"

namespace {

// The most characters a user may type as the database name: the length of
// a database alias.
constexpr uint32_t DATABASE_NAME_LIMIT = 8;
// The width of the alias field in a directory entry; a buffer for its text needs one byte more for
// the NUL.
constexpr size_t ALIAS_BYTES = 8;

// Reads back the pointer that CLI_connectDialogProc stores at UI_WM_INITDIALOG. It may be null, so
// callers check it before use.
cli_connect_dialog_args* argsOf(UI_HWND window) {
    return reinterpret_cast<cli_connect_dialog_args*>(uiGetWindowData(window));
}

// OK is enabled while the database list holds a name.
void updateOkButton(UI_HWND window) {
    uiEnableWindow(uiGetDlgItem(window, UI_IDOK),
                   uiGetWindowTextLength(uiGetDlgItem(window, IDC_DATABASE_LIST)) > 0);
}

void checkMode(UI_HWND window, bool exclusive) {
    // Both buttons are set on each call, so exactly one of the pair is checked afterwards,
    // whatever their state was.
    uiCheckDlgButton(window, IDC_SHARE, exclusive ? UI_BST_UNCHECKED : UI_BST_CHECKED);
    uiCheckDlgButton(window, IDC_EXCLUSIVE, exclusive ? UI_BST_CHECKED : UI_BST_UNCHECKED);
}

// Tells the user that a text is too long for its value.
void refuseTooLong(UI_HWND window, int32_t field) {
    char format[256], name[64], text[320], caption[128];
    uiLoadString(CLI_dialogResources(), IDS_NAME_TOO_LONG, format, sizeof format);
    uiLoadString(CLI_dialogResources(), field, name, sizeof name);
    // The format comes from the dialog resources and gets the field name as its one argument, so
    // the resource text must have one string placeholder.
    std::snprintf(text, sizeof text, format, name);
    uiGetWindowText(window, caption, sizeof caption);
    uiMessageBox(window, text, caption, UI_MB_OK | UI_MB_ICONSTOP);
}

// A control's whole text into a field of CLI_KW_FIELD_MAX characters;
// false when it does not fit.
bool readField(UI_HWND control, char (&out)[CLI_KW_FIELD_MAX + 1]) {
    // Emptied first, so that a refused text leaves an empty string and not stale bytes.
    out[0] = '\0';
    // The length is checked before reading, because a plain read would silently cut the text. With
    // a limit of 255, a text of 255 characters is taken and one of 256 is refused.
    if (uiGetWindowTextLength(control) > CLI_KW_FIELD_MAX) return false;
    uiGetWindowText(control, out, sizeof out);
    return true;
}

// The database the dialog names at OK into `out` (empty: the value stays).
bool readDatabase(UI_HWND window, const cli_connect_dialog_args* args,
                  char (&out)[CLI_KW_FIELD_MAX + 1]) {
    out[0] = '\0';
    if (args->fixed_name) return readField(uiGetDlgItem(window, IDC_DATABASE_NAME), out);
    // A selected entry takes precedence over the control's own text; without a selection the text
    // typed into the list is read.
    const int32_t selected = uiComboGetCurSel(window, IDC_DATABASE_LIST);
    if (selected == UI_CB_ERR) return readField(uiGetDlgItem(window, IDC_DATABASE_LIST), out);
    const int32_t length = uiComboGetItemText(window, IDC_DATABASE_LIST, selected, out, sizeof out);
    // A negative length means the entry could not be read, and is refused like one that is too
    // long.
    return length >= 0 && static_cast<size_t>(length) <= CLI_KW_FIELD_MAX;
}

// The write is bounded by the row's capacity. CLI_resetConnectValues reserves CLI_KW_FIELD_MAX + 1
// bytes for the rows stored here, so it must have run on the value set before.
void storeValue(cli_connect_values* values, int row, const char* text) {
    // The four dialog values have room for a whole field.
    std::snprintf(values->value[row], values->capacity[row], "%s", text);
}

// All three texts are read and checked before the first one is stored, so a refusal leaves the
// call's values as they were and the user can correct the entry.
void onOk(UI_HWND window, cli_connect_dialog_args* args) {
    char database[CLI_KW_FIELD_MAX + 1], user[CLI_KW_FIELD_MAX + 1], password[CLI_KW_FIELD_MAX + 1];
    int32_t refused = 0;
    // The chain stops at the first text that does not fit, and the message names that field.
    if (!readDatabase(window, args, database)) refused = IDS_FIELD_DATABASE;
    else if (!readField(uiGetDlgItem(window, IDC_USERID), user)) refused = IDS_FIELD_USERID;
    else if (!readField(uiGetDlgItem(window, IDC_PASSWORD), password)) refused = IDS_FIELD_PASSWORD;
    if (refused != 0) {
        // Wiped whichever field was refused, so that no typed password stays on the stack while
        // the message box is open.
        CLI_wipeBytes(password, sizeof password);
        refuseTooLong(window, refused);
        return;
    }
    cli_connect_values* values = args->values;
    // An empty database keeps the DSN already set, whereas an empty user or password overwrites
    // its value.
    if (database[0] != '\0') storeValue(values, CLI_KW_DSN, database);
    storeValue(values, CLI_KW_UID, user);
    storeValue(values, CLI_KW_PWD, password);
    storeValue(
        values, CLI_KW_MODE,
        uiIsDlgButtonChecked(window, IDC_EXCLUSIVE) == UI_BST_CHECKED ? "EXCLUSIVE" : "SHARE");
    // Only the copy on the stack is wiped; the password itself has moved into the value set, which
    // wipes it later.
    CLI_wipeBytes(password, sizeof password);
    uiEndDialog(window, UI_IDOK);
}

}  // namespace

const char* CLI_dialogResources() { return CLI_DIALOG_RESOURCES; }

void CLI_centerDialog(UI_HWND window) {
    UI_HWND parent = uiGetParent(window);
    ui_rect outer{}, own{};
    // The window stays where it is when it has no parent or either rectangle cannot be read.
    if (parent == nullptr || !uiGetWindowRect(parent, &outer) || !uiGetWindowRect(window, &own))
        return;
    const int32_t width = own.right - own.left, height = own.bottom - own.top;
    // Half the difference in size is added to the parent's edge: for a parent from 100 to 900 and
    // a window 300 wide, 100 + (800 - 300) / 2 = 350.
    int32_t x = outer.left + ((outer.right - outer.left) - width) / 2;
    int32_t y = outer.top + ((outer.bottom - outer.top) - height) / 2;
    // A window larger than its parent can come out negative: a parent from 100 to 300 and a width
    // of 500 give -50, which becomes 0.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    uiMoveWindow(window, x, y, width, height, 1);
}

void CLI_fillDatabaseList(UI_HWND window, const char* name) {
    uiLimitText(window, IDC_DATABASE_LIST, DATABASE_NAME_LIMIT);
    cli_codepage_holder code_page{nullptr, 0};
    // Trimming the name needs the code page map, so without it the list is left unfilled and
    // nothing is selected.
    if (CLI_getClientCodePage(&code_page.code_page, nullptr) != 0) return;
    if (CLI_loadCodePageMap(&code_page, nullptr) != 0) {
        CLI_freeCodePageMap(&code_page);
        return;
    }
    // A copy, because trimming changes the text in place and the caller's value must stay. A null
    // name counts as empty.
    char given[CLI_KW_FIELD_MAX + 1];
    std::snprintf(given, sizeof given, "%s", name != nullptr ? name : "");
    CLI_trimBlanks(given, code_page.map);

    // A failing scan only shortens the list: its diagnostics are not kept.
    bool listed = false;
    cli_db_dir_scan scan{};
    SQLCA sqlca{};
    if (CLI_openDbDirScan(&scan, &sqlca, nullptr) >= 0 && scan.open) {
        rt_db_dir_entry* entry = nullptr;
        // The scan ends at the first failure or when no entry comes back; the aliases added until
        // then stay in the list.
        while (CLI_getNextDbDirEntry(&scan, &entry, &sqlca, nullptr) >= 0 && entry != nullptr) {
            char alias[ALIAS_BYTES + 1];
            CLI_dbDirFieldText(entry->alias, ALIAS_BYTES, alias);
            uiComboAddString(window, IDC_DATABASE_LIST, alias);
            // The comparison is exact, including case, so a name that differs only in case is
            // added as an entry of its own.
            if (std::strcmp(alias, given) == 0) listed = true;
        }
        CLI_closeDbDirScan(&scan, &sqlca, nullptr);
    }
    if (!listed) uiComboAddString(window, IDC_DATABASE_LIST, given);
    // The position is looked up afterwards, because the loop records only that the name was found,
    // not where.
    const int32_t selection =
        given[0] == '\0' ? 0 : uiComboFindStringExact(window, IDC_DATABASE_LIST, -1, given);
    uiComboSetCurSel(window, IDC_DATABASE_LIST, selection);
    CLI_freeCodePageMap(&code_page);
}

void CLI_initConnectDialog(UI_HWND window) {
    const cli_connect_dialog_args* args = argsOf(window);
    CLI_centerDialog(window);
    // Without arguments the window is centred but its fields stay as the resources define them.
    if (args == nullptr) return;
    const cli_connect_values* values = args->values;
    if (args->fixed_name) {
        uiSetDlgItemText(window, IDC_DATABASE_NAME, CLI_connectValue(values, CLI_KW_DSN));
    } else {
        CLI_fillDatabaseList(window, CLI_connectValue(values, CLI_KW_DSN));
        uiLimitText(window, IDC_USERID, CLI_KW_FIELD_MAX);
        uiLimitText(window, IDC_PASSWORD, CLI_KW_FIELD_MAX);
        // Must follow the filling of the list, since the button's state depends on the list's
        // text. The fixed-name dialog has no list and skips this.
        updateOkButton(window);
    }
    uiSetDlgItemText(window, IDC_USERID, CLI_connectValue(values, CLI_KW_UID));
    uiSetDlgItemText(window, IDC_PASSWORD, CLI_connectValue(values, CLI_KW_PWD));
    // Any mode other than SHARE checks the exclusive button. CLI_resetConnectValues sets SHARE, so
    // that is what shows unless the caller chose otherwise.
    checkMode(window, std::strcmp(CLI_connectValue(values, CLI_KW_MODE), "SHARE") != 0);
    uiSetActiveWindow(window);
    uiSetFocus(window);
}

intptr_t CLI_connectDialogProc(UI_HWND window, uint32_t message, uintptr_t wparam,
                               intptr_t lparam) {
    if (message == UI_WM_INITDIALOG) {
        // Stored before the initialisation, which fetches the arguments back through the window.
        uiSetWindowData(window, lparam);
        CLI_initConnectDialog(window);
        return 1;
    }
    if (message != UI_WM_COMMAND) return 0;
    cli_connect_dialog_args* args = argsOf(window);
    if (args == nullptr) return 0;
    // Only the low word, the control's id, is examined. Notifications of the same control are
    // therefore all treated alike, so several of them can refresh the OK button.
    switch (static_cast<int16_t>(UI_LOWORD(wparam))) {
        case IDC_SHARE: checkMode(window, false); return 1;
        case IDC_EXCLUSIVE: checkMode(window, true); return 1;
        case IDC_DATABASE_LIST:
            if (!args->fixed_name) updateOkButton(window);
            return 1;
        case UI_IDOK: onOk(window, args); return 1;
        case UI_IDCANCEL: uiEndDialog(window, UI_IDCANCEL); return 1;
        default: return 0;
    }
}

// Handles nothing but initialisation: no button or command ends this box, so whoever opened it has
// to close it.
intptr_t CLI_busyDialogProc(UI_HWND window, uint32_t message, uintptr_t, intptr_t) {
    if (message != UI_WM_INITDIALOG) return 0;
    CLI_centerDialog(window);
    return 1;
}
