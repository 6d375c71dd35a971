// SQLGetFunctions.

#include "connect_fixture.h"

namespace {

// Checks SQLGetFunctions in its three forms, a single function id, the array of 100 entries and
// the ODBC 3 bit map, and then what the trace records of such a call. The answers depend on the
// server, so one handle is connected to a workstation database, disconnected and connected to a
// mainframe. Output cells are filled with values that are no valid answer before a call, which
// exposes a cell the driver did not write.
TEST_F(ConnectTest, GetFunctionsAnswersByClassAndSettings) {
    SQLHDBC h = newDbc();
    SQLUSMALLINT exists = 7;
    EXPECT_EQ(SQLGetFunctions(h, SQL_API_SQLCONNECT, &exists), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1010"));

    createDatabase("WS");
    createDatabase("HOST", "mainframe");
    writeIni("[WS]\nPatch1=512\n");
    ASSERT_EQ(connect(h, "WS"), SQL_SUCCESS);
    // The handle is connected by now, so the missing output pointer is what gets refused, with
    // S1009 in place of the S1010 seen before the connect.
    EXPECT_EQ(SQLGetFunctions(h, SQL_API_SQLCONNECT, nullptr), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1009"));
    struct Case {
        SQLUSMALLINT id;
        SQLUSMALLINT expected;
    };
    const Case ws[] = {
        {SQL_API_SQLTRANSACT, 1},         {24, 0},
        {SQL_API_SQLCOLUMNS, 1},          {SQL_API_SQLBROWSECONNECT, 0},
        {SQL_API_SQLCOLUMNPRIVILEGES, 0}, {SQL_API_SQLTABLEPRIVILEGES, 0},
        {SQL_API_SQLDATASOURCES, 1},      {SQL_API_SQLDESCRIBEPARAM, 1},
        {SQL_API_SQLEXTENDEDFETCH, 1},    {SQL_API_SQLSETPOS, 0},
        {SQL_API_SQLSETSCROLLOPTIONS, 1}, {SQL_API_SQLDRIVERS, 0},
        {SQL_API_SQLBINDPARAMETER, 1},    {SQL_API_SQLGETLENGTH, 1},
        {SQL_API_SQLGETSQLCA, 1},         {SQL_API_SQLSETCONNECTION, 1},
        {SQL_API_SQLALLOCHANDLE, 0},
    };
    for (const Case& c : ws) {
        SCOPED_TRACE(c.id);
        // Set again for each id: 7 is neither answer, so a call that succeeds without storing
        // anything fails the comparison and cannot pass on the result of the previous id.
        exists = 7;
        EXPECT_EQ(SQLGetFunctions(h, c.id, &exists), SQL_SUCCESS);
        EXPECT_EQ(exists, c.expected);
    }
    SQLUSMALLINT all[100];
    std::fill(std::begin(all), std::end(all), 9);
    EXPECT_EQ(SQLGetFunctions(h, SQL_API_ALL_FUNCTIONS, all), SQL_SUCCESS);
    // Every entry of the array is written, none left as it was.
    EXPECT_EQ(all[0], 0);
    EXPECT_EQ(all[1], 1);
    EXPECT_EQ(all[24], 0);
    EXPECT_EQ(all[72], 1);
    // Entries 73 to 99 must be 0, not the 9 they were filled with.
    for (int id = 73; id < 100; ++id) EXPECT_EQ(all[id], 0) << id;

    // The ODBC 3 bit map a driver manager asks for: every word written.
    SQLUSMALLINT map[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE];
    // With all bits set beforehand, a word left unwritten would report its functions as supported.
    // The checks for absent functions and for the last word would then fail.
    std::fill(std::begin(map), std::end(map), 0xFFFF);
    EXPECT_EQ(SQLGetFunctions(h, SQL_API_ODBC3_ALL_FUNCTIONS, map), SQL_SUCCESS);
    // The macro picks the word by id / 16 and the bit by id % 16. SQLAllocHandle has the id 1001,
    // so it is looked up in word 62, bit 9.
    EXPECT_TRUE(SQL_FUNC_EXISTS(map, SQL_API_SQLCONNECT));
    EXPECT_TRUE(SQL_FUNC_EXISTS(map, SQL_API_SQLGETSQLCA));
    EXPECT_FALSE(SQL_FUNC_EXISTS(map, SQL_API_SQLSETPOS));
    EXPECT_FALSE(SQL_FUNC_EXISTS(map, SQL_API_SQLALLOCHANDLE));
    EXPECT_EQ(map[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE - 1], 0);
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);

    ASSERT_EQ(connect(h, "HOST"), SQL_SUCCESS);
    // SQLGetLength was reported as supported on the workstation connection of this same handle, so
    // the answers must follow the current server and not the earlier one.
    for (SQLUSMALLINT id : {SQL_API_SQLGETLENGTH, SQL_API_SQLBINDFILETOCOL}) {
        exists = 7;
        EXPECT_EQ(SQLGetFunctions(h, id, &exists), SQL_SUCCESS);
        EXPECT_EQ(exists, 0);
    }
    // A mainframe of version 3 describes no parameters.
    for (SQLUSMALLINT id : {SQL_API_SQLCOLUMNPRIVILEGES, SQL_API_SQLDESCRIBEPARAM}) {
        exists = 7;
        EXPECT_EQ(SQLGetFunctions(h, id, &exists), SQL_SUCCESS);
        EXPECT_EQ(exists, id == SQL_API_SQLCOLUMNPRIVILEGES ? 1 : 0);
    }
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

// With the trace on, the records of SQLGetFunctions for every function show
// only what the driver wrote, never what the caller's array held before.
TEST_F(ConnectTest, TheTraceOfEveryFunctionShowsOnlyWrittenCells) {
    createDatabase("WS");
    // The trace goes into the directory of the instance, where instance_.read() finds it by its
    // bare name after the handles are gone.
    const std::string trace = instance_.path("cli.trc");
    writeIni("[Common]\nTrace=1\nTraceFileName=" + trace + "\n");
    SQLHDBC h = newDbc();
    ASSERT_EQ(connect(h, "WS"), SQL_SUCCESS);
    SQLUSMALLINT all[100];
    // 4242 is easy to find in the trace text. If a record printed a cell before the driver had
    // written it, the search below would find the number.
    std::fill(std::begin(all), std::end(all), 4242);
    ASSERT_EQ(SQLGetFunctions(h, SQL_API_ALL_FUNCTIONS, all), SQL_SUCCESS);
    EXPECT_EQ(all[0], 0);
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeConnect(h), SQL_SUCCESS);
    // The connection and the environment are freed by the test itself before the trace is read, so
    // the fixture must forget both handles and not free them a second time.
    dbcs_.clear();
    EXPECT_EQ(SQLFreeEnv(henv_), SQL_SUCCESS);
    henv_ = SQL_NULL_HENV;

    const std::string records = instance_.read("cli.trc");
    // Finds the exit record of the call. Its pfExists=0 is the first cell of the array, and the
    // search for the supported functions starts from this position, so a match earlier in the
    // trace does not count.
    const size_t exit = records.find("SQLGetFunctions( pfExists=0 )\n    ---> SQL_SUCCESS");
    ASSERT_NE(exit, std::string::npos) << records;
    EXPECT_EQ(records.find("4242"), std::string::npos) << records.substr(exit, 200);
    EXPECT_NE(records.find("( fFunction=SQL_API_SQLTRANSACT, Supported=1 )", exit),
              std::string::npos);
}

}  // namespace
