// Dialog templates and string tables of a module's resource text (the
// format is described in vyrui.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

enum class ControlKind : uint8_t {
    Static,
    Edit,
    Combo,
    PushButton,
    DefPushButton,
    RadioButton,
    GroupBox,
};

// Style bits the shim reads.
constexpr uint32_t STYLE_TABSTOP = 0x00010000u;
constexpr uint32_t STYLE_GROUP = 0x00020000u;
constexpr uint32_t STYLE_VSCROLL = 0x00200000u;
constexpr uint32_t STYLE_BORDER = 0x00800000u;
constexpr uint32_t STYLE_ES_PASSWORD = 0x0020u;
constexpr uint32_t STYLE_ES_AUTOHSCROLL = 0x0080u;
constexpr uint32_t STYLE_CBS_DROPDOWN = 0x0002u;
constexpr uint32_t STYLE_CBS_SORT = 0x0100u;
constexpr uint32_t STYLE_SS_CENTER = 0x0001u;
constexpr uint32_t STYLE_SS_RIGHT = 0x0002u;

struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    std::string text;
    int32_t id = -1;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t style = 0;
};

struct DialogTemplate {
    int32_t id = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t style = 0;
    std::string caption;
    int32_t font_points = 0;
    std::string font_face;
    std::vector<ControlTemplate> controls;
};

// Reads dialog `id` of the resources. False when the text holds no such
// dialog or does not follow the format up to and including it.
bool findDialogTemplate(const char* resources, int32_t id, DialogTemplate* out);

// Reads string `id` of the resources' string tables. False when there is
// none or the text does not follow the format up to it.
bool findString(const char* resources, int32_t id, std::string* out);

}  // namespace ui
