// Message text of an SQLCA: the server message of its sqlcode from the
// catalogue, with the SQLCA's tokens put in for &1 .. &9, followed by
// " SQLSTATE=" and the SQLCA's SQLSTATE when it has one.
//
// Placeholders: &1 .. &9 the tokens (a missing token is empty), &0 the
// sqlcode in decimal, &C the message id ("SRV0805N"), &* every token, each
// in double quotes, separated by blanks, && a single '&'. A code without a
// text of its own takes the catalogue's "default" text.
#include "message_catalogue.h"
#include "vyrsys.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> split_tokens(const SQLCA& sqlca) {
    std::vector<std::string> tokens;
    int length = sqlca.sqlerrml;
    if (length <= 0) return tokens;
    if (length > static_cast<int>(sizeof(sqlca.sqlerrmc))) length = sizeof(sqlca.sqlerrmc);
    std::string current;
    for (int i = 0; i < length; ++i) {
        char c = sqlca.sqlerrmc[i];
        if (c == SQLCA_TOKEN_SEPARATOR) {
            tokens.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) tokens.push_back(current);
    return tokens;
}

std::string message_id(int32_t sqlcode) {
    char id[24];
    long magnitude = sqlcode < 0 ? -static_cast<long>(sqlcode) : static_cast<long>(sqlcode);
    std::snprintf(id, sizeof(id), "SRV%04ld%c", magnitude, sqlcode < 0 ? 'N' : 'W');
    return id;
}

std::string fill_placeholders(const std::string& pattern, int32_t sqlcode,
                              const std::vector<std::string>& tokens) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '&' || i + 1 == pattern.size()) {
            out.push_back(c);
            continue;
        }
        char next = pattern[i + 1];
        if (next >= '1' && next <= '9') {
            size_t index = static_cast<size_t>(next - '1');
            if (index < tokens.size()) out += tokens[index];
        } else if (next == '0') {
            out += std::to_string(sqlcode);
        } else if (next == 'C') {
            out += message_id(sqlcode);
        } else if (next == '*') {
            for (size_t t = 0; t < tokens.size(); ++t) {
                if (t > 0) out.push_back(' ');
                out += "\"" + tokens[t] + "\"";
            }
        } else if (next == '&') {
            out.push_back('&');
        } else {
            out.push_back(c);
            continue;
        }
        ++i;
    }
    return out;
}

bool has_sqlstate(const SQLCA& sqlca) {
    for (char c : sqlca.sqlstate) {
        if (c != ' ' && c != '\0') return true;
    }
    return false;
}

}  // namespace

extern "C" int osFormatSqlcaMessage(char* buffer, uint32_t buffer_size, int32_t flags,
                                    const char* catalogue, const SQLCA* sqlca) {
    if (buffer == nullptr || buffer_size == 0) {
        return -1;
    }
    buffer[0] = '\0';
    if (sqlca == nullptr) {
        return -1;
    }
    try {
        const char* name = catalogue != nullptr ? catalogue : "vyrsql.mo";
        std::vector<std::string> tokens = split_tokens(*sqlca);
        std::string pattern;
        bool available = vyr_catalogueAvailable(name);
        if (!vyr_lookupMessage(name, std::to_string(sqlca->sqlcode), &pattern) &&
            !vyr_lookupMessage(name, "default", &pattern)) {
            pattern = "&C  The server returned sqlcode &0 (tokens: &*).";
        }
        std::string text = fill_placeholders(pattern, sqlca->sqlcode, tokens);
        if (has_sqlstate(*sqlca)) {
            text += " SQLSTATE=";
            text.append(sqlca->sqlstate, sizeof(sqlca->sqlstate));
        }
        uint32_t copied = vyr_copyText(text, buffer, buffer_size);
        return available ? static_cast<int>(copied) : -1;
    } catch (...) {
        buffer[0] = '\0';
        return -1;
    }
}
