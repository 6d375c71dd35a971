// Fixture of the catalog tests: a database of a given personality, a link
// as ALICE, and the fixture schema of catalog_fixture_ddl.h made by DDL.
#pragma once

#include <string>
#include <vector>

#include "catalog_fixture_ddl.h"
#include "server_fixture.h"

namespace srvtest {

using Rows = std::vector<std::vector<std::string>>;

class CatalogTest : public ServerTest {
protected:
    // A database of that personality with the fixture schema, and a link to
    // it as ALICE.
    std::unique_ptr<vyrsrv::Link> fixtureDatabase(const std::string& personality) {
        const std::string alias = "CAT" + std::to_string(++databases_);
        createDatabase(alias, instance + "/" + alias + ".db", personality, true);
        SQLCA ca;
        std::unique_ptr<vyrsrv::Link> link(
            vyrsrv::Link::connect(instance, alias, "ALICE", "", false, &ca));
        EXPECT_TRUE(link) << ca.sqlcode;
        if (!link) return link;
        for (const char* ddl : catalogtest::kFixtureDdl)
            EXPECT_EQ(exec(*link, ddl, &ca), 0) << ddl << ": " << ca.sqlcode << " " << state(ca);
        EXPECT_EQ(link->commit(&ca), 0);
        return link;
    }

    // The sqlcode and SQLSTATE of a statement run by EXECUTE IMMEDIATE.
    std::string outcome(vyrsrv::Link& link, const std::string& sql) {
        SQLCA ca;
        int rc = exec(link, sql, &ca);
        return std::to_string(rc) + " " + state(ca);
    }

private:
    int databases_ = 0;
};

}  // namespace srvtest
