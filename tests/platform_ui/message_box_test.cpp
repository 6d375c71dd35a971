/*
 * Checks how message boxes are answered with no user present, and how the active window is kept.
 * Without a responder the shim picks an answer from the button set; with one, it passes on the
 * texts and style and returns the responder's choice. Both the responder and the active window
 * outlast a single call, so the tests put them back to null.
 */
#include "vyrui.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct recorded_box {
    std::string text;
    std::string caption;
    uint32_t style = 0;
    int answer = 0;
    int calls = 0;
};

int record_box(void* context, const char* text, const char* caption, uint32_t style) {
    auto* box = static_cast<recorded_box*>(context);
    box->text = text;
    box->caption = caption;
    box->style = style;
    ++box->calls;
    return box->answer;
}

}  // namespace

TEST(MessageBox, WithoutResponderAnswersTheDefaultButton) {
    uiSetMessageBoxResponder(nullptr, nullptr);
    EXPECT_EQ(uiMessageBox(nullptr, "text", "caption", UI_MB_OK | UI_MB_SETFOREGROUND), UI_IDOK);
    EXPECT_EQ(uiMessageBox(nullptr, "text", "caption", UI_MB_OK | UI_MB_ICONSTOP), UI_IDOK);
    // Where there is a choice the default is the declining button: Cancel, or No.
    EXPECT_EQ(uiMessageBox(nullptr, "text", "caption", UI_MB_OKCANCEL), UI_IDCANCEL);
    EXPECT_EQ(uiMessageBox(nullptr, "text", "caption", UI_MB_YESNO | UI_MB_SETFOREGROUND), UI_IDNO);
}

TEST(MessageBox, ResponderReceivesTheBoxAndChoosesTheButton) {
    recorded_box box;
    box.answer = UI_IDYES;
    uiSetMessageBoxResponder(record_box, &box);
    // The style arrives as the same whole number, with no bits removed.
    EXPECT_EQ(uiMessageBox(nullptr, "Run the query?", "Query cost", 0x10004u), UI_IDYES);
    EXPECT_EQ(box.calls, 1);
    EXPECT_EQ(box.text, "Run the query?");
    EXPECT_EQ(box.caption, "Query cost");
    EXPECT_EQ(box.style, 0x10004u);

    // Null texts reach the responder as empty strings.
    box.answer = UI_IDOK;
    EXPECT_EQ(uiMessageBox(nullptr, nullptr, nullptr, UI_MB_OK), UI_IDOK);
    EXPECT_EQ(box.text, "");
    EXPECT_EQ(box.caption, "");

    uiSetMessageBoxResponder(nullptr, nullptr);
    // Once the responder is removed the default applies again, and the count stays at 2.
    EXPECT_EQ(uiMessageBox(nullptr, "x", "y", UI_MB_YESNO), UI_IDNO);
    EXPECT_EQ(box.calls, 2);
}

TEST(ActiveWindow, NullUnlessSet) {
    EXPECT_EQ(uiGetActiveWindow(), nullptr);
    int window_stand_in = 0;
    uiSetActiveWindow(&window_stand_in);
    EXPECT_EQ(uiGetActiveWindow(), &window_stand_in);
    uiSetActiveWindow(nullptr);
    EXPECT_EQ(uiGetActiveWindow(), nullptr);
}
