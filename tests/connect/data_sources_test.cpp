// SQLDataSources over the local database directory (called on the driver
// itself: a driver manager answers it from its own configuration).

#include "connect_fixture.h"

namespace {

// Checks SQLDataSources against a directory file the tests write themselves. writeDirectory
// replaces vyrdbdir in the temporary instance, next makes one call and returns everything the call
// handed back, and firstState reads the diagnostic left on the environment. The scan position
// lives behind the environment handle between calls, so the order of calls within a test is part
// of what is checked.
class DataSourcesTest : public ConnectTest {
protected:
    // A directory of these aliases and comments (no databases behind them:
    // listing them opens nothing).
    void writeDirectory(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string text = "# database directory\n";
        for (const auto& [alias, comment] : entries)
            text += "\n[" + alias + "]\ndatabase=" + alias + "\ncomment=" + comment +
                    "\nfile=\npersonality=ws-b2\nauthentication=SERVER\n";
        instance_.write("vyrdbdir", text);
    }

    struct Entry {
        SQLRETURN rc;
        std::string dsn;
        SQLSMALLINT dsn_length;
        std::string description;
        SQLSMALLINT description_length;
    };
    Entry next(SQLUSMALLINT direction, SQLSMALLINT dsn_max = 33, SQLSMALLINT description_max = 64) {
        // Marker texts here and lengths of -1 below show whether the call wrote its outputs: at
        // the end of the list the name must still read "untouched".
        SQLCHAR dsn[64] = "untouched";
        SQLCHAR description[64] = "untouched";
        Entry e{};
        e.dsn_length = e.description_length = -1;
        // The two maximums are only what the driver is told. The arrays hold 64 bytes, so a test
        // must not pass more than that.
        e.rc = SQLDataSources(env(), direction, dsn, dsn_max, &e.dsn_length, description,
                              description_max, &e.description_length);
        e.dsn = reinterpret_cast<char*>(dsn);
        e.description = reinterpret_cast<char*>(description);
        return e;
    }
    std::string firstState() {
        const auto errors = CLI_testErrors(env(), SQL_NULL_HDBC);
        // An empty text stands for no diagnostic, so a missing one fails the comparison instead of
        // indexing an empty list.
        return errors.empty() ? "" : errors[0].state;
    }
};

TEST_F(DataSourcesTest, ListsTheDirectoryAndStartsOver) {
    writeDirectory({{"SAMPLE", "sample database"}, {"HR", "  staff and pay  "}});
    Entry e = next(SQL_FETCH_NEXT);
    EXPECT_EQ(e.rc, SQL_SUCCESS);
    EXPECT_EQ(e.dsn, "SAMPLE");
    EXPECT_EQ(e.dsn_length, 6);
    EXPECT_EQ(e.description, "sample database");
    EXPECT_EQ(e.description_length, 15);
    e = next(SQL_FETCH_NEXT);
    EXPECT_EQ(e.rc, SQL_SUCCESS);
    EXPECT_EQ(e.dsn, "HR");
    EXPECT_EQ(e.dsn_length, 2);
    // Blanks on both sides of the comment go; the length is the text's.
    EXPECT_EQ(e.description, "staff and pay");
    EXPECT_EQ(e.description_length, 13);
    e = next(SQL_FETCH_NEXT);
    EXPECT_EQ(e.rc, SQL_NO_DATA_FOUND);
    EXPECT_EQ(e.dsn, "untouched");
    // After the end the next call starts over.
    EXPECT_EQ(next(SQL_FETCH_NEXT).dsn, "SAMPLE");
    // SQL_FETCH_FIRST restarts a scan under way.
    EXPECT_EQ(next(SQL_FETCH_FIRST).dsn, "SAMPLE");
    EXPECT_EQ(next(SQL_FETCH_NEXT).dsn, "HR");
    EXPECT_EQ(next(SQL_FETCH_FIRST).dsn, "SAMPLE");
}

TEST_F(DataSourcesTest, ShortBuffersNullBuffersAndRefusals) {
    writeDirectory({{"SAMPLE", "sample database"}});
    // Five bytes hold four characters and the terminator, so SAMPLE comes back as SAMP. Seven
    // bytes cut the description to "sample". The lengths still report the full 6 and 15.
    Entry e = next(SQL_FETCH_FIRST, 5, 7);
    EXPECT_EQ(e.rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(firstState(), "01004");
    EXPECT_EQ(e.dsn, "SAMP");
    EXPECT_EQ(e.dsn_length, 6);
    EXPECT_EQ(e.description, "sample");
    EXPECT_EQ(e.description_length, 15);

    SQLSMALLINT dsn_length = -1, description_length = -1;
    // Without buffers the call only reports lengths. Nothing counts as cut, so the result is plain
    // success and not 01004.
    EXPECT_EQ(SQLDataSources(env(), SQL_FETCH_FIRST, nullptr, 0, &dsn_length, nullptr, 0,
                             &description_length),
              SQL_SUCCESS);
    EXPECT_EQ(dsn_length, 6);
    EXPECT_EQ(description_length, 15);

    // 3 is neither SQL_FETCH_NEXT nor SQL_FETCH_FIRST.
    e = next(3);
    EXPECT_EQ(e.rc, SQL_ERROR);
    EXPECT_EQ(firstState(), "S1103");
    e = next(SQL_FETCH_FIRST, -1);
    EXPECT_EQ(e.rc, SQL_ERROR);
    EXPECT_EQ(firstState(), "S1090");
    EXPECT_EQ(
        SQLDataSources(SQL_NULL_HENV, SQL_FETCH_FIRST, nullptr, 0, nullptr, nullptr, 0, nullptr),
        SQL_INVALID_HANDLE);
}

TEST_F(DataSourcesTest, AnEmptyOrUnreadableDirectory) {
    EXPECT_EQ(next(SQL_FETCH_FIRST).rc, SQL_NO_DATA_FOUND);  // no directory file at all
    // The file now exists but holds only its heading line.
    writeDirectory({});
    EXPECT_EQ(next(SQL_FETCH_NEXT).rc, SQL_NO_DATA_FOUND);
    // The section header is never closed, so reading fails instead of giving an empty list.
    instance_.write("vyrdbdir", "[SAMPLE\nnot a directory\n");
    EXPECT_EQ(next(SQL_FETCH_FIRST).rc, SQL_ERROR);
    const auto errors = CLI_testErrors(env(), SQL_NULL_HDBC);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].state, "S1000");
    EXPECT_EQ(errors[0].native, -1039);  // the directory file cannot be read
}

}  // namespace
