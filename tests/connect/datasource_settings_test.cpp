// Data-source settings: the keys of a data source's section changing the
// connection and environment, the Patch switches, the lists, the reset, and
// the settings taken again when a kept server link is re-used.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "base/memory.h"
#include "base/server_class.h"
#include "connect/datasource_settings.h"
#include "connect/server_class_detect.h"
#include "frame/config_file.h"
#include "frame_blocks.h"
#include "temp_instance.h"

namespace {

// Checks how the keys of a data source's section in vyrcli.ini end up in the connection and
// environment blocks. Most tests follow one path: useSection resets the connection and writes the
// file, the test sets a server class if the rule depends on one, CLI_readDataSourceSettings reads
// phase 1, phase 2 or both, and the fields are compared. Phase 1 holds what is needed before the
// connect, phase 2 what may depend on the server reached. The later tests cover the reset to
// allocation defaults and the re-use of a kept link, which must bring the file's values back.
class DataSourceSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings files are read through a cache, so it is emptied before each test. Otherwise
        // text from an earlier test's file could answer a read in this one.
        CLI_iniResetCache();
        env = CLI_testMakeEnv(false);
        ASSERT_NE(env, nullptr);
        // The environment values are set by hand, so the tests start from known numbers. Where the
        // first row of the settings table expects keep_statement 5 and multi_connect 1, it is
        // these lines that supply them; change both places together.
        env->max_conn = 0;
        env->multi_connect = 1;
        env->keep_connect = 0;
        env->keep_statement = 5;
        env->connect_type = 1;
        env->sync_point = 1;
        env->settings_applied = 0;
        env->output_nts = 1;
        env->small_memory = 0;
        env->diag.pop_up_message = 0;
        env->diag.append_api_name = 0;
        env->diag.sqlstate_filter[0] = '\0';
        dbc = CLI_testMakeDbc(env, CLI_DBC_ALLOCATED);
        ASSERT_NE(dbc, nullptr);
        setString(&dbc->data_source, "MYDSN");
    }
    void TearDown() override {
        // The reset comes before the block is freed, because it drops the texts and lists that the
        // settings hung on the connection. The environment values a settings read may have changed
        // are then put back.
        CLI_resetConnectionSettings(dbc, nullptr);
        CLI_testFreeDbc(dbc);
        env->max_conn = 0;
        env->multi_connect = 1;
        env->keep_connect = 0;
        env->keep_statement = 5;
        env->connect_type = 1;
        env->sync_point = 1;
        env->settings_applied = 0;
        env->output_nts = 1;
        CLI_iniResetCache();
    }
    // The field must be null or hold memory from CLI_allocMemory, because an old value is freed
    // first. The extra byte is for the terminator. A failed ASSERT only leaves this helper, and
    // the calling test goes on.
    void setString(char** field, const char* value) {
        if (*field != nullptr) CLI_freeMemory(field, nullptr);
        ASSERT_EQ(CLI_allocMemory(field, std::strlen(value) + 1, nullptr), 0);
        std::strcpy(*field, value);
    }
    // A fresh connection block state for the next case, with `lines` as the
    // data source's section.
    void useSection(const std::string& lines, const char* header = "[MYDSN]") {
        // The reset also clears data_source, and without a name no section is read, so the name is
        // set again right after it. It clears server_class too, so a test that needs a class must
        // set it after calling useSection.
        CLI_resetConnectionSettings(dbc, nullptr);
        setString(&dbc->data_source, "MYDSN");
        // The sections before and after the wanted one are there to catch a reader that strays. A
        // read running on into OTHER would show up as the schema list WRONG or as patch switches
        // nobody asked for.
        instance.write("vyrcli.ini", "[Common]\nTrace=0\n" + std::string(header) + "\n" + lines +
                                         "\n[OTHER]\nSchemaList=WRONG\nPatch1=255\n");
        // The file has just been rewritten, so the cached copy must go or the next read could
        // still answer with the previous case's text.
        CLI_iniResetCache();
    }

    CliTempInstance instance;
    cli_env* env = nullptr;
    cli_dbc* dbc = nullptr;
};

// Building a std::string from a null pointer is undefined, so null gets a printable text and a
// failed comparison can still be reported.
std::string str(const char* s) { return s == nullptr ? "(null)" : s; }

// One row of the settings table: the text of the section, the phase to read and the check to run
// afterwards. The check receives both blocks because some keys change the connection, others the
// environment, and the diagnostic ones change both.
struct SettingCase {
    const char* title;
    const char* lines;
    int16_t phase;
    uint32_t server_class;  // set before reading (phase 2 runs after the connect)
    std::function<void(const cli_dbc*, const cli_env*)> check;
};

TEST_F(DataSourceSettings, KeysChangeTheConnectionAndEnvironment) {
    const SettingCase cases[] = {
        {"absent section keys leave the allocation defaults", "Unrelated=1", CLI_SETTINGS_BOTH,
         CLI_SC_WS_B2,
         [](const cli_dbc* d, const cli_env* e) {
             // Unrelated=1 makes the section exist without a key the reader knows. What is checked
             // is therefore what the reset and SetUp left behind, and a reader that wrote its own
             // default over a field would be noticed here.
             EXPECT_EQ(d->schema_list, nullptr);
             EXPECT_EQ(d->stmt_defaults.isolation, 2u);
             EXPECT_EQ(d->stmt_defaults.cursor_hold, 1);
             EXPECT_EQ(d->bit_data, 1);
             EXPECT_EQ(d->underscore, 1);
             EXPECT_EQ(d->optimization, -1);
             EXPECT_EQ(d->connect_version, 2);
             EXPECT_STREQ(d->catalog_schema, "SYSKRO");
             EXPECT_EQ(d->autocommit, 1);
             EXPECT_EQ(d->commit_on_close, 1);
             EXPECT_EQ(e->keep_statement, 5u);
             EXPECT_EQ(e->multi_connect, 1);
             EXPECT_EQ(d->db_alias, nullptr);
         }},
        {"keys and section compare without case", "schemalist=S1\nCURSORHOLD=0\nvyrexplain=2",
         CLI_SETTINGS_PHASE_2, CLI_SC_WS_B2,
         [](const cli_dbc* d, const cli_env*) {
             // Only the keys differ in case here, as the header still reads [MYDSN]. A header in
             // another case has its own test further down.
             EXPECT_STREQ(d->schema_list, "S1");
             EXPECT_EQ(d->stmt_defaults.cursor_hold, 0);
             EXPECT_EQ(d->explain, 2u);
         }},
        {"OwnerList is the default of SchemaList", "OwnerList=A,B", CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) { EXPECT_STREQ(d->schema_list, "A,B"); }},
        {"SchemaList wins over OwnerList", "OwnerList=A,B\nSchemaList=C", CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) { EXPECT_STREQ(d->schema_list, "C"); }},
        {"TempDir gets a separator", "TempDir=/tmp/spill", CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) { EXPECT_STREQ(d->temp_dir, "/tmp/spill/"); }},
        {"TempDir that ends in one keeps it", "TempDir=/tmp/", CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) { EXPECT_STREQ(d->temp_dir, "/tmp/"); }},
        {"lists and fixed texts as given",
         "GrantorList=G1\nGranteeList=H1,'x\nDefaultProcLibrary=libp.so\nTableType='TABLE'\n"
         "DBNAME=DBN\nCLISchemaOwner=PSEUDO\nProgramId=PGM\nCurrentSqlid=O'BRIEN\n"
         "CurrentFunctionPath=P1, \"P2\"",
         CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) {
             // The values are stored without checking their syntax: the open quote in H1,'x and
             // the single one in O'BRIEN both come through unchanged, as do the quotes around
             // TABLE and P2.
             EXPECT_STREQ(d->grantor_list, "G1");
             EXPECT_STREQ(d->grantee_list, "H1,'x");
             EXPECT_STREQ(d->default_proc_library, "libp.so");
             EXPECT_STREQ(d->table_type, "'TABLE'");
             EXPECT_STREQ(d->dbname, "DBN");
             EXPECT_STREQ(d->cli_schema_owner, "PSEUDO");
             EXPECT_STREQ(d->program_id, "PGM");
             EXPECT_STREQ(d->current_sqlid, "O'BRIEN");
             EXPECT_STREQ(d->current_function_path, "P1, \"P2\"");
         }},
        {"fixed fields are cut to their size", "DBNAME=ABCDEFGHIJKL\nSysSchema=SCHEMA67890XYZ",
         CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) {
             // Values that are too long are cut and not refused. DBNAME keeps the first 8 of its
             // 12 characters, and SysSchema the first 10 of its 14, which gives SCHEMA6789.
             EXPECT_STREQ(d->dbname, "ABCDEFGH");
             EXPECT_STREQ(d->catalog_schema, "SCHEMA6789");
         }},
        {"SysSchema wins over SysOwner", "SysOwner=OWN\nSysSchema=SCH", CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) { EXPECT_STREQ(d->catalog_schema, "SCH"); }},
        {"switch keys",
         "CursorHold=5\nReplaceParamValue=2\nBitData=0\nAsyncEnable=0\nUnderScore=0\n"
         "IgnoreWarnings=1",
         CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) {
             // Switch keys follow two rules. For CursorHold a value other than 0, such as 5,
             // counts as on, while ReplaceParamValue=2 stays off.
             EXPECT_EQ(d->stmt_defaults.cursor_hold, 1);
             EXPECT_EQ(d->stmt_defaults.replace_param_value, 0);  // only 1 turns it on
             EXPECT_EQ(d->bit_data, 0);
             EXPECT_EQ(d->async_allowed, 0);
             EXPECT_EQ(d->underscore, 0);
             EXPECT_EQ(d->ignore_warnings, 1);
         }},
        {"numbers",
         "VyrConnectVersion=3\nCommitCount=10\nVyrEstimate=500\nVyrOptimization=5\n"
         "LOBMaxColumnSize=4096",
         CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) {
             EXPECT_EQ(d->connect_version, 3);
             EXPECT_EQ(d->commit_count, 10u);
             EXPECT_EQ(d->estimate, 500u);
             EXPECT_EQ(d->optimization, 5);
             EXPECT_EQ(d->lob_max_column_size, 4096u);
         }},
        {"VyrExplain above 3", "VyrExplain=7", CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) { EXPECT_EQ(d->explain, 3u); }},
        {"VyrExplain negative", "VyrExplain=-1", CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) { EXPECT_EQ(d->explain, 3u); }},
        {"a number key with no number reads 0", "VyrEstimate=abc", CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) { EXPECT_EQ(d->estimate, 0u); }},
        {"Graphic 1", "Graphic=1", CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) {
             EXPECT_EQ(d->graphic_flags, 1);
             EXPECT_EQ(d->graphic_2, 0);
         }},
        {"Graphic 3", "Graphic=3", CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) {
             EXPECT_EQ(d->graphic_flags, 1);
             EXPECT_EQ(d->graphic_2, 1);
         }},
        {"Graphic 4 is both off", "Graphic=4", CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) {
             // Graphic is not clamped the way VyrExplain is, where 7 becomes 3. A value of 1 turns
             // on graphic_flags alone, 3 turns on both fields, and 4 turns on neither.
             EXPECT_EQ(d->graphic_flags, 0);
             EXPECT_EQ(d->graphic_2, 0);
         }},
        {"phase 1 keys",
         "MaxConn=3\nDescribeParam=2\nDeferredPrepare=1\nMultiConnect=7\n"
         "KeepConnect=4\nKeepStatement=9\nOptimizeForNRows=-5\nAutoCommit=0\nCloseOpen=258\n"
         "LongDataCompat=2\nDBAlias=ALIAS1\nDefaultServer=4096",
         CLI_SETTINGS_PHASE_1, 0,
         [](const cli_dbc* d, const cli_env* e) {
             // The values are chosen to show how each key treats odd input. DescribeParam=2 and
             // LongDataCompat=2 read as off, but MultiConnect=7 reads as on. The negative
             // OptimizeForNRows becomes 0.
             EXPECT_EQ(e->max_conn, 3u);
             EXPECT_EQ(CLI_connectionLimitValue(e), 3);
             EXPECT_EQ(d->describe_param, 0);
             EXPECT_EQ(d->deferred_prepare, 1);
             EXPECT_EQ(e->multi_connect, 1);
             EXPECT_EQ(e->keep_connect, 4u);
             EXPECT_EQ(e->keep_statement, 9u);
             EXPECT_EQ(d->optimize_for_n_rows, 0);
             EXPECT_EQ(d->autocommit, 0);
             // 258 does not fit in a byte: 258 - 256 leaves 2, and that is what is kept.
             EXPECT_EQ(d->stmt_defaults.close_open, 2u);
             EXPECT_EQ(d->longdata_compat, 0);
             EXPECT_STREQ(d->db_alias, "ALIAS1");
             // The key gives the class as a plain decimal number, and 4096 is the value of
             // CLI_SC_WS_B2.
             EXPECT_EQ(d->default_server, CLI_SC_WS_B2);
         }},
        {"diagnostic settings go to both lists",
         "PopUpMessage=1\nSQLStateFilter=01004,01S02\n"
         "AppendAPIName=1",
         CLI_SETTINGS_PHASE_1, 0,
         [](const cli_dbc* d, const cli_env* e) {
             EXPECT_EQ(d->diag.pop_up_message, 1);
             EXPECT_EQ(e->diag.pop_up_message, 1);
             EXPECT_STREQ(d->diag.sqlstate_filter, "01004,01S02");
             EXPECT_STREQ(e->diag.sqlstate_filter, "01004,01S02");
             EXPECT_EQ(d->diag.append_api_name, 1);
             EXPECT_EQ(e->diag.append_api_name, 1);
         }},
        {"ConnectType 3 is 1", "ConnectType=3\nSyncPoint=2", CLI_SETTINGS_PHASE_1, 0,
         [](const cli_dbc*, const cli_env* e) {
             // SetUp left sync_point at 1, so the 2 in the file would be visible if SyncPoint were
             // read for this type.
             EXPECT_EQ(e->connect_type, 1);
             EXPECT_EQ(e->sync_point, 1);  // read only for connect type 2
         }},
        {"SyncPoint 0 is 2", "ConnectType=2\nSyncPoint=0", CLI_SETTINGS_PHASE_1, 0,
         [](const cli_dbc*, const cli_env* e) {
             EXPECT_EQ(e->connect_type, 2);
             EXPECT_EQ(e->sync_point, 2);
         }},
        {"phase 1 alone reads no phase-2 key", "SchemaList=S\nPatch1=128", CLI_SETTINGS_PHASE_1, 0,
         [](const cli_dbc* d, const cli_env*) {
             // 128 is 0x80, the Patch1 bit of patch_allow_msysconf. Both fields would have changed
             // had the phase 2 keys been looked at.
             EXPECT_EQ(d->schema_list, nullptr);
             EXPECT_EQ(d->patch_allow_msysconf, 0);
         }},
        {"phase 2 alone reads no phase-1 key", "MaxConn=9\nSchemaList=S", CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env* e) {
             // SchemaList shows that the section was found and read, so the untouched max_conn
             // really comes from the phase and not from a missing section.
             EXPECT_EQ(e->max_conn, 0u);
             EXPECT_STREQ(d->schema_list, "S");
         }},
        {"Dynamic 1 marks every catalog query", "Dynamic=1", CLI_SETTINGS_PHASE_1, 0,
         [](const cli_dbc* d, const cli_env*) {
             // Two entries far apart are taken as samples for the whole array.
             EXPECT_EQ(d->cli_section_in_use[0], 1);
             EXPECT_EQ(d->cli_section_in_use[199], 1);
         }},
        {"WarningList", "WarningList=-30081, -1224,abc", CLI_SETTINGS_PHASE_2, 0,
         [](const cli_dbc* d, const cli_env*) {
             // The blank before -1224 is skipped, and "abc" still takes a slot, with the value 0,
             // so three items give a count of 3. The array is unsigned, hence the casts for the
             // negative codes.
             ASSERT_EQ(d->warning_count, 3u);
             EXPECT_EQ(static_cast<int32_t>(d->warning_list[0]), -30081);
             EXPECT_EQ(static_cast<int32_t>(d->warning_list[1]), -1224);
             EXPECT_EQ(d->warning_list[2], 0u);
         }},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.title);
        useSection(c.lines);
        // Set after useSection, whose reset puts the class back to 0. Phase 2 needs it, because
        // TxnIsolation is checked against the class.
        dbc->server_class = c.server_class;
        ASSERT_EQ(CLI_readDataSourceSettings(dbc, c.phase), 0);
        c.check(dbc, env);
        // useSection resets only the connection, so environment values a row may change are put
        // back here for the next row. The diagnostic settings are not among them; a new row that
        // changes or relies on another environment value needs its own line here.
        env->max_conn = 0;
        env->multi_connect = 1;
        env->keep_connect = 0;
        env->keep_statement = 5;
        env->connect_type = 1;
        env->sync_point = 1;
    }
}

TEST_F(DataSourceSettings, LongValuesAreKeptWhole) {
    // The two names and the comma make 301 characters and the alias has 400, so both would come
    // back shortened from a fixed 256-byte buffer. In Patch2 the item 8 stands behind 300 blanks
    // for the same reason: ignore_qualifier only turns on if the end of the list is reached.
    const std::string schemas = std::string(150, 'A') + "," + std::string(150, 'B');
    const std::string alias(400, 'X');
    useSection("SchemaList=" + schemas + "\nDBAlias=" + alias + "\nPatch2=1,2,3," +
               std::string(300, ' ') + "8");
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_BOTH), 0);
    EXPECT_EQ(str(dbc->schema_list), schemas);
    // The connect refuses an alias too long for its host variable: it must
    // see the whole value to do so.
    EXPECT_EQ(str(dbc->db_alias), alias);
    EXPECT_EQ(dbc->ignore_qualifier, 1);
}

TEST_F(DataSourceSettings, TheSectionIsFoundInAnyCaseAndAMissingOneChangesNothing) {
    useSection("SchemaList=S", "[MyDsn]");
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2), 0);
    EXPECT_STREQ(dbc->schema_list, "S");

    useSection("SchemaList=S\nTxnIsolation=8", "[ELSEWHERE]");
    // The class matters because CLI_SC_WS_B2 accepts isolation 4. With a class that does not, such
    // as CLI_SC_DEFAULT, the level would be turned into 2 and the test could not tell a kept value
    // from a replaced one. The 8 in the other section must not arrive either.
    dbc->server_class = CLI_SC_WS_B2;
    dbc->stmt_defaults.isolation = 4;
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_BOTH), 0);
    EXPECT_EQ(dbc->schema_list, nullptr);
    EXPECT_EQ(dbc->stmt_defaults.isolation, 4u);  // the current value is the default

    // A connection without a data source name has no section to look for. The read still succeeds
    // and changes nothing.
    CLI_freeMemory(&dbc->data_source, nullptr);
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_BOTH), 0);
    EXPECT_EQ(dbc->schema_list, nullptr);

    // No file at all.
    std::remove(instance.path("vyrcli.ini").c_str());
    // With the file removed, only a reset of the cache makes the reader notice that it is gone.
    CLI_iniResetCache();
    setString(&dbc->data_source, "MYDSN");
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_BOTH), 0);
    EXPECT_EQ(dbc->stmt_defaults.isolation, 4u);
}

TEST_F(DataSourceSettings, ClientSettingKeysAreFrozenOnceApplied) {
    useSection("ConnectType=2\nSyncPoint=1");
    // With settings_applied set, ConnectType in the file is passed over without an error and the
    // environment keeps the type it has.
    env->settings_applied = 1;
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_1), 0);
    EXPECT_EQ(env->connect_type, 1);
    // The same file is read again with the flag cleared. Now the type changes to 2, which shows
    // that it was the flag that held it back and not the text of the section.
    env->settings_applied = 0;
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_1), 0);
    EXPECT_EQ(env->connect_type, 2);
    EXPECT_EQ(env->sync_point, 1);
}

TEST_F(DataSourceSettings, DynamicZeroKeepsFlagsAlreadySet) {
    useSection("Dynamic=0");
    // Dynamic=1 marks entries, but Dynamic=0 does not clear them. Entry 17, set before the read,
    // must survive, and its neighbour 18 shows that the read marked nothing itself.
    dbc->cli_section_in_use[17] = 1;
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_1), 0);
    EXPECT_EQ(dbc->cli_section_in_use[17], 1);
    EXPECT_EQ(dbc->cli_section_in_use[18], 0);
}

TEST_F(DataSourceSettings, TxnIsolationByServerClass) {
    struct Case {
        uint32_t value;
        uint32_t server_class;
        uint32_t expected;
    };
    // A level the class does not take becomes 2. Level 1 on CLI_SC_MAINFRAME gives 2 but stays 1
    // on CLI_SC_MAINFRAME_V4; level 4 stays on CLI_SC_MIDRANGE but not on CLI_SC_WS_B1; level 32
    // stays on the V31 and V36 midrange classes but not on plain CLI_SC_MIDRANGE. The values 16
    // and 0 end as 2 as well.
    const Case cases[] = {
        {1, CLI_SC_WS_B2, 1},        {1, CLI_SC_MAINFRAME, 2},      {1, CLI_SC_HOSTSYS, 2},
        {1, CLI_SC_MAINFRAME_V4, 1}, {2, CLI_SC_HOSTSYS, 2},        {8, CLI_SC_WS_C, 8},
        {4, CLI_SC_WS_B2, 4},        {4, CLI_SC_WS_B12, 4},         {4, CLI_SC_WS_B1, 2},
        {4, CLI_SC_MAINFRAME, 2},    {4, CLI_SC_MIDRANGE, 4},       {4, CLI_SC_DEFAULT, 2},
        {32, CLI_SC_WS_B2, 2},       {32, CLI_SC_MIDRANGE_V31, 32}, {32, CLI_SC_MIDRANGE_V36, 32},
        {32, CLI_SC_MIDRANGE, 2},    {16, CLI_SC_WS_B2, 2},         {0, CLI_SC_WS_B2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLI_validTxnIsolation(c.value, c.server_class), c.expected)
            << c.value << " on 0x" << std::hex << c.server_class;

    // Through the file, read after the class is known.
    useSection("TxnIsolation=32");
    dbc->server_class = CLI_SC_MIDRANGE_V36;
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2), 0);
    EXPECT_EQ(dbc->stmt_defaults.isolation, 32u);
    // The same text once more with another class: the 32 that CLI_SC_MIDRANGE_V36 kept now becomes
    // 2. This is why TxnIsolation has to wait for phase 2.
    useSection("TxnIsolation=32");
    dbc->server_class = CLI_SC_WS_B2;
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2), 0);
    EXPECT_EQ(dbc->stmt_defaults.isolation, 2u);
}

TEST_F(DataSourceSettings, EveryPatch1BitSetsItsSwitch) {
    // Pairs a bit with a pointer to the member it switches, so one loop can set each bit and look
    // at its field.
    struct Bit {
        uint32_t bit;
        uint8_t cli_dbc::*field;
    };
    // Bit 0x1000 is left out because it works the other way round: it turns commit_on_close off.
    // It gets its own check after the loop.
    const Bit bits[] = {
        {0x1, &cli_dbc::patch_escape_twice},
        {0x2, &cli_dbc::patch_no_literal_affixes},
        {0x4, &cli_dbc::patch_ts_to_date},
        {0x8, &cli_dbc::patch_ts_to_time},
        {0x20, &cli_dbc::patch_hide_long_types},
        {0x40, &cli_dbc::patch_dbchar_nts},
        {0x80, &cli_dbc::patch_allow_msysconf},
        {0x100, &cli_dbc::patch_ws_catalog_alt},
        {0x200, &cli_dbc::patch_hide_privileges},
        {0x400, &cli_dbc::patch_no_data_as_success},
        {0x800, &cli_dbc::patch_plain_double_quotes},
        {0x2000, &cli_dbc::patch_call_output_set},
        {0x8000, &cli_dbc::patch_blank_period},
        {0x10000, &cli_dbc::patch_reset_params},
        {0x20000, &cli_dbc::patch_timestamp_as_char},
        {0x80000, &cli_dbc::patch_mid_catalog_text},
        {0x100000, &cli_dbc::patch_empty_put_as_null},
    };
    // Counts the switches that are away from their defaults. The two that Patch2 sets are
    // included, and commit_on_close counts when it is 0. A new switch must be added to the table
    // or to this sum, or a bit that sets it by mistake goes unnoticed.
    auto switchesOn = [&](const cli_dbc* d) {
        int on = 0;
        for (const Bit& b : bits) on += d->*b.field;
        return on + d->graphic_as_char + d->ignore_qualifier + (d->commit_on_close ? 0 : 1);
    };
    for (const Bit& b : bits) {
        SCOPED_TRACE(testing::Message() << "bit 0x" << std::hex << b.bit);
        // Bit 0x40 also depends on output_nts, which SetUp leaves at 1. With 0 there, this round
        // of the loop would fail.
        useSection("Patch1=" + std::to_string(b.bit));
        ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2), 0);
        EXPECT_EQ(dbc->*b.field, 1);
        EXPECT_EQ(switchesOn(dbc), 1);  // that switch and no other
    }

    useSection("Patch1=" + std::to_string(0x1000));
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2), 0);
    EXPECT_EQ(dbc->commit_on_close, 0);
    EXPECT_EQ(switchesOn(dbc), 1);

    // Bits without a switch do nothing.
    useSection("Patch1=" + std::to_string(0x10 | 0x4000 | 0x40000 | 0x200000 | 0x40000000));
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2), 0);
    EXPECT_EQ(switchesOn(dbc), 0);

    // Several at once, and the mask as a negative long.
    useSection("Patch1=-1");
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2), 0);
    // As a mask, -1 has all bits set: 17 switches from the table and one for commit_on_close make
    // 18. The two Patch2 switches have no Patch1 bit and must stay off.
    EXPECT_EQ(switchesOn(dbc), static_cast<int>(sizeof bits / sizeof bits[0]) + 1);
}

TEST_F(DataSourceSettings, DbcharTerminatorNeedsOutputNts) {
    // 64 is 0x40, the bit of patch_dbchar_nts. Both reads use the same file, so output_nts alone
    // decides the result.
    useSection("Patch1=64");
    env->output_nts = 0;
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2), 0);
    EXPECT_EQ(dbc->patch_dbchar_nts, 0);
    env->output_nts = 1;
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2), 0);
    EXPECT_EQ(dbc->patch_dbchar_nts, 1);
}

TEST_F(DataSourceSettings, Patch2ListItems) {
    struct Case {
        const char* list;
        uint8_t graphic_as_char, ignore_qualifier, describe_param;
    };
    // Item 7 sets graphic_as_char and describe_param, item 8 sets ignore_qualifier. Items are
    // compared whole, so "78" is neither of them, and in "1,,x,8" the empty item and the letter do
    // not stop the 8 from being found.
    const Case cases[] = {
        {"7, 8", 1, 1, 1}, {"8", 0, 1, 0},      {"9", 0, 0, 0},
        {" 7 ", 1, 0, 1},  {"1,,x,8", 0, 1, 0}, {"78", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // DescribeParam=0 in phase 1: item 7 read later turns describing on.
        useSection(std::string("DescribeParam=0\nPatch2=") + c.list);
        // Both phases are needed, in this order: DescribeParam=0 belongs to phase 1, and Patch2
        // follows in phase 2 and can override it.
        ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_BOTH), 0);
        EXPECT_EQ(dbc->graphic_as_char, c.graphic_as_char);
        EXPECT_EQ(dbc->ignore_qualifier, c.ignore_qualifier);
        EXPECT_EQ(dbc->describe_param, c.describe_param);
    }
    // The list is cut at its commas in place; switches are only ever set.
    char list[] = "8,7";
    CLI_applyPatchOptions(dbc, 0, list);
    EXPECT_STREQ(list, "8");
    // A null list is accepted, and a zero mask without a list clears nothing: graphic_as_char
    // keeps the 1 that item 7 gave it in the call before.
    CLI_applyPatchOptions(dbc, 0, nullptr);
    EXPECT_EQ(dbc->graphic_as_char, 1);
}

TEST_F(DataSourceSettings, StaticProcedureList) {
    // The quotes around the list and the blanks around names and the equals sign are dropped. NOPE
    // is not in the procedure list and junk has no equals sign, so neither adds an entry. PROC2
    // has no location given, and its pointer stays null.
    useSection("VyrStaticProc=\"PROC1, PROC2\"\nVyrProcLocation=PROC1 = lib1.so, NOPE=x, junk");
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2), 0);
    ASSERT_EQ(dbc->static_procs.used, 2);
    auto* first = static_cast<cli_static_proc_entry*>(dbc->static_procs.slots[0]);
    auto* second = static_cast<cli_static_proc_entry*>(dbc->static_procs.slots[1]);
    EXPECT_STREQ(first->name, "PROC1");
    EXPECT_STREQ(first->location, "lib1.so");
    EXPECT_STREQ(second->name, "PROC2");
    EXPECT_EQ(second->location, nullptr);
    EXPECT_EQ(first->loaded, 0);

    // Only both keys together rebuild the list.
    useSection("VyrStaticProc=OTHER");
    // The list is filled after useSection because the reset inside it empties static_procs. The
    // file has no VyrProcLocation, so the read must leave A and B alone and not replace them with
    // OTHER.
    ASSERT_EQ(CLI_setStaticProcList(dbc, "A,B", "B=libb.so"), 0);
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2), 0);
    ASSERT_EQ(dbc->static_procs.used, 2);
    EXPECT_STREQ(static_cast<cli_static_proc_entry*>(dbc->static_procs.slots[1])->location,
                 "libb.so");
}

TEST_F(DataSourceSettings, WarningListAndPathSeparatorRules) {
    ASSERT_EQ(CLI_parseWarningList(dbc, "-30081,-1224", &dbc->diag), 0);
    ASSERT_EQ(dbc->warning_count, 2u);
    // An empty WarningList leaves the array as it was.
    useSection("WarningList=");
    // The reset in useSection dropped the array parsed at the start, so it is parsed again before
    // the read that must leave it in place.
    ASSERT_EQ(CLI_parseWarningList(dbc, "-30081,-1224", &dbc->diag), 0);
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2), 0);
    ASSERT_EQ(dbc->warning_count, 2u);
    EXPECT_EQ(static_cast<int32_t>(dbc->warning_list[1]), -1224);

    // The second call finds the separator already there and adds no other.
    char room[8] = "/a/b";
    CLI_appendPathSeparator(room, sizeof room, nullptr);
    EXPECT_STREQ(room, "/a/b/");
    CLI_appendPathSeparator(room, sizeof room, nullptr);
    EXPECT_STREQ(room, "/a/b/");
    // Four characters and the terminator fill all five bytes.
    char full[5] = "/abc";
    CLI_appendPathSeparator(full, sizeof full, nullptr);
    EXPECT_STREQ(full, "/abc");  // no room: never written past the buffer
}

TEST_F(DataSourceSettings, ResetReturnsTheAllocationDefaults) {
    // The section touches as many kinds of field as it can: owned texts, lists, fixed texts,
    // numbers and switches. The checks below would prove little for a field that still held its
    // default before the reset.
    useSection(
        "SchemaList=A\nTempDir=/t\nWarningList=1\nGrantorList=G\nTableType=T\n"
        "VyrStaticProc=P\nVyrProcLocation=P=l\nPatch1=-1\nPatch2=7,8\nDBAlias=AL\n"
        "TxnIsolation=8\nVyrExplain=2\nCurrentSqlid=ID\nDynamic=1\nDefaultServer=2");
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_BOTH), 0);
    setString(&dbc->uid, "user");
    setString(&dbc->pwd, "secret");
    SQLCA reply;
    osInitSqlca(&reply);
    // sqlerrp is a fixed field of 8 bytes without a terminator, so the product text is copied with
    // memcpy.
    std::memcpy(reply.sqlerrp, "SQL08012", 8);
    // The tokens are separated by the byte 0xFF. The literal is split after each of them because a
    // hex escape takes in all hex digits that follow: written together, \xFF1208 would be read as
    // one escape.
    const char tokens[] =
        "1\xFF"
        "1208\xFF"
        "U\xFF"
        "D\xFF"
        "QVYR/ORBA\xFF";
    std::memcpy(reply.sqlerrmc, tokens, sizeof tokens - 1);
    // The terminator of the literal is not part of the message, so it is left out of both the copy
    // and the length.
    reply.sqlerrml = sizeof tokens - 1;
    ASSERT_EQ(CLI_describeConnectedServer(dbc, &reply), 0);
    // The state is set by hand, as no real connect took place, so that the step back to
    // CLI_DBC_ALLOCATED can be seen.
    dbc->state = CLI_DBC_CONNECTED;

    ASSERT_EQ(CLI_resetConnectionSettings(dbc, &dbc->diag), 0);
    EXPECT_EQ(dbc->state, CLI_DBC_ALLOCATED);
    EXPECT_EQ(dbc->server_class, 0u);
    EXPECT_EQ(dbc->default_server, CLI_SC_DEFAULT);
    EXPECT_EQ(dbc->server_version, 0);
    EXPECT_EQ(dbc->server_product, nullptr);
    // The name, user and password go together with the settings, so a caller that wants to read a
    // section after a reset must set data_source again.
    for (char* p : {dbc->data_source, dbc->uid, dbc->pwd, dbc->schema_list, dbc->temp_dir,
                    dbc->grantor_list, dbc->table_type, dbc->db_alias})
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(dbc->warning_list, nullptr);
    EXPECT_EQ(dbc->warning_count, 0u);
    EXPECT_EQ(dbc->static_procs.used, 0);
    EXPECT_EQ(dbc->patch_allow_msysconf, 0);
    EXPECT_EQ(dbc->commit_on_close, 1);
    EXPECT_EQ(dbc->graphic_as_char, 0);
    EXPECT_EQ(dbc->server_extended, 0);
    EXPECT_EQ(dbc->describe_param, 0);
    EXPECT_EQ(dbc->stmt_defaults.isolation, 2u);
    EXPECT_EQ(dbc->explain, 0u);
    EXPECT_EQ(dbc->optimization, -1);
    EXPECT_STREQ(dbc->current_sqlid, "");
    EXPECT_STREQ(dbc->catalog_schema, "SYSKRO");
    EXPECT_EQ(dbc->cli_section_in_use[5], 0);
    EXPECT_EQ(dbc->expansion_in, 1);
}

TEST_F(DataSourceSettings, ClassCatalogSchemaAndDynamicCatalogQueries) {
    struct Case {
        uint32_t server_class;
        const char* lines;
        const char* schema;
        uint8_t dynamic;
    };
    // CLI_SC_HOSTSYS and CLI_SC_MIDRANGE_V36 bring a catalog schema of their own, which SysOwner
    // or SysSchema replaces. With both keys given SysSchema wins, so A and B give B. In the host
    // and midrange rows where a key names the schema the catalog queries are marked dynamic, and
    // also for CLI_SC_MIDRANGE, which ends with an empty schema.
    const Case cases[] = {
        {CLI_SC_WS_B2, "SysSchema=MINE", "SYSKRO", 0},  // the worker's step reads no key here
        {CLI_SC_HOSTSYS, "", "SYSTEM", 0},
        {CLI_SC_HOSTSYS_V5, "SysOwner=HOSTCAT", "HOSTCAT", 1},
        {CLI_SC_MIDRANGE_V36, "", "ZETLB", 0},
        {CLI_SC_MIDRANGE_V31, "SysOwner=A\nSysSchema=B", "B", 1},
        {CLI_SC_MIDRANGE, "", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class 0x" << std::hex << c.server_class);
        useSection(c.lines);
        dbc->server_class = c.server_class;
        // No settings read takes place here, so a schema from the file can only come from this
        // step looking up the keys itself.
        CLI_applyClassCatalogSchema(dbc);
        CLI_markDynamicCatalogQueries(dbc);
        EXPECT_STREQ(dbc->catalog_schema, c.schema);
        EXPECT_EQ(dbc->cli_section_in_use[100], c.dynamic);
    }
}

// A kept server link re-used by a new connect takes the data source's
// settings again: nothing the previous use changed survives.
TEST_F(DataSourceSettings, AReusedKeptLinkTakesTheDataSourceSettingsAgain) {
    useSection(
        "SchemaList=A,B\nTxnIsolation=4\nPatch1=128\nCurrentSqlid=APPID\nCursorHold=0\n"
        "DescribeParam=1");
    // The first connect: phase 1, the server, phase 2.
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_1), 0);
    SQLCA reply;
    osInitSqlca(&reply);
    std::memcpy(reply.sqlerrp, "SQL02010", 8);  // line B, not of the extended level
    const char tokens[] =
        "1\xFF"
        "1208\xFF"
        "U\xFF"
        "D\xFF"
        "QVYR/ORBA\xFF";
    std::memcpy(reply.sqlerrmc, tokens, sizeof tokens - 1);
    reply.sqlerrml = sizeof tokens - 1;
    // Phase 1 had taken DescribeParam=1 from the file. Describing this server turns it off again,
    // which is why the description must come after phase 1.
    ASSERT_EQ(CLI_describeConnectedServer(dbc, &reply), 0);
    ASSERT_EQ(dbc->server_class, CLI_SC_WS_B2);
    EXPECT_EQ(dbc->describe_param, 0);
    // Phase 2 follows the description because TxnIsolation=4 is checked against the class just
    // found, and CLI_SC_WS_B2 accepts it.
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2), 0);
    ASSERT_EQ(dbc->stmt_defaults.isolation, 4u);

    // What the previous application changed on the connection.
    dbc->stmt_defaults.isolation = 8;
    // The changes are of two kinds. Isolation, cursor hold, the schema list and the current SQL ID
    // have keys in the section and must return to the file's values. The explain mode, the
    // optimization, the grantor list and the LOB size have none and must return to the allocation
    // defaults.
    dbc->stmt_defaults.cursor_hold = 1;
    dbc->explain = 2;
    dbc->optimization = 7;
    dbc->commit_on_close = 0;
    dbc->ignore_qualifier = 1;
    dbc->patch_reset_params = 1;
    setString(&dbc->schema_list, "OLD");
    setString(&dbc->grantor_list, "OLDGRANTOR");
    std::strcpy(dbc->current_sqlid, "OLDID");
    dbc->lob_max_column_size = 99;

    // The next connect re-reads phase 1 (the connect worker's own step),
    // then re-uses the link.
    ASSERT_EQ(CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_1), 0);
    // The phase 1 read alone brings back the file's 1. The re-use step that follows has to turn it
    // off once more, as nothing describes the server a second time.
    EXPECT_EQ(dbc->describe_param, 1);
    ASSERT_EQ(CLI_reapplyDataSourceSettings(dbc, 1), 0);
    EXPECT_EQ(dbc->stmt_defaults.isolation, 4u);
    EXPECT_EQ(dbc->stmt_defaults.cursor_hold, 0);
    EXPECT_EQ(dbc->explain, 0u);
    EXPECT_EQ(dbc->optimization, -1);
    EXPECT_EQ(dbc->commit_on_close, 1);
    EXPECT_EQ(dbc->ignore_qualifier, 0);
    EXPECT_EQ(dbc->patch_reset_params, 0);
    // Patch1=128 is 0x80, so this switch comes back on while patch_reset_params, which the file
    // does not ask for, goes off.
    EXPECT_EQ(dbc->patch_allow_msysconf, 1);
    EXPECT_STREQ(dbc->schema_list, "A,B");
    EXPECT_EQ(dbc->grantor_list, nullptr);
    EXPECT_STREQ(dbc->current_sqlid, "APPID");
    EXPECT_EQ(dbc->lob_max_column_size, 0u);
    // The server-level rule applies again: no describing on this level.
    EXPECT_EQ(dbc->describe_param, 0);
    // The link's description stays.
    EXPECT_EQ(dbc->server_class, CLI_SC_WS_B2);
    // The product is the token QVYR/ORBA without its first letter.
    EXPECT_STREQ(dbc->server_product, "VYR/ORBA");
}

TEST_F(DataSourceSettings, AReusedHostLinkGetsItsClassCatalogSchemaAgain) {
    // The key is present but empty, which must not count as a schema: the class's own SYSTEM is
    // used.
    useSection("SysSchema=");
    dbc->server_class = CLI_SC_HOSTSYS;
    std::strcpy(dbc->catalog_schema, "CHANGED");
    ASSERT_EQ(CLI_reapplyDataSourceSettings(dbc, 1), 0);
    EXPECT_STREQ(dbc->catalog_schema, "SYSTEM");

    // A schema the connection string set stays when the class schema is not applied.
    std::strcpy(dbc->catalog_schema, "FROMSTR");
    // With 0 as the second argument the step for the class schema is left out. The same call with
    // 1 would have put SYSTEM over the text, as above.
    ASSERT_EQ(CLI_reapplyDataSourceSettings(dbc, 0), 0);
    EXPECT_STREQ(dbc->catalog_schema, "FROMSTR");
}

}  // namespace
