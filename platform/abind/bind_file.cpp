// Bind-file parser (format: resources/bnd/FORMAT.md).
#include "abind/bind_file.h"

#include "sys/file_read.h"

#include <cstdio>
#include <new>
#include <set>

namespace {

// Upper bound for section numbers, statement numbers and host-variable lengths. It fits in 16
// bits, which is what lets number_arg narrow its result without losing anything.
constexpr uint32_t kMaxNumber = 32767;
// Applied to declared names in VAR lines only; vyr_scanHostMarkers reads a marker name of whatever
// length it finds.
constexpr size_t kMaxNameLength = 30;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_upper_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_alnum(char c) { return is_upper_or_digit(c) || (c >= 'a' && c <= 'z'); }
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// A byte that may not stand in a bind file: controls other than tab.
bool is_forbidden_byte(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

struct parse_failure {
    uint32_t line;
    std::string message;
};

// Splits at runs of spaces and tabs. The words are views into `line`, not copies, so they are
// valid only as long as the text being parsed.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) {
            ++i;
        }
        size_t start = i;
        while (i < line.size() && !is_blank(line[i])) {
            ++i;
        }
        // Trailing blanks leave start == i at the end of the line; without this test they would
        // add an empty word and upset the word counts.
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// A decimal number of 1 to 5 digits within [low, high].
bool parse_number(std::string_view word, uint32_t low, uint32_t high, uint32_t* value) {
    // Five digits keep v at 99999 or less, so the sum below cannot overflow. Leading zeros count
    // as digits: "00007" is read as 7, while "000007" is refused.
    if (word.empty() || word.size() > 5) {
        return false;
    }
    uint32_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    if (v < low || v > high) {
        return false;
    }
    *value = v;
    return true;
}

// True for an empty word, so a caller that must refuse one has to test for it separately, as
// is_valid_var_name does. Words from split_words are not empty.
bool all_of(std::string_view word, bool (*pred)(char)) {
    for (char c : word) {
        if (!pred(c)) {
            return false;
        }
    }
    return true;
}

bool is_valid_var_name(std::string_view name) {
    return !name.empty() && name.size() <= kMaxNameLength && is_name_start(name[0]) &&
           all_of(name, is_name_char);
}

// The length a host variable of `sqltype` must have, 0 for a string type
// (checked separately), or -1 for a type bind files do not use.
int fixed_length_of(uint32_t sqltype) {
    // The VAR branch of handle_section_line relies on the three kinds of result: negative refuses
    // the type, positive must equal the declared length, and 0 leaves the length to a minimum
    // test.
    switch (sqltype) {
        case 460: return 0;
        case 496:
        case 497: return 4;
        case 500:
        case 501: return 2;
        case 960:
        case 961:
        case 964:
        case 965:
        case 968:
        case 969: return 4;
        default: return -1;
    }
}

// Builds the lists shown in marker errors: {"A", "B"} gives "A, B", and an empty list gives "none"
// so that the message does not show bare parentheses.
std::string join_names(const std::vector<std::string>& names) {
    if (names.empty()) {
        return "none";
    }
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) {
            out += ", ";
        }
        out += n;
    }
    return out;
}

// Puts a word from the input into an error message. A word of 40 bytes is shown whole; one of 41
// shows its first 40 bytes and then "...".
std::string quoted(std::string_view word) {
    std::string out = "\"";
    // Keep messages printable and short whatever the input held.
    size_t n = word.size() < 40 ? word.size() : 40;
    out.append(word.substr(0, n));
    if (word.size() > n) {
        out += "...";
    }
    out += "\"";
    return out;
}

// Line-driven parser with two states. parse feeds each line to handle_line, which sends it to
// handle_header or, between SECTION and END, to handle_section_line. A section is built in
// current_ and moves to file_->sections only when end_section has checked it; finish then checks
// what can be judged only with the whole file read. Errors leave by exception, so code after a
// fail call may rely on the tested condition. State is not reset, so an object serves for one
// parse.
class bind_parser {
public:
    // The file is borrowed and filled while lines are read, so after an exception it holds a
    // partial result. vyr_parseBindText therefore passes a local object.
    explicit bind_parser(vyr_bind_file* file) : file_(file) {}

    void parse(std::string_view text);

private:
    void handle_line(std::string_view line);
    void handle_header(const std::vector<std::string_view>& words);
    void handle_section_line(std::string_view line, const std::vector<std::string_view>& words);
    void begin_section(const std::vector<std::string_view>& words);
    void end_section();
    void check_section_text(const vyr_bind_section& section);
    void finish();
    // Reports the line being read. Use fail_at when the fault belongs to an earlier line.
    [[noreturn]] void fail(std::string message) {
        throw parse_failure{line_no_, std::move(message)};
    }
    [[noreturn]] void fail_at(uint32_t line, std::string message) {
        throw parse_failure{line, std::move(message)};
    }
    void expect_words(const std::vector<std::string_view>& words, size_t count, const char* usage);
    uint16_t number_arg(std::string_view word, uint32_t low, uint32_t high, const char* what);
    void set_once(const char* keyword, bool* seen);

    vyr_bind_file* file_;
    // Counts from 1, as parse increments it before handling a line. Blank and comment lines count
    // too, so it matches what an editor shows.
    uint32_t line_no_ = 0;
    bool seen_format_ = false;
    bool seen_package_ = false;
    bool seen_creator_ = false;
    bool seen_token_ = false;
    bool seen_isolation_ = false;
    bool seen_program_ = false;
    bool seen_level_ = false;
    bool seen_kind_ = false;
    bool seen_nohold_ = false;
    bool seen_hold_ = false;
    bool seen_immediate_ = false;
    // These lines are remembered because the ranges are compared only in finish, when line_no_ has
    // already moved past them.
    uint32_t nohold_line_ = 0;
    uint32_t hold_line_ = 0;
    uint32_t immediate_line_ = 0;

    bool in_section_ = false;
    // Meaningful only while in_section_ is true; begin_section and end_section both reset it.
    vyr_bind_section current_;
    // Points at current_.input or current_.output, or is null before the first INPUT or OUTPUT
    // line. It must be cleared for each section: current_ keeps its address, so an old pointer
    // would let VAR lines enter the next section without a list line.
    vyr_bind_host_list* current_list_ = nullptr;  // the list VAR lines go to
    // Kept apart from current_.text because a lone "|" is a text line that adds no bytes. It still
    // closes the lists to further lines, yet end_section goes on to refuse the empty text.
    bool current_has_text_ = false;
    uint32_t current_text_line_ = 0;  // first text line: where marker faults are reported
    // Numbers already taken by sections. 0 is not entered, so several statements may stand without
    // a section.
    std::set<uint16_t> section_numbers_;
    // Shared by INPUT and OUTPUT lists across the whole file, so one statement number leads to one
    // section in vyr_findBindStatement.
    std::set<uint16_t> statement_numbers_;
};

void bind_parser::parse(std::string_view text) {
    if (text.size() > VYR_BIND_MAX_FILE_SIZE) {
        fail_at(0, "file larger than " + std::to_string(VYR_BIND_MAX_FILE_SIZE) + " bytes");
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack its newline. The step to end + 1 then goes past the size and ends
        // the loop. A final newline adds no empty line: "A\n" is one line.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        // Accepts CRLF line ends. The CR must go before handle_line, which would refuse it as a
        // control character. Only one is dropped, so a second CR is still an error.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ++line_no_;
        handle_line(line);
        pos = end + 1;
    }
    finish();
}

void bind_parser::handle_line(std::string_view line) {
    // Runs before comments are skipped, so a control character is refused there too. Bytes from
    // 0x80 up pass.
    for (char c : line) {
        if (is_forbidden_byte(static_cast<unsigned char>(c))) {
            fail("control character in the line");
        }
    }
    size_t first = 0;
    while (first < line.size() && is_blank(line[first])) {
        ++first;
    }
    // Applies inside sections as well. SQL text that starts with # is not lost, since its line
    // starts with the bar.
    if (first == line.size() || line[first] == '#') {
        return;  // blank line or comment
    }
    // The line has at least one non-blank character here, so words[0] exists for both handlers.
    std::vector<std::string_view> words = split_words(line);
    if (in_section_) {
        // Leading blanks are cut so that an indented text line still has its bar at line[0].
        handle_section_line(line.substr(first), words);
    } else {
        handle_header(words);
    }
}

void bind_parser::expect_words(const std::vector<std::string_view>& words, size_t count,
                               const char* usage) {
    if (words.size() != count) {
        fail(std::string("expected \"") + usage + "\"");
    }
}

// Parses one number or fails with a message that names `what`. The cast relies on callers keeping
// `high` within 16 bits; they pass kMaxNumber.
uint16_t bind_parser::number_arg(std::string_view word, uint32_t low, uint32_t high,
                                 const char* what) {
    uint32_t value = 0;
    if (!parse_number(word, low, high, &value)) {
        fail(std::string(what) + " " + quoted(word) + " is not a number from " +
             std::to_string(low) + " to " + std::to_string(high));
    }
    return static_cast<uint16_t>(value);
}

// Marks a header keyword as seen and refuses a second one. The flag is set before the value is
// checked, which does no harm because a bad value ends the parse.
void bind_parser::set_once(const char* keyword, bool* seen) {
    if (*seen) {
        fail(std::string(keyword) + " given twice");
    }
    *seen = true;
}

void bind_parser::handle_header(const std::vector<std::string_view>& words) {
    std::string_view key = words[0];
    // Until FORMAT has been read, no other keyword is accepted. Blank and comment lines may come
    // before it, since handle_line drops them.
    if (!seen_format_) {
        if (key != "FORMAT") {
            fail("the first line must be \"FORMAT 1\"");
        }
        expect_words(words, 2, "FORMAT 1");
        if (words[1] != "1") {
            fail("unsupported format " + quoted(words[1]) + " (this parser reads format 1)");
        }
        seen_format_ = true;
        return;
    }
    // Sections are stored at their END, so from the first stored one on, only another SECTION may
    // follow. Header keywords inside an open section do not get here; handle_section_line refuses
    // them.
    if (key != "SECTION" && !file_->sections.empty()) {
        fail("header lines come before the first SECTION");
    }
    if (key == "FORMAT") {
        fail("FORMAT given twice");
    } else if (key == "PACKAGE") {
        expect_words(words, 2, "PACKAGE name");
        set_once("PACKAGE", &seen_package_);
        // Only the upper length needs a test, as a word is not empty.
        if (words[1].size() > 8 || !all_of(words[1], is_upper_or_digit)) {
            fail("package name " + quoted(words[1]) +
                 " must be 1 to 8 upper-case letters and digits");
        }
        file_->package = std::string(words[1]);
    } else if (key == "CREATOR") {
        expect_words(words, 2, "CREATOR name");
        set_once("CREATOR", &seen_creator_);
        if (words[1].size() > 8 || !all_of(words[1], is_upper_or_digit)) {
            fail("creator " + quoted(words[1]) + " must be 1 to 8 upper-case letters and digits");
        }
        file_->creator = std::string(words[1]);
    } else if (key == "TOKEN") {
        expect_words(words, 2, "TOKEN 8-characters");
        set_once("TOKEN", &seen_token_);
        if (words[1].size() != 8 || !all_of(words[1], is_alnum)) {
            fail("consistency token " + quoted(words[1]) + " must be exactly 8 letters and digits");
        }
        file_->token = std::string(words[1]);
    } else if (key == "ISOLATION") {
        expect_words(words, 2, "ISOLATION CS|RR|UR|RS|NC");
        set_once("ISOLATION", &seen_isolation_);
        static const char* const names[] = {"CS", "RR", "UR", "RS", "NC"};
        bool found = false;
        // The index itself becomes the enum value, so the order of names must match the values of
        // vyr_bind_isolation.
        for (uint8_t i = 0; i < 5; ++i) {
            if (words[1] == names[i]) {
                file_->isolation = static_cast<vyr_bind_isolation>(i);
                found = true;
            }
        }
        if (!found) {
            fail("isolation " + quoted(words[1]) + " is none of CS, RR, UR, RS, NC");
        }
    } else if (key == "PROGRAM") {
        expect_words(words, 2, "PROGRAM 8-letters");
        set_once("PROGRAM", &seen_program_);
        if (words[1].size() != 8 || !all_of(words[1], is_alnum)) {
            fail("program header " + quoted(words[1]) + " must be exactly 8 letters and digits");
        }
        file_->program_header = std::string(words[1]);
    } else if (key == "LEVEL") {
        expect_words(words, 2, "LEVEL text");
        set_once("LEVEL", &seen_level_);
        if (words[1].size() > 8 || !all_of(words[1], is_alnum)) {
            fail("level " + quoted(words[1]) + " must be 1 to 8 letters and digits");
        }
        file_->level = std::string(words[1]);
    } else if (key == "KIND") {
        expect_words(words, 2, "KIND DYNAMIC|STATIC");
        set_once("KIND", &seen_kind_);
        if (words[1] == "DYNAMIC") {
            file_->kind = VYR_BIND_DYNAMIC;
        } else if (words[1] == "STATIC") {
            file_->kind = VYR_BIND_STATIC;
        } else {
            fail("kind " + quoted(words[1]) + " is neither DYNAMIC nor STATIC");
        }
    } else if (key == "NOHOLD" || key == "HOLD") {
        bool hold = key == "HOLD";
        expect_words(words, 3, hold ? "HOLD first last" : "NOHOLD first last");
        set_once(hold ? "HOLD" : "NOHOLD", hold ? &seen_hold_ : &seen_nohold_);
        uint16_t first = number_arg(words[1], 1, kMaxNumber, "first section");
        uint16_t last = number_arg(words[2], 1, kMaxNumber, "last section");
        // Both ends belong to the range, so first == last is a valid range of one section. How the
        // ranges fit together is left to finish, because the lines may come in either order.
        if (last < first) {
            fail("section range " + std::to_string(first) + " to " + std::to_string(last) +
                 " is empty");
        }
        if (hold) {
            file_->hold_first = first;
            file_->hold_last = last;
            hold_line_ = line_no_;
        } else {
            file_->nohold_first = first;
            file_->nohold_last = last;
            nohold_line_ = line_no_;
        }
    } else if (key == "IMMEDIATE") {
        expect_words(words, 2, "IMMEDIATE section");
        set_once("IMMEDIATE", &seen_immediate_);
        file_->immediate = number_arg(words[1], 1, kMaxNumber, "section");
        immediate_line_ = line_no_;
    } else if (key == "SECTION") {
        // seen_kind_ is tested as well, so that the answer does not hang on the default value of
        // file_->kind. As a result a dynamic package cannot collect sections.
        if (!seen_kind_ || file_->kind != VYR_BIND_STATIC) {
            fail("SECTION needs \"KIND STATIC\" before it");
        }
        begin_section(words);
    } else {
        fail("unknown line " + quoted(key));
    }
}

// Opens a section. in_section_ is set last, after the number and kind have been accepted, and
// routes the following lines to handle_section_line until END.
void bind_parser::begin_section(const std::vector<std::string_view>& words) {
    expect_words(words, 3, "SECTION number CURSOR|EXECUTE|CALL");
    current_ = vyr_bind_section{};
    current_.number = number_arg(words[1], 0, kMaxNumber, "section");
    // Kept so that finish can point at this line when the END is absent.
    current_.line = line_no_;
    if (words[2] == "CURSOR") {
        current_.kind = VYR_SECTION_CURSOR;
    } else if (words[2] == "EXECUTE") {
        current_.kind = VYR_SECTION_EXECUTE;
    } else if (words[2] == "CALL") {
        current_.kind = VYR_SECTION_CALL;
    } else {
        fail("section kind " + quoted(words[2]) + " is none of CURSOR, EXECUTE, CALL");
    }
    if (current_.number == 0 && current_.kind != VYR_SECTION_EXECUTE) {
        fail("only an EXECUTE statement can stand without a section (section 0)");
    }
    // insert reports false in `second` when the number is already in the set, so one call both
    // tests and records it.
    if (current_.number != 0 && !section_numbers_.insert(current_.number).second) {
        fail("section " + std::to_string(current_.number) + " given twice");
    }
    in_section_ = true;
    current_list_ = nullptr;
    current_has_text_ = false;
}

void bind_parser::handle_section_line(std::string_view line,
                                      const std::vector<std::string_view>& words) {
    // Text is taken from the raw line, not from words, so blanks inside the SQL and at its end are
    // kept.
    if (line[0] == '|') {
        std::string_view piece = line.substr(1);
        if (current_.text.size() + piece.size() > VYR_BIND_MAX_TEXT_SIZE) {
            fail("SQL text longer than " + std::to_string(VYR_BIND_MAX_TEXT_SIZE) + " bytes");
        }
        // Pieces are joined with nothing between them: "|SELECT A" and "|FROM T" give "SELECT
        // AFROM T", so a needed blank must stand in one of the lines. As no newline is added
        // either, a "--" comment in the text runs to the end of the whole statement.
        current_.text.append(piece);
        if (!current_has_text_) {
            current_text_line_ = line_no_;
        }
        current_has_text_ = true;
        return;
    }
    std::string_view key = words[0];
    // Tested ahead of the rule below so that a forgotten END gets its own message even when the
    // section already has text.
    if (key == "SECTION") {
        fail("section " + std::to_string(current_.number) + " has no END before the next SECTION");
    }
    // The lists must be complete before the text starts, and the text lines cannot be interrupted
    // by other keywords.
    if (current_has_text_ && key != "END") {
        fail("only text lines and END may follow the text of a section");
    }
    if (key == "INPUT" || key == "OUTPUT") {
        bool input = key == "INPUT";
        expect_words(words, 2, input ? "INPUT statement-number" : "OUTPUT statement-number");
        vyr_bind_host_list* list = input ? &current_.input : &current_.output;
        // 0 means that the list was not given; number_arg below accepts numbers from 1 only, so a
        // real list cannot look absent.
        if (list->statement != 0) {
            fail(std::string(input ? "INPUT" : "OUTPUT") + " given twice in section " +
                 std::to_string(current_.number));
        }
        if (!input && current_.kind == VYR_SECTION_CALL) {
            fail("a CALL section has no OUTPUT list (its results come in the descriptor)");
        }
        uint16_t statement = number_arg(words[1], 1, kMaxNumber, "statement number");
        if (!statement_numbers_.insert(statement).second) {
            fail("statement number " + std::to_string(statement) + " already used in this package");
        }
        list->statement = statement;
        // Later VAR lines go to this list until another INPUT or OUTPUT line, so the order of VAR
        // lines is the order of the variables.
        current_list_ = list;
    } else if (key == "VAR") {
        expect_words(words, 4, "VAR name sqltype length");
        if (current_list_ == nullptr) {
            fail("VAR must follow an INPUT or OUTPUT line");
        }
        if (current_list_->vars.size() >= VYR_BIND_MAX_LIST_VARS) {
            fail("more than " + std::to_string(VYR_BIND_MAX_LIST_VARS) +
                 " host variables in one list");
        }
        vyr_bind_host_var var;
        if (!is_valid_var_name(words[1])) {
            fail("host-variable name " + quoted(words[1]) +
                 " must be a letter or _ then letters, digits, _ (30 at most)");
        }
        var.name = std::string(words[1]);
        uint32_t sqltype = 0;
        // The limit of 65535 keeps the later cast to uint16_t exact; the second test then admits
        // only the listed types.
        if (!parse_number(words[2], 0, 65535, &sqltype) || fixed_length_of(sqltype) < 0) {
            fail("SQLDA type " + quoted(words[2]) +
                 " is not one a host variable can have (460, 496, 497, 500, 501, 960, 961, 964, "
                 "965, 968, 969)");
        }
        uint32_t length = 0;
        if (!parse_number(words[3], 1, kMaxNumber, &length)) {
            fail("length " + quoted(words[3]) + " is not a number from 1 to " +
                 std::to_string(kMaxNumber));
        }
        // Example: type 496 with length 4 passes and with length 2 is refused; type 460 passes
        // with length 2 and is refused with length 1.
        int fixed = fixed_length_of(sqltype);
        if (fixed > 0 && length != static_cast<uint32_t>(fixed)) {
            fail("SQLDA type " + std::to_string(sqltype) + " has length " + std::to_string(fixed) +
                 ", not " + std::to_string(length));
        }
        if (fixed == 0 && length < 2) {
            fail("a string host variable needs a length of at least 2 (one character and the NUL)");
        }
        var.sqltype = static_cast<uint16_t>(sqltype);
        var.length = length;
        current_list_->vars.push_back(std::move(var));
    } else if (key == "DESCRIPTOR") {
        expect_words(words, 1, "DESCRIPTOR");
        if (current_.kind != VYR_SECTION_CALL) {
            fail("DESCRIPTOR belongs to a CALL section only");
        }
        if (current_.descriptor) {
            fail("DESCRIPTOR given twice");
        }
        current_.descriptor = true;
    } else if (key == "END") {
        expect_words(words, 1, "END");
        end_section();
    } else {
        fail("unknown line " + quoted(key) + " in section " + std::to_string(current_.number));
    }
}

// Checks that the section is complete, then hands it over. Faults found here carry the line of
// END, while those from check_section_text carry the first text line.
void bind_parser::end_section() {
    const std::string where = "section " + std::to_string(current_.number);
    for (const vyr_bind_host_list* list : {&current_.input, &current_.output}) {
        // An INPUT or OUTPUT line promises at least one variable; a section without variables
        // leaves the line out.
        if (list->statement != 0 && list->vars.empty()) {
            fail(std::string(list == &current_.input ? "INPUT " : "OUTPUT ") +
                 std::to_string(list->statement) + " of " + where + " has no VAR lines");
        }
    }
    if (!current_has_text_ || current_.text.empty()) {
        fail(where + " has no SQL text");
    }
    // vyr_findBindSection does not find section 0, so its statement number is the only key to it.
    if (current_.number == 0 && current_.input.statement == 0) {
        fail("a statement without a section (section 0) needs an INPUT list to be known by");
    }
    if (current_.kind == VYR_SECTION_CALL && current_.input.statement == 0) {
        fail(where + ": a CALL section needs an INPUT list with the procedure name");
    }
    check_section_text(current_);
    // The section moves only after its checks. current_ is then made fresh, since a moved-from
    // object should not be read.
    file_->sections.push_back(std::move(current_));
    current_ = vyr_bind_section{};
    in_section_ = false;
    current_list_ = nullptr;
}

// The markers of the text must be the declared host variables: the input
// markers in list order, and for EXECUTE the output (INTO) markers in list
// order; a cursor's outputs are FETCH targets and do not appear.
void bind_parser::check_section_text(const vyr_bind_section& section) {
    const std::string where = "section " + std::to_string(section.number);
    std::vector<vyr_host_marker> markers;
    std::string scan_error;
    // The scanner's offset counts in the joined text, not in the file, so the message gives it
    // together with the first text line.
    if (!vyr_scanHostMarkers(section.text, &markers, &scan_error)) {
        fail_at(current_text_line_, where + ": " + scan_error);
    }
    // The sets decide which list a marker belongs to; the vectors keep order and repeats for the
    // comparison. A variable used twice in the text therefore needs two VAR lines in its list.
    std::set<std::string> input_names;
    std::vector<std::string> declared_in;
    std::vector<std::string> declared_out;
    for (const vyr_bind_host_var& v : section.input.vars) {
        input_names.insert(v.name);
        declared_in.push_back(v.name);
    }
    for (const vyr_bind_host_var& v : section.output.vars) {
        // Markers are sorted by name alone, so a name in both lists could not be told apart as
        // input or output.
        if (input_names.count(v.name) != 0) {
            fail_at(current_text_line_, where + ": host variable " + v.name +
                                            " is in both the INPUT and the OUTPUT list");
        }
        declared_out.push_back(v.name);
    }
    std::set<std::string> output_names(declared_out.begin(), declared_out.end());
    std::vector<std::string> text_in;
    std::vector<std::string> text_out;
    for (const vyr_host_marker& m : markers) {
        if (input_names.count(m.name) != 0) {
            text_in.push_back(m.name);
        } else if (output_names.count(m.name) != 0) {
            text_out.push_back(m.name);
        } else {
            fail_at(current_text_line_, where + ": the text names :" + m.name +
                                            ", which no INPUT or OUTPUT list declares");
        }
    }
    // Compares names, order and count. With INPUT variables A, B and a text that names :B before
    // :A, the vectors are {B, A} and {A, B}, and the section is refused. Case matters too.
    if (text_in != declared_in) {
        fail_at(current_text_line_, where + ": the text's input markers (" + join_names(text_in) +
                                        ") differ from its INPUT list (" + join_names(declared_in) +
                                        ")");
    }
    // Example: "SELECT N INTO :N FROM T WHERE K = :K" with OUTPUT N and INPUT K passes. Inputs and
    // outputs are compared separately, so it does not matter that :N comes first.
    if (section.kind == VYR_SECTION_EXECUTE) {
        if (text_out != declared_out) {
            fail_at(current_text_line_,
                    where + ": the text's INTO markers (" + join_names(text_out) +
                        ") differ from its OUTPUT list (" + join_names(declared_out) + ")");
        }
    } else if (!text_out.empty()) {
        fail_at(
            current_text_line_,
            where +
                ": a cursor's OUTPUT variables are FETCH targets and must not appear in its text");
    }
}

// Checks that need the whole file. The order matters for the message: an empty file is reported as
// such and an unclosed section by its own line, before absent headers are looked for.
void bind_parser::finish() {
    ++line_no_;  // errors about the whole file point just past its last line
    if (!seen_format_) {
        fail("empty file: the first line must be \"FORMAT 1\"");
    }
    if (in_section_) {
        fail_at(current_.line, "section " + std::to_string(current_.number) + " has no END");
    }
    struct required {
        bool seen;
        const char* keyword;
    };
    const required needed[] = {{seen_package_, "PACKAGE"}, {seen_creator_, "CREATOR"},
                               {seen_token_, "TOKEN"},     {seen_isolation_, "ISOLATION"},
                               {seen_program_, "PROGRAM"}, {seen_level_, "LEVEL"},
                               {seen_kind_, "KIND"}};
    // Stops at the first absent keyword in table order, so a file lacking several reports one at a
    // time.
    for (const required& r : needed) {
        if (!r.seen) {
            fail(std::string("the file has no ") + r.keyword + " line");
        }
    }
    // The section numbers must form one run, first without hold and then with it. NOHOLD 1 64,
    // HOLD 65 128 and IMMEDIATE 129 pass; HOLD 66 128 would leave a gap and is refused.
    if (file_->kind == VYR_BIND_DYNAMIC) {
        if (!seen_nohold_ || !seen_hold_ || !seen_immediate_) {
            fail("a dynamic package needs NOHOLD, HOLD and IMMEDIATE lines");
        }
        if (file_->nohold_first != 1) {
            fail_at(nohold_line_, "the sections without hold must begin at section 1");
        }
        // The sum is computed as int, so nohold_last at 32767 gives 32768 and does not wrap; no
        // hold_first can equal it.
        if (file_->hold_first != file_->nohold_last + 1) {
            fail_at(hold_line_, "the sections with hold must follow those without hold directly");
        }
        // Only the order is required here: the immediate section may lie further on, with unused
        // numbers between.
        if (file_->immediate <= file_->hold_last) {
            fail_at(immediate_line_,
                    "the EXECUTE IMMEDIATE section must come after the hold sections");
        }
    } else {
        if (seen_nohold_ || seen_hold_ || seen_immediate_) {
            // Chosen by keyword, NOHOLD before HOLD before IMMEDIATE, not by which line comes
            // first in the file.
            uint32_t at = seen_nohold_ ? nohold_line_ : seen_hold_ ? hold_line_ : immediate_line_;
            fail_at(at, "NOHOLD, HOLD and IMMEDIATE belong to a dynamic package only");
        }
        if (file_->sections.empty()) {
            fail("a static package needs at least one SECTION");
        }
    }
}

}  // namespace

// Parses into a local object and moves it out only on success, so the caller gets a complete
// result or, on failure, a default-constructed one. Both output pointers may be null. Exceptions
// are turned into a false return, and a success resets the error.
bool vyr_parseBindText(std::string_view text, vyr_bind_file* file, vyr_bind_error* error) {
    try {
        vyr_bind_file parsed;
        bind_parser parser(&parsed);
        parser.parse(text);
        if (file != nullptr) {
            *file = std::move(parsed);
        }
        if (error != nullptr) {
            *error = vyr_bind_error{};
        }
        return true;
    } catch (parse_failure& failure) {
        // The caller may have no use for the reason; the false return alone reports the failure.
        if (error != nullptr) {
            error->line = failure.line;
            error->message = std::move(failure.message);
        }
    } catch (...) {
        if (error != nullptr) {
            error->line = 0;
            error->message = "out of memory";
        }
    }
    if (file != nullptr) {
        *file = vyr_bind_file{};
    }
    return false;
}

bool vyr_parseBindFile(const char* path, vyr_bind_file* file, vyr_bind_error* error) {
    // Leaves the outputs as a failed vyr_parseBindText does: an empty file object and an error.
    auto refuse = [&](const char* what) {
        if (file != nullptr) {
            *file = vyr_bind_file{};
        }
        if (error != nullptr) {
            error->line = 0;
            // Copying the message may itself need memory. If that fails, the message is left empty
            // and the caller still gets false.
            try {
                error->message = what;
            } catch (...) {
                error->message.clear();
            }
        }
        return false;
    };
    if (path == nullptr) {
        return refuse("no bind-file path");
    }
    std::string content;
    std::string reason;
    try {
        // The reader gets the same size limit that parse applies to the text; a nonzero result is
        // a failure, explained in reason.
        if (vyrsys::readRegularFile(path, VYR_BIND_MAX_FILE_SIZE, &content, &reason) != 0) {
            return refuse(reason.c_str());
        }
    } catch (...) {
        return refuse("out of memory reading the bind file");
    }
    return vyr_parseBindText(content, file, error);
}

// Walks the text once and collects the :name markers in order, stepping over quoted parts and
// comments so that a colon there is not taken for a marker. `markers` is written only on success.
// On a syntax fault `error` gets the reason and offset; after an exception it is cleared. Both
// pointers may be null.
bool vyr_scanHostMarkers(std::string_view sql, std::vector<vyr_host_marker>* markers,
                         std::string* error) {
    try {
        std::vector<vyr_host_marker> found;
        size_t i = 0;
        auto refuse = [&](const char* why, size_t at) {
            if (error != nullptr) {
                *error = std::string(why) + " at offset " + std::to_string(at);
            }
            return false;
        };
        while (i < sql.size()) {
            char c = sql[i];
            if (c == '\'' || c == '"') {
                // A literal or delimited identifier; a doubled quote stays inside.
                size_t start = i++;
                for (;;) {
                    if (i >= sql.size()) {
                        return refuse(c == '\'' ? "unterminated string literal"
                                                : "unterminated delimited identifier",
                                      start);
                    }
                    if (sql[i] == c) {
                        // In 'it''s' the quote after "it" is followed by another, so both are
                        // skipped and the literal ends at the last quote. Taking the first as the
                        // end would open a new literal at the second.
                        if (i + 1 < sql.size() && sql[i + 1] == c) {
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    ++i;
                }
            } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
                size_t end = sql.find('\n', i);
                // A comment without a newline after it runs to the end of the text, which is no
                // error, unlike an unclosed block comment.
                i = end == std::string_view::npos ? sql.size() : end + 1;
            } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
                size_t end = sql.find("*/", i + 2);
                if (end == std::string_view::npos) {
                    return refuse("unterminated comment", i);
                }
                i = end + 2;
            } else if (c == ':') {
                size_t start = i++;
                // Refuses a colon at the end of the text and one followed by a digit, a blank or
                // another colon.
                if (i >= sql.size() || !is_name_start(sql[i])) {
                    return refuse("colon without a host-variable name", start);
                }
                while (i < sql.size() && is_name_char(sql[i])) {
                    ++i;
                }
                vyr_host_marker m;
                // The name leaves out the colon, while offset and length include it. In "K = :AB"
                // the marker has name "AB", offset 4 and length 3, so the two fields span exactly
                // what a caller would replace.
                m.name = std::string(sql.substr(start + 1, i - start - 1));
                m.offset = start;
                m.length = i - start;
                found.push_back(std::move(m));
            } else {
                ++i;
            }
        }
        if (markers != nullptr) {
            *markers = std::move(found);
        }
        return true;
    } catch (...) {
        if (error != nullptr) {
            error->clear();
        }
        return false;
    }
}

// Returns a pointer into file.sections, good only while that vector is unchanged, or null when
// nothing matches. 0 is refused because it marks statements without a section, and several of them
// may share it.
const vyr_bind_section* vyr_findBindSection(const vyr_bind_file& file, uint16_t number) {
    if (number == 0) {
        return nullptr;
    }
    for (const vyr_bind_section& s : file.sections) {
        if (s.number == number) {
            return &s;
        }
    }
    return nullptr;
}

// Finds a section by the number of either of its lists; the pointer lives as long as the one from
// vyr_findBindSection.
const vyr_bind_section* vyr_findBindStatement(const vyr_bind_file& file, uint16_t statement) {
    // A list that was not given has statement 0, so without this test 0 would match the first
    // section that lacks an INPUT or OUTPUT list.
    if (statement == 0) {
        return nullptr;
    }
    for (const vyr_bind_section& s : file.sections) {
        if (s.input.statement == statement || s.output.statement == statement) {
            return &s;
        }
    }
    return nullptr;
}

const char* vyr_bindIsolationName(vyr_bind_isolation isolation) {
    switch (isolation) {
        case VYR_BIND_ISO_CS: return "CS";
        case VYR_BIND_ISO_RR: return "RR";
        case VYR_BIND_ISO_UR: return "UR";
        case VYR_BIND_ISO_RS: return "RS";
        case VYR_BIND_ISO_NC: return "NC";
    }
    // Reached only for a value outside the enumerators above, so the caller gets a usable string
    // and not null.
    return "CS";
}
