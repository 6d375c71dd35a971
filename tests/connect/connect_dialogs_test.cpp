// SQLDriverConnect with its dialogs, driven through the dialog responder as
// a user would: when they are shown, cancelling, choosing or typing a
// database, exclusive mode, the fixed-name dialog, the list of databases,
// centring and the box shown while connecting.

#include <functional>

#include "cliodbc.h"
#include "connect_fixture.h"
#include "vyrui.h"

namespace {

// One dialog as the responder saw it. modalShown() adds up the modal flags, so a count is right as
// long as each flag is 0 or 1: the connect dialog followed by the connecting box gives 1 + 0 = 1.
struct Shown {
    int32_t id;
    int modal;
};

// Plays the user. A test stores a script in user_, and respond() runs it on each modal dialog
// while SQLDriverConnect is still inside the call, so scripts may capture the test's locals by
// reference and the checks on them come after the call.
class ConnectDialogTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        createDatabase("SAMPLE");
        // A different server class from SAMPLE, so that a test can tell from server_class which
        // database was really connected.
        createDatabase("OTHER", "mainframe");
        // DialogsAreCentredOverTheirOwner computes its expected positions from these numbers;
        // change both together.
        owner_ = uiCreateWindow("application", 100, 100, 800, 600);
        uiSetDialogResponder(respond, this);
    }
    void TearDown() override {
        // The responder holds a pointer to this fixture, and the message box responder of one test
        // points at a local string, so both are removed before the windows and the base class go.
        uiSetDialogResponder(nullptr, nullptr);
        uiSetMessageBoxResponder(nullptr, nullptr);
        uiDestroyWindow(owner_);
        ConnectTest::TearDown();
    }

    // Static because the UI layer takes a plain function; the fixture comes back through context.
    // Modal dialogs are answered by the script, while a modeless one is the connecting box and is
    // just remembered.
    static void respond(void* context, UI_HWND dialog, int32_t id, int modal) {
        auto* self = static_cast<ConnectDialogTest*>(context);
        self->shown_.push_back({id, modal});
        if (modal) {
            // Measured before the script runs, since the script normally closes the dialog.
            // Clearing first keeps the rectangle of an earlier dialog from being taken for this
            // one.
            self->dialog_rect_ = {};
            uiGetWindowRect(dialog, &self->dialog_rect_);
            // Calling an empty std::function throws, so a null user_ has to be tested for; it
            // stands for a user who does nothing.
            if (self->user_) self->user_(dialog);
        } else {
            // Whether the box is open must be sampled now, because it is gone once the connect
            // returns. The handle is kept so that a test can check exactly that.
            self->busy_ = dialog;
            self->busy_was_open_ = uiIsWindow(dialog) == 1;
        }
    }
    static std::string text(UI_HWND dialog, int32_t id) {
        char buffer[512];
        uiGetDlgItemText(dialog, id, buffer, sizeof buffer);
        return buffer;
    }
    // Keeps the order of the combo box, so comparing the result with a vector also checks the
    // sorting.
    static std::vector<std::string> listOf(UI_HWND dialog) {
        std::vector<std::string> items;
        for (int32_t i = 0; i < uiComboGetCount(dialog, IDC_DATABASE_LIST); ++i) {
            char buffer[64];
            uiComboGetItemText(dialog, IDC_DATABASE_LIST, i, buffer, sizeof buffer);
            items.push_back(buffer);
        }
        return items;
    }

    // The zeroed buffer makes a call that writes no connection string yield an empty one. out is
    // filled whatever the return code, so callers check rc first.
    SQLRETURN driverConnect(SQLHDBC h, const std::string& in, SQLUSMALLINT completion,
                            UI_HWND window, std::string* out = nullptr) {
        SQLCHAR buffer[512] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLDriverConnect(h, window, (SQLCHAR*)in.c_str(), SQL_NTS, buffer,
                                              sizeof buffer, &length, completion);
        if (out != nullptr) *out = reinterpret_cast<char*>(buffer);
        return rc;
    }
    int modalShown() const {
        int n = 0;
        for (const Shown& s : shown_) n += s.modal;
        return n;
    }

    UI_HWND owner_ = nullptr;
    std::function<void(UI_HWND)> user_;
    // Grows over all the connects of a test; a test that counts dialogs per connect has to clear
    // it in between.
    std::vector<Shown> shown_;
    ui_rect dialog_rect_{};
    UI_HWND busy_ = nullptr;
    bool busy_was_open_ = false;
};

// The table shows the rule: a dialog needs a window, and then either SQL_DRIVER_PROMPT or a
// completing mode with something left out. Without a window even SQL_DRIVER_PROMPT connects
// quietly from the string.
TEST_F(ConnectDialogTest, ShownByCompletionAndWindow) {
    // The user picks a database when none is named, and confirms.
    user_ = [](UI_HWND d) {
        // Needed for the row without a DSN, where the blank entry is selected and OK would be
        // disabled. In the other shown rows the name is already there.
        if (text(d, IDC_DATABASE_LIST).empty())
            uiUserSelect(d, IDC_DATABASE_LIST,
                         uiComboFindStringExact(d, IDC_DATABASE_LIST, -1, "SAMPLE"));
        uiUserClick(d, UI_IDOK);
    };
    struct Case {
        const char* name;
        std::string in;
        SQLUSMALLINT completion;
        bool window;
        bool shown;
    };
    const Case cases[] = {
        {"no prompt", "DSN=SAMPLE", SQL_DRIVER_NOPROMPT, true, false},
        {"complete with everything given", "DSN=SAMPLE;UID=U;PWD=P", SQL_DRIVER_COMPLETE, true,
         false},
        {"complete without a password", "DSN=SAMPLE;UID=U", SQL_DRIVER_COMPLETE, true, true},
        {"complete required without a user", "DSN=SAMPLE;PWD=P", SQL_DRIVER_COMPLETE_REQUIRED, true,
         true},
        {"complete without a data source (the blank default)", "UID=U;PWD=P", SQL_DRIVER_COMPLETE,
         true, true},
        {"prompt with everything given", "DSN=SAMPLE;UID=U;PWD=P", SQL_DRIVER_PROMPT, true, true},
        {"prompt without a window", "DSN=SAMPLE;UID=U;PWD=P", SQL_DRIVER_PROMPT, false, false},
        {"complete without a window", "DSN=SAMPLE", SQL_DRIVER_COMPLETE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are left over from the previous row otherwise, and a stale busy_ handle would pass
        // the closed-window check below.
        shown_.clear();
        busy_ = nullptr;
        SQLHDBC h = newDbc();
        const SQLRETURN rc = driverConnect(h, c.in, c.completion, c.window ? owner_ : nullptr);
        EXPECT_TRUE(SQL_SUCCEEDED(rc)) << (errorsOf(h).empty() ? "" : errorsOf(h)[0].text);
        EXPECT_EQ(modalShown(), c.shown ? 1 : 0);
        if (c.shown) {
            // The box 1001 was shown over the window until the connect returned.
            ASSERT_EQ(shown_.size(), 2u);
            EXPECT_EQ(shown_[0].id, IDD_CONNECT);
            EXPECT_EQ(shown_[1].id, IDD_CONNECTING);
            EXPECT_TRUE(busy_was_open_);
            EXPECT_EQ(uiIsWindow(busy_), 0);
        }
        SQLDisconnect(h);
    }
}

// Cancelling must leave no trace: no call to the server, and neither the typed user ID nor the
// TABLETYPE keyword of the string kept on the handle.
TEST_F(ConnectDialogTest, CancelConnectsNothing) {
    user_ = [](UI_HWND d) {
        uiUserType(d, IDC_USERID, "someone");
        uiUserClick(d, UI_IDCANCEL);
    };
    SQLHDBC h = newDbc();
    rtTestClearCallLog();
    EXPECT_EQ(driverConnect(h, "DSN=SAMPLE;TABLETYPE=VIEW", SQL_DRIVER_COMPLETE, owner_),
              SQL_NO_DATA_FOUND);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT), 0);
    EXPECT_EQ(CLI_testDbcOf(h)->state, CLI_DBC_ALLOCATED);
    EXPECT_EQ(CLI_testDbcOf(h)->table_type, nullptr);
    EXPECT_EQ(shown_.size(), 1u);  // no connecting box

    // Closing the dialog with its close box is a cancel too.
    user_ = [](UI_HWND d) { uiUserClose(d); };
    EXPECT_EQ(driverConnect(h, "DSN=SAMPLE", SQL_DRIVER_COMPLETE, owner_), SQL_NO_DATA_FOUND);
    user_ = nullptr;  // a user who leaves it open: the same
    EXPECT_EQ(driverConnect(h, "DSN=SAMPLE", SQL_DRIVER_COMPLETE, owner_), SQL_NO_DATA_FOUND);
    // The log was cleared once at the top, so this zero covers all three cancelled calls. The
    // connect after it shows that the handle is still usable.
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT), 0);
    EXPECT_EQ(connect(h, "SAMPLE"), SQL_SUCCESS);
}

TEST_F(ConnectDialogTest, TheUserChoosesOrTypesTheDatabaseAndTheMode) {
    SQLHDBC h = newDbc();
    std::string out;

    // Choosing an entry of the list, with exclusive mode.
    std::vector<std::string> listed;
    user_ = [&](UI_HWND d) {
        listed = listOf(d);
        // The string said "sample" in lower case, yet the entry SAMPLE is preselected.
        EXPECT_EQ(uiComboGetCurSel(d, IDC_DATABASE_LIST),
                  uiComboFindStringExact(d, IDC_DATABASE_LIST, -1, "SAMPLE"));
        EXPECT_EQ(uiIsDlgButtonChecked(d, IDC_SHARE), UI_BST_CHECKED);
        uiUserSelect(d, IDC_DATABASE_LIST,
                     uiComboFindStringExact(d, IDC_DATABASE_LIST, -1, "OTHER"));
        uiUserType(d, IDC_USERID, "u1");
        uiUserClick(d, IDC_EXCLUSIVE);
        uiUserClick(d, UI_IDOK);
    };
    ASSERT_EQ(driverConnect(h, "DSN=sample", SQL_DRIVER_COMPLETE, owner_, &out), SQL_SUCCESS);
    // SAMPLE was created first, so this order comes from sorting and not from the directory.
    EXPECT_EQ(listed, (std::vector<std::string>{"OTHER", "SAMPLE"}));
    // The password was left empty and therefore has no keyword in the completed string.
    EXPECT_EQ(out, "DSN=OTHER;UID=u1;MODE=EXCLUSIVE;");
    EXPECT_EQ(CLI_testDbcOf(h)->server_class, CLI_SC_MAINFRAME);
    EXPECT_EQ(CLI_testDbcOf(h)->exclusive, 1);
    SQLHDBC second = newDbc();
    EXPECT_EQ(connect(second, "OTHER"), SQL_ERROR);  // exclusive: nobody else gets in
    ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS);

    // Typing a name, no entry selected: that name is the database; the
    // typed text is kept to the length of an alias.
    user_ = [&](UI_HWND d) {
        EXPECT_EQ(uiUserType(d, IDC_DATABASE_LIST, "other"), 5);
        // Typing drops the selection, which is what makes the typed text count as the database
        // name.
        EXPECT_EQ(uiComboGetCurSel(d, IDC_DATABASE_LIST), UI_CB_ERR);
        EXPECT_EQ(uiUserType(d, IDC_PASSWORD, "pw"), 2);
        uiUserClick(d, IDC_SHARE);
        uiUserClick(d, UI_IDOK);
    };
    ASSERT_EQ(driverConnect(h, "DSN=SAMPLE;MODE=EXCLUSIVE", SQL_DRIVER_PROMPT, owner_, &out),
              SQL_SUCCESS);
    // The typed "other" comes back in upper case, and the user's choice of share mode wins over
    // the MODE=EXCLUSIVE of the input.
    EXPECT_EQ(out, "DSN=OTHER;PWD=pw;MODE=SHARE;");
    EXPECT_EQ(CLI_testDbcOf(h)->exclusive, 0);
    ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS);

    // An empty name disables OK; a typed character enables it again.
    user_ = [&](UI_HWND d) {
        uiUserType(d, IDC_DATABASE_LIST, "");
        EXPECT_EQ(uiIsWindowEnabled(uiGetDlgItem(d, UI_IDOK)), 0);
        // A click on a disabled button answers -1 and leaves the dialog open, so the script can go
        // on typing.
        EXPECT_EQ(uiUserClick(d, UI_IDOK), -1);
        uiUserType(d, IDC_DATABASE_LIST, "SAMPLE");
        EXPECT_EQ(uiIsWindowEnabled(uiGetDlgItem(d, UI_IDOK)), 1);
        uiUserClick(d, UI_IDOK);
    };
    ASSERT_EQ(driverConnect(h, "DSN=OTHER", SQL_DRIVER_COMPLETE, owner_, &out), SQL_SUCCESS);
    EXPECT_EQ(out, "DSN=SAMPLE;MODE=SHARE;");
    ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

TEST_F(ConnectDialogTest, TheListHoldsTheDirectoryAndTheGivenName) {
    // A given name missing from the directory is added to the list, one that differs just in case
    // is matched and not listed twice, and no name at all gives a blank first entry.
    struct Case {
        std::string in;
        std::vector<std::string> list;
        std::string selected;
    };
    const Case cases[] = {
        {"DSN=NOPE", {"NOPE", "OTHER", "SAMPLE"}, "NOPE"},
        {"DSN=other", {"OTHER", "SAMPLE"}, "OTHER"},
        {"UID=U", {"", "OTHER", "SAMPLE"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::vector<std::string> list;
        std::string selected;
        // Starts true so that the blank row, which expects false, proves that the script ran.
        bool ok_enabled = true;
        user_ = [&](UI_HWND d) {
            list = listOf(d);
            selected = text(d, IDC_DATABASE_LIST);
            ok_enabled = uiIsWindowEnabled(uiGetDlgItem(d, UI_IDOK)) == 1;
            // Cancelled because NOPE could not be connected; the test is about the list alone.
            uiUserClick(d, UI_IDCANCEL);
        };
        SQLHDBC h = newDbc();
        EXPECT_EQ(driverConnect(h, c.in, SQL_DRIVER_COMPLETE, owner_), SQL_NO_DATA_FOUND);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(ok_enabled, !c.selected.empty());
    }
}

// REPAINT=2 in the string selects this dialog, which shows the database as fixed text without a
// list. The rest of the test covers a user ID too long to be stored.
TEST_F(ConnectDialogTest, TheFixedNameDialog) {
    std::string shown_name;
    bool has_list = true;
    user_ = [&](UI_HWND d) {
        shown_name = text(d, IDC_DATABASE_NAME);
        has_list = uiGetDlgItem(d, IDC_DATABASE_LIST) != nullptr;
        EXPECT_EQ(text(d, IDC_USERID), "bob");
        uiUserClick(d, UI_IDOK);
    };
    SQLHDBC h = newDbc();
    std::string out;
    const uint32_t paints = uiGetPaintCount(owner_);
    ASSERT_EQ(driverConnect(h, "DSN=sample;UID=bob;REPAINT=2", SQL_DRIVER_COMPLETE, owner_, &out),
              SQL_SUCCESS);
    EXPECT_EQ(shown_[0].id, IDD_CONNECT_FIXED);
    EXPECT_EQ(shown_name, "SAMPLE");
    EXPECT_FALSE(has_list);
    EXPECT_EQ(out, "DSN=SAMPLE;UID=bob;MODE=SHARE;REPAINT=2;");
    // The owner was repainted after the dialog.
    EXPECT_EQ(uiGetPaintCount(owner_), paints + 1);
    ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS);

    // A user id longer than its value is refused with a message; nothing is cut.
    std::string message;
    uiSetMessageBoxResponder(
        [](void* context, const char* text, const char*, uint32_t) {
            *static_cast<std::string*>(context) = text;
            return UI_IDOK;
        },
        &message);
    bool stayed_open = false;
    user_ = [&](UI_HWND d) {
        // The field takes all 300 characters, so the limit of 255 is enforced when OK is clicked
        // and not while typing.
        EXPECT_EQ(uiUserType(d, IDC_USERID, std::string(300, 'u').c_str()), 300);
        uiUserClick(d, UI_IDOK);
        // Cancel can still be clicked, which shows that the refused OK did not close the dialog.
        stayed_open = uiUserClick(d, UI_IDCANCEL) == 0;
    };
    EXPECT_EQ(driverConnect(h, "DSN=SAMPLE;REPAINT=2", SQL_DRIVER_COMPLETE, owner_),
              SQL_NO_DATA_FOUND);
    EXPECT_TRUE(stayed_open);
    EXPECT_NE(message.find("user ID is longer than 255 characters"), std::string::npos) << message;
}

TEST_F(ConnectDialogTest, DialogsAreCentredOverTheirOwner) {
    user_ = [](UI_HWND d) { uiUserClick(d, UI_IDCANCEL); };
    SQLHDBC h = newDbc();
    EXPECT_EQ(driverConnect(h, "DSN=SAMPLE", SQL_DRIVER_COMPLETE, owner_), SQL_NO_DATA_FOUND);
    // Integer division: (800 - 247) / 2 is 276, so left is 376; (600 - 195) / 2 is 202, so top is
    // 302.
    EXPECT_EQ(dialog_rect_.left, 100 + (800 - 247) / 2);
    EXPECT_EQ(dialog_rect_.top, 100 + (600 - 195) / 2);
    EXPECT_EQ(dialog_rect_.right - dialog_rect_.left, 247);

    // Larger than its owner: at the screen's edge, never at a negative place.
    UI_HWND small = uiCreateWindow("small", 10, 10, 100, 100);
    EXPECT_EQ(driverConnect(h, "DSN=SAMPLE", SQL_DRIVER_COMPLETE, small), SQL_NO_DATA_FOUND);
    // Centring alone would give 10 + (100 - 247) / 2 = -63 and 10 + (100 - 195) / 2 = -37; both
    // are raised to 0.
    EXPECT_EQ(dialog_rect_.left, 0);
    EXPECT_EQ(dialog_rect_.top, 0);
    uiDestroyWindow(small);
}

TEST_F(ConnectDialogTest, ADialogThatCannotBeShownCountsAsConfirmed) {
    uiSetDialogResponder(nullptr, nullptr);
    SQLHDBC h = newDbc();
    std::string out;
    EXPECT_EQ(driverConnect(h, "DSN=SAMPLE", SQL_DRIVER_COMPLETE, owner_, &out), SQL_SUCCESS);
    // No MODE keyword here, unlike after a confirmed dialog: the string is completed from the
    // input alone.
    EXPECT_EQ(out, "DSN=SAMPLE;");
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

}  // namespace
