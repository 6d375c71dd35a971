// Dialogs of the headless user-interface shim: templates, the modal run
// through the responder, what a user does to controls, geometry and
// painting, modeless boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "vyrui.h"

namespace {

// Dialog 50 holds two radio groups: WS_GROUP on 20 opens the group of 20 and 21, and WS_GROUP on
// 22 opens the next. Dialog 51 is the small box for the modeless test, and 52 names an unknown
// control kind so that reading it fails. The ids, texts and positions are repeated as literals in
// the tests, so change both together.
constexpr char kResources[] = R"(# test resources
STRINGTABLE
BEGIN
  7 "seven ""quoted"""
END
DIALOG 50 10 20 200 100
STYLE 0x90C80080
CAPTION "Test dialog"
FONT 8 "System"
BEGIN
  LTEXT "Name:" -1 5 5 40 8
  COMBOBOX 10 50 5 100 40 CBS_DROPDOWN|CBS_SORT|WS_TABSTOP
  EDITTEXT 11 50 20 100 12 WS_TABSTOP
  EDITTEXT 12 50 35 100 12 ES_PASSWORD|WS_TABSTOP
  AUTORADIOBUTTON "A" 20 5 50 40 10 WS_GROUP
  AUTORADIOBUTTON "B" 21 5 60 40 10
  GROUPBOX "Mode" 30 2 45 60 30
  AUTORADIOBUTTON "C" 22 70 50 40 10 WS_GROUP
  DEFPUSHBUTTON "Ok" 1 20 80 40 14 WS_TABSTOP
  PUSHBUTTON "Cancel" 2 80 80 40 14 WS_TABSTOP
END
DIALOG 51 0 0 80 20
BEGIN
  CTEXT "Busy" 5 0 0 80 8
END
DIALOG 52 0 0 10 10
BEGIN
  NOSUCHKIND "x" 1 0 0 1 1
END
)";

// What recordingProc saw, kept outside the dialog so that a test can check it after the dialog is
// destroyed. Clearing handle_cancel makes the procedure leave Cancel unanswered.
struct Recorder {
    std::vector<uint32_t> messages;
    std::vector<uintptr_t> commands;
    intptr_t init_param = 0;
    bool handle_cancel = true;
};
// The dialog procedure receives no context pointer, so it reaches the current test's recorder
// through this global. It is set only between SetUp and TearDown, so no dialog using recordingProc
// may receive messages outside that time.
Recorder* g_recorder = nullptr;

// Every message is logged before it is handled, including those answered with 0. OK ends the
// dialog with 77, a value unlike the button ids, so a test can tell that the result came from
// uiEndDialog.
intptr_t recordingProc(UI_HWND dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    g_recorder->messages.push_back(message);
    switch (message) {
        case UI_WM_INITDIALOG: g_recorder->init_param = lparam; return 1;
        case UI_WM_COMMAND:
            g_recorder->commands.push_back(wparam);
            // The low word of wparam is the control id and the high word the notification code, so
            // the decision rests on the id alone.
            if (UI_LOWORD(wparam) == UI_IDOK) {
                uiEndDialog(dialog, 77);
                return 1;
            }
            if (UI_LOWORD(wparam) == UI_IDCANCEL && g_recorder->handle_cancel) {
                uiEndDialog(dialog, UI_IDCANCEL);
                return 1;
            }
            return 0;
        default: return 0;
    }
}

// An empty act only counts the call and returns, which leaves the dialog open.
struct Script {
    std::function<void(UI_HWND, int32_t, int)> act;
    int calls = 0;
};

void scripted(void* context, UI_HWND dialog, int32_t id, int modal) {
    auto* script = static_cast<Script*>(context);
    ++script->calls;
    if (script->act) script->act(dialog, id, modal);
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { g_recorder = &recorder_; }
    // The responder is state of the shim, not of one test, and it points at script_. It must be
    // removed before the fixture is destroyed.
    void TearDown() override {
        uiSetDialogResponder(nullptr, nullptr);
        g_recorder = nullptr;
    }
    // This replaces the action but keeps the call count, so a test that calls it twice would see
    // the sum. Passing nullptr installs a responder that does nothing, which is not the same as
    // having none.
    void respond(std::function<void(UI_HWND, int32_t, int)> act) {
        script_.act = std::move(act);
        uiSetDialogResponder(scripted, &script_);
    }
    std::string text(UI_HWND dialog, int32_t id) {
        char buffer[256];
        uiGetDlgItemText(dialog, id, buffer, sizeof buffer);
        return buffer;
    }
    Recorder recorder_;
    Script script_;
};

TEST_F(DialogTest, StringTablesAndUnreadableTemplates) {
    char buffer[32];
    // The doubled quotes in the resource become single ones: 5 letters, a blank and the 8
    // characters of "quoted" with its quotes make 14. The terminator is not counted, so a buffer
    // of 6 below yields 5.
    EXPECT_EQ(uiLoadString(kResources, 7, buffer, sizeof buffer), 14u);
    EXPECT_STREQ(buffer, "seven \"quoted\"");
    EXPECT_EQ(uiLoadString(kResources, 7, buffer, 6), 5u);  // cut to the buffer
    EXPECT_STREQ(buffer, "seven");
    // An unknown id also empties the buffer, which still held "seven" from the call before.
    EXPECT_EQ(uiLoadString(kResources, 8, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");

    // With a responder in place, the -1 results below come from the templates and not from a
    // missing responder, which gives -1 as well.
    respond(nullptr);
    // No such dialog, a template the shim cannot read, no text at all.
    EXPECT_EQ(uiDialogBoxParam(kResources, 99, nullptr, recordingProc, 0), -1);
    EXPECT_EQ(uiDialogBoxParam(kResources, 52, nullptr, recordingProc, 0), -1);
    EXPECT_EQ(uiDialogBoxParam("DIALOG 1 0 0", 1, nullptr, recordingProc, 0), -1);
    EXPECT_EQ(uiDialogBoxParam(nullptr, 50, nullptr, recordingProc, 0), -1);
    EXPECT_TRUE(recorder_.messages.empty());
    EXPECT_EQ(script_.calls, 0);
}

TEST_F(DialogTest, WithoutResponderNoDialogIsCreated) {
    uiSetDialogResponder(nullptr, nullptr);
    EXPECT_EQ(uiDialogBoxParam(kResources, 50, nullptr, recordingProc, 5), -1);
    EXPECT_EQ(uiCreateDialogParam(kResources, 51, nullptr, recordingProc, 5), nullptr);
    EXPECT_TRUE(recorder_.messages.empty());
}

TEST_F(DialogTest, TheResponderActsAsTheUser) {
    UI_HWND seen = nullptr;
    // This runs inside the uiDialogBoxParam call below, after the procedure got UI_WM_INITDIALOG
    // and while the dialog still exists. The handle is kept in seen to show later that it has
    // become invalid.
    respond([&](UI_HWND d, int32_t id, int modal) {
        seen = d;
        EXPECT_EQ(id, 50);
        EXPECT_EQ(modal, 1);
        EXPECT_EQ(uiGetDialogId(d), 50);
        char caption[32];
        uiGetWindowText(d, caption, sizeof caption);
        EXPECT_STREQ(caption, "Test dialog");

        // A sorted combo box: entries in order, exact search without case.
        EXPECT_EQ(uiComboAddString(d, 10, "zeta"), 0);
        // The result is the index where the entry landed: "Alpha" goes before "zeta" at 0, then
        // "beta" goes between them at 1. That leaves Alpha, beta, zeta, so selecting index 2 gives
        // "zeta" and index 3 is refused.
        EXPECT_EQ(uiComboAddString(d, 10, "Alpha"), 0);
        EXPECT_EQ(uiComboAddString(d, 10, "beta"), 1);
        EXPECT_EQ(uiComboGetCount(d, 10), 3);
        EXPECT_EQ(uiComboFindStringExact(d, 10, -1, "BETA"), 1);
        EXPECT_EQ(uiComboFindStringExact(d, 10, -1, "bet"), UI_CB_ERR);
        EXPECT_EQ(uiUserSelect(d, 10, 2), 0);
        EXPECT_EQ(text(d, 10), "zeta");
        EXPECT_EQ(uiComboGetCurSel(d, 10), 2);
        EXPECT_EQ(uiUserSelect(d, 10, 3), -1);

        // Typing replaces the text, up to the limit, and clears the selection.
        EXPECT_EQ(uiLimitText(d, 10, 4), 1);
        // The return value is the number of characters kept, 4 of the 6 typed.
        EXPECT_EQ(uiUserType(d, 10, "abcdef"), 4);
        EXPECT_EQ(text(d, 10), "abcd");
        EXPECT_EQ(uiComboGetCurSel(d, 10), UI_CB_ERR);
        EXPECT_EQ(uiUserType(d, 11, "user"), 4);

        // Radio buttons: one checked per group, groups apart.
        EXPECT_EQ(uiUserClick(d, 22), 0);
        EXPECT_EQ(uiUserClick(d, 20), 0);
        EXPECT_EQ(uiUserClick(d, 21), 0);
        EXPECT_EQ(uiIsDlgButtonChecked(d, 20), UI_BST_UNCHECKED);
        EXPECT_EQ(uiIsDlgButtonChecked(d, 21), UI_BST_CHECKED);
        EXPECT_EQ(uiIsDlgButtonChecked(d, 22), UI_BST_CHECKED);

        // A disabled control takes nothing; static texts are not clicked.
        uiEnableWindow(uiGetDlgItem(d, 12), 0);
        EXPECT_EQ(uiUserType(d, 12, "secret"), -1);
        EXPECT_EQ(text(d, 12), "");
        EXPECT_EQ(uiUserClick(d, -1), -1);
        // The click reaches recordingProc as UI_IDOK, which ends the dialog with 77. The refused
        // click on Cancel afterwards can therefore not change that result.
        EXPECT_EQ(uiUserClick(d, 1), 0);
        // Once ended, the dialog takes no more input.
        EXPECT_EQ(uiUserClick(d, 2), -1);
    });
    EXPECT_EQ(uiDialogBoxParam(kResources, 50, nullptr, recordingProc, 1234), 77);
    EXPECT_EQ(script_.calls, 1);
    EXPECT_EQ(recorder_.init_param, 1234);
    ASSERT_FALSE(recorder_.messages.empty());
    EXPECT_EQ(recorder_.messages.front(), UI_WM_INITDIALOG);
    // One command for each accepted user action, in order; typing counts as one change however
    // many characters it has. Filling the combo box, setting its limit and disabling a control
    // send no command, and neither do the refused actions.
    const std::vector<uintptr_t> expected = {
        UI_MAKEWPARAM(10, UI_CBN_SELCHANGE), UI_MAKEWPARAM(10, UI_CBN_EDITCHANGE),
        UI_MAKEWPARAM(11, UI_EN_CHANGE),     UI_MAKEWPARAM(22, UI_BN_CLICKED),
        UI_MAKEWPARAM(20, UI_BN_CLICKED),    UI_MAKEWPARAM(21, UI_BN_CLICKED),
        UI_MAKEWPARAM(1, UI_BN_CLICKED)};
    EXPECT_EQ(recorder_.commands, expected);
    // The dialog and its controls are gone.
    EXPECT_EQ(uiIsWindow(seen), 0);
    EXPECT_EQ(uiGetDlgItem(seen, 11), nullptr);
}

TEST_F(DialogTest, ADialogLeftOpenIsClosedWithCancel) {
    respond(nullptr);
    // The responder returns without ending the dialog, so the shim sends UI_WM_CLOSE and then a
    // Cancel command. With UI_WM_INITDIALOG that makes at least three messages, the close being
    // the second.
    EXPECT_EQ(uiDialogBoxParam(kResources, 50, nullptr, recordingProc, 0), UI_IDCANCEL);
    ASSERT_GE(recorder_.messages.size(), 3u);
    EXPECT_EQ(recorder_.messages[1], UI_WM_CLOSE);
    EXPECT_EQ(recorder_.commands.back(), UI_MAKEWPARAM(UI_IDCANCEL, UI_BN_CLICKED));

    // A procedure that ignores Cancel still gets its dialog ended.
    recorder_ = Recorder{};
    // The procedure now returns 0 for Cancel and never calls uiEndDialog, so the UI_IDCANCEL
    // result has to come from the shim itself.
    recorder_.handle_cancel = false;
    EXPECT_EQ(uiDialogBoxParam(kResources, 50, nullptr, recordingProc, 0), UI_IDCANCEL);
}

TEST_F(DialogTest, GeometryPaintingAndForeignHandles) {
    UI_HWND owner = uiCreateWindow("app", 100, 50, 640, 480);
    ui_rect rect{};
    respond([&](UI_HWND d, int32_t, int) {
        EXPECT_EQ(uiGetParent(d), owner);
        // The rectangle is read before the move, so the checks after the dialog is gone see the
        // original placement.
        ASSERT_EQ(uiGetWindowRect(d, &rect), 1);
        EXPECT_EQ(uiMoveWindow(d, 1, 2, 30, 40, 1), 1);
        uiUpdateWindow(d);
        EXPECT_EQ(uiGetPaintCount(d), 2u);
        uiSetWindowData(d, 99);
        EXPECT_EQ(uiGetWindowData(d), 99);
        uiUserClick(d, 1);
    });
    EXPECT_EQ(uiDialogBoxParam(kResources, 50, owner, recordingProc, 0), 77);
    // The template's place is taken from the owner's corner.
    EXPECT_EQ(rect.left, 110);
    // The owner's corner at (100, 50) plus the template's (10, 20) gives (110, 70). The template's
    // size of 200 by 100 is taken over unscaled.
    EXPECT_EQ(rect.top, 70);
    EXPECT_EQ(rect.right - rect.left, 200);
    EXPECT_EQ(rect.bottom - rect.top, 100);
    // The messages logged by the procedure agree with the paint count of 2 read inside the dialog.
    EXPECT_EQ(std::count(recorder_.messages.begin(), recorder_.messages.end(), UI_WM_PAINT), 2);

    EXPECT_EQ(uiSendMessage(owner, UI_WM_PAINT, 0, 0), 1);
    EXPECT_EQ(uiGetPaintCount(owner), 1u);
    EXPECT_EQ(uiGetParent(owner), nullptr);

    // Handles the shim never made, or has destroyed, name nothing.
    int foreign = 0;
    // The address of a local variable is a valid pointer but no window, so the shim must recognise
    // its handles without relying on what they point to.
    for (UI_HWND h : {static_cast<UI_HWND>(&foreign), static_cast<UI_HWND>(nullptr)}) {
        EXPECT_EQ(uiIsWindow(h), 0);
        EXPECT_EQ(uiGetWindowRect(h, &rect), 0);
        EXPECT_EQ(uiSetWindowText(h, "x"), 0);
        EXPECT_EQ(uiSendMessage(h, UI_WM_PAINT, 0, 0), 0);
        EXPECT_EQ(uiUserClose(h), -1);
    }
    // Destroying succeeds once; after that the handle is unknown, and its paint count reads 0
    // although it was 1.
    EXPECT_EQ(uiDestroyWindow(owner), 1);
    EXPECT_EQ(uiDestroyWindow(owner), 0);
    EXPECT_EQ(uiGetPaintCount(owner), 0u);
}

TEST_F(DialogTest, AModelessBoxStaysUntilDestroyed) {
    // Remembered rather than assumed to be null, because the active window is shared by the whole
    // shim.
    UI_HWND previous = uiGetActiveWindow();
    respond([&](UI_HWND d, int32_t id, int modal) {
        EXPECT_EQ(id, 51);
        EXPECT_EQ(modal, 0);
        EXPECT_EQ(text(d, 5), "Busy");
        uiSetActiveWindow(d);
    });
    // The responder is called for a modeless box too, with modal 0, and has finished by the time
    // this returns. Unlike a modal dialog, the box is not closed when the responder leaves it
    // open.
    UI_HWND box = uiCreateDialogParam(kResources, 51, nullptr, recordingProc, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(script_.calls, 1);
    EXPECT_EQ(uiIsWindow(box), 1);
    EXPECT_EQ(uiGetActiveWindow(), box);
    EXPECT_EQ(uiDestroyWindow(box), 1);
    EXPECT_EQ(uiIsWindow(box), 0);
    // The active window goes back to the one before the box.
    EXPECT_EQ(uiGetActiveWindow(), previous);
}

}  // namespace
