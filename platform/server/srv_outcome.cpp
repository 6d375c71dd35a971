/*
 * Fills the SQLCA and translates SQLite failures into sqlcodes, SQLSTATEs and tokens.
 * sqlcaFromSqlite takes the message and extended code from the connection and passes them to
 * sqlcaFromMessage, which tries four sources in turn: the text built by functionError, the
 * extended code, the primary code and finally the wording of the message. The first match decides,
 * so the order of the tests is part of the result. No state is kept between calls; everything goes
 * into the caller's SQLCA.
 */
#include "srv_outcome.h"

#include <cstdlib>
#include <cstring>

namespace vyrsrv {

void sqlcaReset(SQLCA* ca) {
    // The eight bytes of sqlerrp are saved around osInitSqlca, so a reset clears the outcome but
    // keeps what the caller had stored there.
    char keep[8];
    std::memcpy(keep, ca->sqlerrp, 8);
    osInitSqlca(ca);
    std::memcpy(ca->sqlerrp, keep, 8);
}

void sqlcaSet(SQLCA* ca, int sqlcode, const char* sqlstate,
              const std::vector<std::string>& tokens) {
    ca->sqlcode = sqlcode;
    // Exactly five bytes are copied without a terminator, so sqlstate must have at least five
    // characters.
    std::memcpy(ca->sqlstate, sqlstate, 5);
    size_t n = 0;
    for (const std::string& t : tokens) {
        size_t room = sizeof ca->sqlerrmc - n;
        // A token needs room for one byte and its separator. In a 70-byte area a 100-byte token is
        // cut to 69 bytes, the separator fills the last one, and later tokens are dropped. An
        // empty token still writes its separator, which keeps the positions of the others.
        if (room < 2) break;
        size_t len = t.size() < room - 1 ? t.size() : room - 1;
        std::memcpy(ca->sqlerrmc + n, t.data(), len);
        n += len;
        ca->sqlerrmc[n++] = SQLCA_TOKEN_SEPARATOR;
    }
    ca->sqlerrml = static_cast<int16_t>(n);
}

void sqlcaWarn(SQLCA* ca, int index) {
    ca->sqlwarn[index] = 'W';
    // sqlwarn[0] is the summary flag, so a program can test that one byte before looking at the
    // others.
    ca->sqlwarn[0] = 'W';
}

std::string functionError(int sqlcode, const char* sqlstate, const std::string& token) {
    return "VYR:" + std::to_string(sqlcode) + ":" + sqlstate + ":" + token;
}

namespace {

// Text after `prefix` in the message, or empty when the prefix is absent.
bool after(const std::string& msg, const char* prefix, std::string& rest) {
    size_t p = msg.find(prefix);
    // On a miss rest keeps its old value, so callers that ignore the result pass on the empty
    // string they began with.
    if (p == std::string::npos) return false;
    rest = msg.substr(p + std::strlen(prefix));
    return true;
}

std::string quotedName(const std::string& s) {
    // near "X": syntax error
    size_t a = s.find('"');
    // Without quotes the whole text is returned, and without a closing quote everything after the
    // first one.
    if (a == std::string::npos) return s;
    size_t b = s.find('"', a + 1);
    return s.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

}  // namespace

void sqlcaFromMessage(SQLCA* ca, int rc, const std::string& msg, const ErrorContext& ctx) {
    int primary = rc & 0xff;
    std::string rest;
    if (msg.rfind("VYR:", 0) == 0) {
        // server function error
        char* end = nullptr;
        // For "VYR:-138:22011:SUBSTR" the number ends at the second colon. The state is the five
        // characters after it, and the token starts seven further on, past colon, state and colon.
        // functionError must keep this layout.
        long code = std::strtol(msg.c_str() + 4, &end, 10);
        std::string state = (end && *end == ':') ? std::string(end + 1, 5) : "58004";
        std::string token = (end && std::strlen(end) > 7) ? std::string(end + 7) : "";
        // An overflow or truncation on a value that came from a host variable is reported as -302
        // instead of -404 or -406.
        if (ctx.with_host_vars && (state == "22001" || state == "22003") &&
            (code == -404 || code == -406))
            code = -302;
        sqlcaSet(ca, static_cast<int>(code), state.c_str(), {token});
        return;
    }
    // These labels are extended codes and match only if rc still carries its upper bits.
    // SQLITE_CONSTRAINT_UNIQUE is 2067, whose low byte is 19, the plain SQLITE_CONSTRAINT handled
    // in the second switch.
    switch (rc) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            // "UNIQUE constraint failed: T1.C1" leaves "T1.C1" as the second token.
            after(msg, "failed: ", rest);
            sqlcaSet(ca, -803, "23505", {"1", rest});
            return;
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            if (ctx.is_delete) sqlcaSet(ca, -532, "23504", {"FOREIGN KEY"});
            else sqlcaSet(ca, -530, "23503", {"FOREIGN KEY"});
            return;
        case SQLITE_CONSTRAINT_NOTNULL:
            after(msg, "failed: ", rest);
            sqlcaSet(ca, -407, "23502", {rest});
            return;
        case SQLITE_CONSTRAINT_CHECK:
            after(msg, "failed: ", rest);
            sqlcaSet(ca, -545, "23513", {rest});
            return;
        default: break;
    }
    switch (primary) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: sqlcaSet(ca, RT_SQLCODE_LOCK_TIMEOUT, "40001", {"68"}); return;
        case SQLITE_INTERRUPT: sqlcaSet(ca, RT_SQLCODE_INTERRUPTED, "57014", {}); return;
        case SQLITE_NOMEM: sqlcaSet(ca, RT_SQLCODE_NO_MEMORY, "57011", {}); return;
        case SQLITE_FULL: sqlcaSet(ca, -968, "57011", {}); return;
        case SQLITE_READONLY: sqlcaSet(ca, -817, "25000", {}); return;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: sqlcaSet(ca, -1034, "58031", {}); return;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN: sqlcaSet(ca, -902, "58005", {msg.substr(0, 60)}); return;
        case SQLITE_TOOBIG: sqlcaSet(ca, -101, "54001", {}); return;
        case SQLITE_RANGE: sqlcaSet(ca, -313, "07001", {}); return;
        case SQLITE_MISMATCH: sqlcaSet(ca, -408, "42821", {}); return;
        // Constraint kinds without a case of their own above, such as a trigger's RAISE, end here.
        case SQLITE_CONSTRAINT: sqlcaSet(ca, -545, "23513", {msg.substr(0, 60)}); return;
        default: break;
    }
    // SQLITE_ERROR: the message tells the class
    if (after(msg, "no such table: ", rest) || after(msg, "no such view: ", rest) ||
        after(msg, "no such index: ", rest)) {
        size_t dot = rest.rfind('.');
        // Only the main schema is stripped: "main.T1" becomes "T1", while a name under another
        // schema stays whole.
        if (dot != std::string::npos && rest.rfind("main.", 0) == 0) rest = rest.substr(dot + 1);
        sqlcaSet(ca, -204, "42704", {rest});
    } else if (after(msg, "no such column: ", rest)) {
        sqlcaSet(ca, -206, "42703", {rest});
    } else if (after(msg, "ambiguous column name: ", rest)) {
        sqlcaSet(ca, -203, "42702", {rest});
    } else if (after(msg, "duplicate column name: ", rest)) {
        sqlcaSet(ca, -612, "42711", {rest});
    } else if (msg.find("already exists") != std::string::npos) {
        std::string name = msg;
        size_t sp = name.find(' ');
        size_t end = name.find(" already exists");
        // For "table T1 already exists" the first space is at 5 and the ending at 8, which leaves
        // "T1". If the shape does not fit, the whole message becomes the token.
        if (sp != std::string::npos && end != std::string::npos && end > sp)
            name = name.substr(sp + 1, end - sp - 1);
        sqlcaSet(ca, -601, "42710", {name, "TABLE"});
    } else if (after(msg, "no such function: ", rest)) {
        sqlcaSet(ca, -440, "42884", {rest, "FUNCTION"});
    } else if (after(msg, "wrong number of arguments to function ", rest)) {
        // The message writes the function as "F()", so the name is cut at the parenthesis.
        size_t paren = rest.find('(');
        sqlcaSet(ca, -440, "42884", {rest.substr(0, paren), "FUNCTION"});
    } else if (msg.find("too large (maximum depth") != std::string::npos ||
               msg.find("parser stack overflow") != std::string::npos ||
               msg.find("too many terms in compound SELECT") != std::string::npos) {
        // beyond the engine's own limits of nesting
        sqlcaSet(ca, -101, "54001", {});
    } else if (msg.find("syntax error") != std::string::npos) {
        sqlcaSet(ca, -104, "42601", {quotedName(msg), ""});
    } else if (msg.find("incomplete input") != std::string::npos) {
        sqlcaSet(ca, -104, "42601", {"END OF STATEMENT", ""});
    } else if (msg.find("values for") != std::string::npos &&
               msg.find("columns") != std::string::npos) {
        sqlcaSet(ca, -117, "42802", {});
    } else if (msg.find("do not have the same number of result columns") != std::string::npos) {
        sqlcaSet(ca, -421, "42826", {});
    } else if (msg.find("misuse of aggregate") != std::string::npos) {
        sqlcaSet(ca, -120, "42903", {});
    } else if (msg.find("may not be modified") != std::string::npos ||
               msg.find("cannot modify") != std::string::npos) {
        sqlcaSet(ca, -150, "42807", {});
    } else if (msg.find("no such collation") != std::string::npos) {
        sqlcaSet(ca, -204, "42704", {msg.substr(0, 60)});
    } else {
        // Whatever no test recognised is reported as -104 with the first 60 bytes of the message,
        // so new patterns must be placed before this branch.
        sqlcaSet(ca, -104, "42601", {msg.substr(0, 60), ""});
    }
}

void sqlcaFromSqlite(SQLCA* ca, sqlite3* db, int rc, const ErrorContext& ctx) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int ext = db ? sqlite3_extended_errcode(db) : rc;
    // The connection's extended code is used only if its low byte agrees with rc. Otherwise it
    // belongs to another call, and rc is the better source.
    if ((ext & 0xff) != (rc & 0xff)) ext = rc;
    sqlcaFromMessage(ca, ext, msg, ctx);
    // A damaged file is named.
    const char* file = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
    // The SQLCA is set a second time to add the file name as token. An in-memory database has no
    // name and keeps the answer without one.
    if (ca->sqlcode == -1034 && file != nullptr && *file != '\0')
        sqlcaSet(ca, -1034, "58031", {file});
}

}  // namespace vyrsrv
