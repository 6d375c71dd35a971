// Static statements over large-object locators: VALUES LENGTH(:locator),
// answered from the link's locator table in the units of the locator's
// type (bytes of a BLOB or CLOB, double-byte characters of a DBCLOB), null
// for a locator of the null value.
#include <cstring>

#include "srv_link.h"

namespace vyrsrv {
namespace {

bool isLocatorType(int16_t type) {
    type = static_cast<int16_t>(type & ~1);
    return type == SQLDA_BLOB_LOCATOR || type == SQLDA_CLOB_LOCATOR || type == SQLDA_DBCLOB_LOCATOR;
}

// The text is VALUES LENGTH(?) and nothing else.
bool isLengthText(const std::string& text) {
    ScanResult sc = scanSql(text);
    const std::vector<Token>& t = sc.tokens;
    return sc.ok && t.size() == 5 && isWord(t[0], "VALUES") && isWord(t[1], "LENGTH") &&
           t[2].text == "(" && t[3].kind == TokKind::Param && t[4].text == ")";
}

}  // namespace

bool Link::locatorLengthSection(const PackageState& pkg, uint16_t number, cli_sqlda* in,
                                cli_sqlda* out, SQLCA* ca) {
    if (in == nullptr || out == nullptr || in->sqld != 1 || out->sqld != 1 ||
        !isLocatorType(in->sqlvar[0].sqltype))
        return false;
    const StaticSection* found = nullptr;
    for (const StaticSection& st : pkg.def.sections)
        if (st.number == number) found = &st;
    if (found == nullptr || !isLengthText(found->text)) return false;
    const cli_sqlvar& var = in->sqlvar[0];
    if (var.sqldata == nullptr) {
        sqlcaSet(ca, RT_SQLCODE_HOST_VAR_INVALID, "07002", {"1"});
        return true;
    }
    uint32_t locator = 0;
    std::memcpy(&locator, var.sqldata, 4);
    int32_t length = 0;
    int16_t indicator = 0;
    if (locatorLength(locator, &length, &indicator, ca) != 0) return true;
    stamp(ca);
    // the length goes to the output variable by the rules of any fetch
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT ?", -1, &stmt, nullptr) != SQLITE_OK) {
        sqlcaFromSqlite(ca, db_, sqlite3_errcode(db_), {});
        return true;
    }
    if (indicator < 0) sqlite3_bind_null(stmt, 1);
    else sqlite3_bind_int64(stmt, 1, length);
    DeclType integer;
    integer.id = TypeId::Integer;
    if (sqlite3_step(stmt) == SQLITE_ROW) storeColumn(stmt, 0, integer, out, 0, locators_, ca);
    sqlite3_finalize(stmt);
    return true;
}

}  // namespace vyrsrv
