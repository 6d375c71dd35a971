// Set-up of the preparation and execution tests: one database of the local
// server (made by vyrdb, its data source's settings in vyrcli.ini), a
// connection to it, statements, their diagnostics and blocks, and the
// server's view of the data through a second link.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/stmt_kinds.h"
#include "connect_fixture.h"

class StatementTest : public ConnectTest {
protected:
    static constexpr const char* kAlias = "EXECDB";

    // A connection to the test's database of the personality (the default
    // one under kAlias, made on first use), with the data source's settings
    // as given.
    SQLHDBC open(const std::string& settings = "", const std::string& personality = "") {
        std::string& alias = aliases_[personality];
        if (alias.empty()) {
            alias = personality.empty() ? kAlias : "DB" + std::to_string(aliases_.size());
            createDatabase(alias, personality);
        }
        writeIni("[" + alias + "]\n" + settings + "\n");
        seen_alias_ = alias;
        SQLHDBC h = newDbc();
        EXPECT_EQ(connect(h, alias.c_str()), SQL_SUCCESS);
        return h;
    }

    SQLHSTMT newStmt(SQLHDBC h) {
        SQLHSTMT s = SQL_NULL_HSTMT;
        EXPECT_EQ(SQLAllocStmt(h, &s), SQL_SUCCESS);
        return s;
    }
    static cli_stmt* blockOf(SQLHSTMT s) { return CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, s); }

    static SQLRETURN direct(SQLHSTMT s, const std::string& sql) {
        return SQLExecDirect(s, (SQLCHAR*)sql.c_str(), SQL_NTS);
    }
    static SQLRETURN prepare(SQLHSTMT s, const std::string& sql) {
        return SQLPrepare(s, (SQLCHAR*)sql.c_str(), SQL_NTS);
    }

    // Marker n as an input INTEGER from an SQL_C_LONG cell.
    static SQLRETURN bindInteger(SQLHSTMT s, SQLUSMALLINT n, SQLINTEGER* value) {
        return SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, value, 0,
                                nullptr);
    }

    // Every SQLSTATE a statement reports, in order ("" when none).
    std::vector<std::string> states(SQLHSTMT s) {
        std::vector<std::string> all;
        for (const CliTestError& e : CLI_testErrors(env(), SQL_NULL_HDBC, s))
            all.push_back(e.state);
        return all;
    }
    std::string state(SQLHSTMT s) {
        const std::vector<std::string> all = states(s);
        return all.empty() ? std::string() : all.front();
    }

    // One statement run through the API on a statement of its own; its
    // result, with the diagnostics printed when it failed.
    SQLRETURN run(SQLHDBC h, const std::string& sql) {
        SQLHSTMT s = newStmt(h);
        const SQLRETURN rc = direct(s, sql);
        if (rc == SQL_ERROR)
            for (const CliTestError& e : CLI_testErrors(env(), SQL_NULL_HDBC, s))
                ADD_FAILURE() << sql << ": " << e.state << " " << e.text;
        SQLFreeStmt(s, SQL_DROP);
        return rc;
    }

    // What a second link to the database last opened reads: the one value of a query of one row and one
    // column as vyrdb prints it ("-" for NULL), or "!" when it fails.
    std::string valueSeen(const std::string& sql) {
        std::string out;
        if (execSecondLink(seen_alias_, sql, &out) != 0) return "!" + out;
        // The value is the third line: heading, rule, value.
        size_t at = 0;
        for (int line = 0; line < 2; ++line) {
            at = out.find('\n', at);
            if (at == std::string::npos) return "!" + out;
            ++at;
        }
        const size_t end = out.find('\n', at);
        std::string value = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        return value;
    }
    // Rows of a table matching a condition, as a second link counts them.
    int countSeen(const std::string& table, const std::string& condition = "") {
        const std::string value = valueSeen("SELECT COUNT(*) FROM " + table +
                                            (condition.empty() ? "" : " WHERE " + condition));
        return value.empty() || value[0] == '!' ? -1 : std::atoi(value.c_str());
    }

    // Runtime calls of a type since the last clear of the call log.
    static int calls(uint16_t call_type) { return CLI_testCountCalls(call_type); }

private:
    std::map<std::string, std::string> aliases_;
    std::string seen_alias_ = kAlias;
};
