// Runtime calls of stored procedures as the driver makes them: CALL through
// a CALL section with the name in list 2 and the arguments in an SQLDA,
// then the result sets read under program ids built from their
// information.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "runtime_fixture.h"
#include "server/srv_decimal.h"

namespace rttest {

// One result set of the last CALL, as rtGetResultSetInfo describes it.
struct ResultSet {
    rt_result_set_info info{};
    std::vector<rt_result_set_column> columns;
    std::vector<std::string> names;
};

class ProcedureTest : public RuntimeServerTest {
protected:
    void SetUp() override {
        RuntimeServerTest::SetUp();
        connectBound();
        SQLCA ca;
        ASSERT_EQ(bind(ws, &ca), 0) << ca.sqlcode;
    }

    // CALL `name` through `section` of the package (7 with arguments, 8
    // without, in the static package), the name host variable `name_length`
    // bytes long as the package declares it.
    int callProcedure(const std::string& name, cli_sqlda* args, SQLCA* out = nullptr,
                      uint16_t type = 42, const Package* package = nullptr, uint16_t section = 0,
                      uint16_t statement = 0, uint32_t name_length = 255) {
        const Package& p = package != nullptr ? *package : ws;
        if (section == 0) section = args != nullptr ? 7 : 8;
        if (statement == 0) statement = args != nullptr ? 13 : 14;
        std::vector<char> buffer(name_length, '\0');
        std::memcpy(buffer.data(), name.data(), std::min<size_t>(name.size(), name_length - 1));
        rt_host_var var{460, name_length, buffer.data(), nullptr};
        SQLCA ca;
        rtStartCall(&p.id, &p.info, &ca);
        rtAllocHostVars(CLI_LIST_INPUT, 1, statement, 0);
        rtSetHostVars(CLI_LIST_INPUT, 0, 1, &var, 0);
        if (args != nullptr) rtUseSqlda(CLI_LIST_SQLDA, args, 0);
        int rc = rtCall(type, section, CLI_LIST_INPUT, args != nullptr ? CLI_LIST_SQLDA : 0, 0);
        rtStopCall(0);
        if (out != nullptr) *out = ca;
        return rc;
    }

    // The first column of the first row of a query, fetched as text of up
    // to 1000 bytes.
    std::string longText(const std::string& sql) {
        Area desc(1);
        SQLCA ca;
        EXPECT_EQ(call(cs, 27, 6, desc.get(), nullptr, sql.c_str(), &ca), 0) << ca.sqlcode;
        Area out(1);
        out.set(0, 461, 1001, 1001);
        EXPECT_EQ(call(cs, 26, 6), 0);
        EXPECT_EQ(call(cs, 25, 6, out.get()), 0);
        call(cs, 20, 6);
        return out.text(0);
    }

    std::vector<ResultSet> resultSets() {
        int32_t n = -1;
        EXPECT_EQ(rtGetResultSetInfo(nullptr, nullptr, 0, &n), 0);
        std::vector<ResultSet> sets(static_cast<size_t>(n < 0 ? 0 : n));
        if (sets.empty()) return sets;
        std::vector<rt_result_set_info> info(sets.size());
        int32_t got = 0;
        EXPECT_EQ(rtGetResultSetInfo(info.data(), nullptr, n, &got), 0);
        EXPECT_EQ(got, n);
        std::vector<rt_result_set_column*> columns(sets.size());
        for (size_t i = 0; i < sets.size(); ++i) {
            sets[i].info = info[i];
            sets[i].columns.resize(info[i].columns & 0x7fff);
            columns[i] = sets[i].columns.data();
        }
        EXPECT_EQ(rtGetResultSetInfo(nullptr, columns.data(), n, nullptr), 0);
        for (ResultSet& set : sets) {
            const char* area = static_cast<const char*>(set.info.names);
            for (size_t c = 0; area != nullptr && c < set.columns.size(); ++c) {
                uint32_t length = 0;
                std::memcpy(&length, area, 4);
                set.names.emplace_back(area + 4, length);
                area += 4 + length;
            }
        }
        return sets;
    }

    // The program id of a result set: u16 40, ABAGAD, its package, blanks.
    static cli_program_id setProgram(const ResultSet& set) {
        cli_program_id p;
        p.header[0] = 40;
        p.header[1] = 0;
        std::memcpy(p.header + 2, "ABAGAD", 6);
        std::memcpy(p.creator, set.info.creator, 8);
        std::memcpy(p.package, set.info.package, 8);
        std::memcpy(p.token, set.info.token, 8);
        std::memset(p.level, ' ', 8);
        return p;
    }

    // FETCH (25) or CLOSE (20) of a set, under its program id and the
    // runtime-info block of the CS package.
    int onSet(const ResultSet& set, uint16_t type, cli_sqlda* out = nullptr,
              SQLCA* result = nullptr) {
        cli_program_id p = setProgram(set);
        SQLCA ca;
        rtStartCall(&p, &cs.info, &ca);
        if (out != nullptr) rtUseSqlda(CLI_LIST_SQLDA, out, 0);
        int rc = rtCall(type, set.info.section & 0x7fff, 0, out != nullptr ? CLI_LIST_SQLDA : 0, 0);
        rtStopCall(0);
        if (result != nullptr) *result = ca;
        return rc;
    }

    // Every row of a set, each column as text.
    std::vector<std::vector<std::string>> fetchAll(const ResultSet& set) {
        Area out(static_cast<int>(set.columns.size()));
        out.textOutputs(static_cast<int>(set.columns.size()));
        std::vector<std::vector<std::string>> rows;
        int rc;
        while ((rc = onSet(set, 25, out.get())) == 0) {
            std::vector<std::string> row;
            for (size_t c = 0; c < set.columns.size(); ++c)
                row.push_back(out.text(static_cast<int>(c)));
            rows.push_back(row);
        }
        EXPECT_EQ(rc, 100);
        return rows;
    }
};

// Packs a decimal text into variable i of DECIMAL(p,s).
inline void setDecimal(Area& a, int i, const char* text, int p, int s, bool nullable = true) {
    a.set(i, static_cast<int16_t>(nullable ? 485 : 484), static_cast<int16_t>(p | s << 8),
          static_cast<size_t>(p / 2 + 1));
    vyrsrv::Decimal d;
    ASSERT_TRUE(vyrsrv::parseDecimal(text, d));
    ASSERT_TRUE(vyrsrv::packDecimal(
        d, p, s, reinterpret_cast<uint8_t*>(a.bufs[static_cast<size_t>(i)].data())));
}

inline std::string decimalText(const Area& a, int i, int p, int s) {
    vyrsrv::Decimal d;
    EXPECT_TRUE(vyrsrv::unpackDecimal(
        reinterpret_cast<const uint8_t*>(a.bufs[static_cast<size_t>(i)].data()), p, s, d));
    return vyrsrv::decimalToText(d);
}

// A VARCHAR variable of `room` bytes holding `value`.
inline void setVarchar(Area& a, int i, const std::string& value, int16_t room) {
    a.set(i, 449, room, static_cast<size_t>(room) + 2);
    int16_t n = static_cast<int16_t>(value.size());
    std::memcpy(a.bufs[static_cast<size_t>(i)].data(), &n, 2);
    std::memcpy(a.bufs[static_cast<size_t>(i)].data() + 2, value.data(), value.size());
}

inline std::string varchar(const Area& a, int i) {
    int16_t n = 0;
    std::memcpy(&n, a.bufs[static_cast<size_t>(i)].data(), 2);
    return std::string(a.bufs[static_cast<size_t>(i)].data() + 2, static_cast<size_t>(n));
}

}  // namespace rttest
