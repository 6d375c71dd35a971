// The reader of a module's resource text: string tables and dialog
// templates.
#include "dialog_template.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ui {
namespace {

struct Token {
    enum Type { End, Word, Text } type = End;
    std::string value;
};

// Splits the text into words and quoted texts; commas and white space
// separate them, '#' at the start of a word comments out the rest of the
// line.
class Lexer {
public:
    explicit Lexer(const char* text) : p_(text) {}

    // False when a quoted text is not closed.
    bool next(Token* out) {
        // Loops because a comment may be followed by more blanks or another comment. A '#' inside
        // a word, as in a#b, belongs to the word.
        for (;;) {
            while (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n' || *p_ == ',') ++p_;
            if (*p_ != '#') break;
            while (*p_ != '\0' && *p_ != '\n') ++p_;
        }
        out->value.clear();
        if (*p_ == '\0') {
            // The position stays on the terminator, so further calls keep returning End.
            out->type = Token::End;
            return true;
        }
        if (*p_ == '"') {
            out->type = Token::Text;
            ++p_;
            for (;;) {
                if (*p_ == '\0') return false;
                if (*p_ == '"') {
                    // A doubled quote stands for one quote character: "say ""hi""" gives say "hi".
                    // Line breaks inside the quotes are kept as they are.
                    if (p_[1] != '"') break;
                    ++p_;
                }
                out->value.push_back(*p_++);
            }
            ++p_;
            return true;
        }
        out->type = Token::Word;
        // A quote also ends a word, so a text may follow a word without a space between them.
        while (*p_ != '\0' && *p_ != ' ' && *p_ != '\t' && *p_ != '\r' && *p_ != '\n' &&
               *p_ != ',' && *p_ != '"')
            out->value.push_back(*p_++);
        return true;
    }

private:
    const char* p_;
};

// Accepts a word only if it is a number from start to end: "12" and "0x1F" (31) pass, "12a" and a
// bare "0x" do not. A leading zero does not mean octal, so "010" is 10.
bool toNumber(const std::string& word, int64_t* out) {
    if (word.empty()) return false;
    const char* s = word.c_str();
    char* end = nullptr;
    // errno is cleared first because strtoll and strtoull set it on overflow but do not reset it
    // on success.
    errno = 0;
    const bool hex = (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'));
    const long long v =
        hex ? static_cast<long long>(std::strtoull(s + 2, &end, 16)) : std::strtoll(s, &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || (hex && end == s + 2)) return false;
    *out = v;
    return true;
}

// Limits the value to the signed 32-bit range, so 0x80000000 is refused here although toFlags
// accepts it.
bool toInt(const Token& t, int32_t* out) {
    int64_t v = 0;
    if (t.type != Token::Word || !toNumber(t.value, &v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

struct FlagName {
    const char* name;
    uint32_t value;
};
constexpr FlagName FLAG_NAMES[] = {
    {"WS_TABSTOP", STYLE_TABSTOP},
    {"WS_GROUP", STYLE_GROUP},
    {"WS_VSCROLL", STYLE_VSCROLL},
    {"WS_BORDER", STYLE_BORDER},
    {"ES_AUTOHSCROLL", STYLE_ES_AUTOHSCROLL},
    {"ES_PASSWORD", STYLE_ES_PASSWORD},
    {"CBS_DROPDOWN", STYLE_CBS_DROPDOWN},
    {"CBS_SORT", STYLE_CBS_SORT},
};

// A flags word: numbers and names joined by '|'.
bool toFlags(const Token& t, uint32_t* out) {
    // The whole expression must be one word, since the lexer splits at blanks: WS_TABSTOP|WS_GROUP
    // gives 0x00030000, but with spaces around the bar it is not read as one value.
    if (t.type != Token::Word || t.value.empty()) return false;
    uint32_t flags = 0;
    size_t start = 0;
    for (;;) {
        const size_t bar = t.value.find('|', start);
        const std::string part =
            t.value.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        int64_t number = 0;
        bool known = false;
        for (const FlagName& f : FLAG_NAMES) {
            if (part == f.name) {
                flags |= f.value;
                known = true;
                break;
            }
        }
        if (!known) {
            // Parts that are not known names must be numbers that fit 32 bits. An empty part, as
            // in "WS_GROUP|" or "1||2", fails in toNumber and rejects the whole word.
            if (!toNumber(part, &number) || number < 0 || number > UINT32_MAX) return false;
            flags |= static_cast<uint32_t>(number);
        }
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    *out = flags;
    return true;
}

bool isWord(const Token& t, const char* word) { return t.type == Token::Word && t.value == word; }

// has_text tells the dialog reader whether a quoted text must follow the keyword; style holds bits
// the keyword itself implies, to which the control's own flags are added.
struct KindName {
    const char* name;
    ControlKind kind;
    bool has_text;
    uint32_t style;
};
constexpr KindName KIND_NAMES[] = {
    {"LTEXT", ControlKind::Static, true, 0},
    {"CTEXT", ControlKind::Static, true, STYLE_SS_CENTER},
    {"RTEXT", ControlKind::Static, true, STYLE_SS_RIGHT},
    {"EDITTEXT", ControlKind::Edit, false, 0},
    {"COMBOBOX", ControlKind::Combo, false, 0},
    {"PUSHBUTTON", ControlKind::PushButton, true, 0},
    {"DEFPUSHBUTTON", ControlKind::DefPushButton, true, 0},
    {"AUTORADIOBUTTON", ControlKind::RadioButton, true, 0},
    {"GROUPBOX", ControlKind::GroupBox, true, 0},
};

// Keywords are matched exactly, with upper case required. Null also serves the reader as the sign
// that a token does not start a control.
const KindName* kindOf(const Token& t) {
    if (t.type != Token::Word) return nullptr;
    for (const KindName& k : KIND_NAMES)
        if (t.value == k.name) return &k;
    return nullptr;
}

// Walks the resource text block by block; each reader consumes its block
// and tells whether it read what was asked for.
class Reader {
public:
    // Reads nothing yet: advance must be called once before token is meaningful. After that each
    // block reader leaves the current token on the first one behind its END, where the next block
    // is expected.
    explicit Reader(const char* text) : lexer_(text) {}

    bool advance() { return lexer_.next(&token_); }
    const Token& token() const { return token_; }

    // STRINGTABLE BEGIN { id "text" } END, the STRINGTABLE word read.
    bool stringTable(int32_t id, std::string* found, bool* hit) {
        if (!advance() || !isWord(token_, "BEGIN")) return false;
        for (;;) {
            if (!advance()) return false;
            // Stepping past END also fails if the text behind it has an unclosed quote.
            if (isWord(token_, "END")) return advance();
            int32_t string_id = 0;
            if (!toInt(token_, &string_id) || !advance() || token_.type != Token::Text)
                return false;
            // The first entry with the id wins. Reading goes on to END after a hit, so the rest of
            // the table is still checked and the reader stops at a block boundary.
            if (string_id == id && !*hit) {
                *found = token_.value;
                *hit = true;
            }
        }
    }

    // DIALOG id x y w h [options] BEGIN { control } END, the DIALOG word read.
    bool dialog(DialogTemplate* out) {
        // The order of the pointers is the order of the numbers in the text, so it must match the
        // format.
        int32_t* fields[] = {&out->id, &out->x, &out->y, &out->width, &out->height};
        for (int32_t* f : fields)
            if (!advance() || !toInt(token_, f)) return false;
        if (!advance()) return false;
        // Options may come in any sequence or be absent; a repeated one replaces the earlier
        // value. The first token that is no option ends the loop and must be BEGIN.
        for (;;) {
            if (isWord(token_, "STYLE")) {
                if (!advance() || !toFlags(token_, &out->style) || !advance()) return false;
            } else if (isWord(token_, "CAPTION")) {
                if (!advance() || token_.type != Token::Text) return false;
                out->caption = token_.value;
                if (!advance()) return false;
            } else if (isWord(token_, "FONT")) {
                if (!advance() || !toInt(token_, &out->font_points) || !advance() ||
                    token_.type != Token::Text)
                    return false;
                out->font_face = token_.value;
                if (!advance()) return false;
            } else {
                break;
            }
        }
        if (!isWord(token_, "BEGIN") || !advance()) return false;
        while (!isWord(token_, "END")) {
            const KindName* kind = kindOf(token_);
            // This also ends the loop when the text runs out before END, since the End token is no
            // control keyword.
            if (kind == nullptr) return false;
            ControlTemplate c;
            c.kind = kind->kind;
            c.style = kind->style;
            if (!advance()) return false;
            if (kind->has_text) {
                if (token_.type != Token::Text) return false;
                c.text = token_.value;
                if (!advance()) return false;
            }
            // As with the dialog itself, the pointer order is the order in the text. All five
            // numbers are required.
            int32_t* cf[] = {&c.id, &c.x, &c.y, &c.width, &c.height};
            for (size_t i = 0; i < 5; ++i) {
                if (!toInt(token_, cf[i])) return false;
                if (!advance()) return false;
            }
            uint32_t flags = 0;
            // The flags are optional, so the token is first ruled out as the next control or END.
            // A word that is none of these stays current and is rejected at the top of the loop.
            if (kindOf(token_) == nullptr && !isWord(token_, "END") && toFlags(token_, &flags)) {
                c.style |= flags;
                if (!advance()) return false;
            }
            if (c.width < 0 || c.height < 0) return false;
            out->controls.push_back(std::move(c));
        }
        // The dialog's own size is checked last, after the controls have been read. Positions may
        // be negative, sizes may not.
        return out->width >= 0 && out->height >= 0 && advance();
    }

private:
    Lexer lexer_;
    Token token_;
};

}  // namespace

bool findDialogTemplate(const char* resources, int32_t id, DialogTemplate* out) {
    if (resources == nullptr || out == nullptr) return false;
    Reader reader(resources);
    if (!reader.advance()) return false;
    std::string ignored;
    // The strings are of no interest here; the table is read through to get to the next block and
    // to check its form.
    bool ignored_hit = false;
    while (reader.token().type != Token::End) {
        if (isWord(reader.token(), "STRINGTABLE")) {
            if (!reader.stringTable(0, &ignored, &ignored_hit)) return false;
        } else if (isWord(reader.token(), "DIALOG")) {
            // A fresh template for each block keeps the controls and options of a skipped dialog
            // out of the one returned.
            DialogTemplate dialog;
            if (!reader.dialog(&dialog)) return false;
            if (dialog.id == id) {
                *out = std::move(dialog);
                return true;
            }
        } else {
            return false;
        }
    }
    return false;
}

bool findString(const char* resources, int32_t id, std::string* out) {
    if (resources == nullptr || out == nullptr) return false;
    Reader reader(resources);
    if (!reader.advance()) return false;
    bool hit = false;
    while (reader.token().type != Token::End) {
        if (isWord(reader.token(), "STRINGTABLE")) {
            if (!reader.stringTable(id, out, &hit)) return false;
            // Checked after the table's END, so a table broken behind the wanted string counts as
            // a failure.
            if (hit) return true;
        } else if (isWord(reader.token(), "DIALOG")) {
            // Dialogs ahead of the string are parsed in full, because the reader has no other way
            // to find where they end.
            DialogTemplate skipped;
            if (!reader.dialog(&skipped)) return false;
        } else {
            return false;
        }
    }
    return false;
}

}  // namespace ui
