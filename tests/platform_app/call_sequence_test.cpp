// The runtime call sequence: recording in the call log, the outcome with no
// backend, sequences out of order, dispatch, compound requests and
// injection on the Nth call.
#include "fake_backend.h"

namespace {

// A one-variable SQLDA.
struct OneVarSqlda {
    // The array is aligned because get() reinterprets it as a cli_sqlda, and it starts as zeros so
    // that fields get() doesn't set read as zero. get() hands out the same address each time,
    // which lets tests compare SQLDA pointers.
    alignas(cli_sqlda) unsigned char bytes[CLI_SQLDA_SIZE(2)] = {};
    cli_sqlda* get(int16_t type) {
        auto* da = reinterpret_cast<cli_sqlda*>(bytes);
        std::memcpy(da->sqldaid, CLI_SQLDA_EYE, 8);
        da->sqln = 2;
        da->sqld = 1;
        da->sqlvar[0].sqltype = type;
        return da;
    }
};

TEST_F(RuntimeTest, NoBackendGivesTheServerUnavailableOutcome) {
    SQLCA sqlca;
    // The fill pattern makes sure that the fields checked below were written by the runtime and
    // are not zeros left from initialization.
    std::memset(&sqlca, 0x55, sizeof(sqlca));
    for (uint16_t type : {29, 27, 21, 25, 40}) {
        EXPECT_EQ(simpleCall(type, 1, &sqlca), RT_SQLCODE_SERVER_UNAVAILABLE) << type;
        EXPECT_EQ(sqlca.sqlcode, RT_SQLCODE_SERVER_UNAVAILABLE);
        EXPECT_EQ(std::string(sqlca.sqlstate, 5), "57019");
        EXPECT_EQ(rtSqlcaTokens(&sqlca), std::vector<std::string>{"no local server registered"});
        EXPECT_EQ(std::string(sqlca.sqlcaid, 8), "SQLCA   ");
    }
    EXPECT_EQ(rtInUnitOfWork(), 0);
    // Starting at -1 shows that the call stores a count of 0 even when it has no result sets to
    // report.
    int32_t sets = -1;
    EXPECT_EQ(rtGetResultSetInfo(nullptr, nullptr, 0, &sets), 0);
    EXPECT_EQ(sets, 0);
}

// Three calls are made with no backend, a PREPARE with text, a static statement and a compound
// request, and the log is then read back. In the first two, different SQL types let the checks
// tell one list from another.
TEST_F(RuntimeTest, CallLogRecordsPackageSectionListsAndText) {
    rtTestClearCallLog();
    SQLCA sqlca;
    OneVarSqlda out_da;
    OneVarSqlda in_da;
    cli_program_id rr = programId("SQLL26N3");
    cli_runtime_info info = runtimeInfo(1);

    // PREPARE with output list 1 and input list 2.
    rtStartCall(&rr, &info, &sqlca);
    ASSERT_EQ(rtUseSqlda(CLI_LIST_SQLDA, out_da.get(449), 0), 0);
    ASSERT_EQ(rtUseSqlda(CLI_LIST_INPUT, in_da.get(497), 0), 0);
    ASSERT_EQ(rtSetStatementText(0, "SELECT C1 FROM T WHERE C2 = ?", 0), 0);
    // rtCall takes the input list before the output list. With the ids given above, the log must
    // show input 2 and output 1.
    rtCall(27, 12, CLI_LIST_INPUT, CLI_LIST_SQLDA, 0);
    ASSERT_EQ(rtStopCall(0), 0);

    // A static statement with input and output host variables.
    cli_program_id st = programId("SQLL96N3");
    int32_t locator = 9;
    int32_t length = 0;
    int16_t indicator = 0;
    rt_host_var in_var{964, 4, &locator, nullptr};
    rt_host_var out_var{497, 4, &length, &indicator};
    rtStartCall(&st, &info, &sqlca);
    // The third argument is the statement number that the log reports for the list: 3 here and 4
    // for the output list.
    ASSERT_EQ(rtAllocHostVars(CLI_LIST_INPUT, 1, 3, 0), 0);
    ASSERT_EQ(rtSetHostVars(CLI_LIST_INPUT, 0, 1, &in_var, 0), 0);
    ASSERT_EQ(rtAllocHostVars(CLI_LIST_OUTPUT, 1, 4, 0), 0);
    ASSERT_EQ(rtSetHostVars(CLI_LIST_OUTPUT, 0, 1, &out_var, 0), 0);
    rtCall(24, 2, CLI_LIST_INPUT, CLI_LIST_OUTPUT, 0);
    rtStopCall(0);

    // A compound request without a runtime-info block: list ids restart at 2
    // for the second sub-statement; a null SQDLA list gives list 0.
    OneVarSqlda a, b, c;
    cli_program_id cs = programId("SQLL16N3");
    rtStartCall(&cs, nullptr, &sqlca);
    // The first three sub-statements each name the list registered just before them. List 2 is
    // given again for the third one, with a different SQLDA.
    rtUseSqlda(2, a.get(496), 0);
    rtAddCompoundStatement(24, 5, 2, 0, 0);
    rtUseSqlda(3, b.get(496), 0);
    rtAddCompoundStatement(24, 5, 3, 0, 0);
    rtUseSqlda(2, c.get(496), 0);
    rtAddCompoundStatement(24, 6, 2, 0, 0);
    rtAddCompoundStatement(24, 7, 0, 0, 0);
    rtCall(38, 0, 0, 0, 0);
    rtStopCall(0);

    std::vector<rt_test_call> log = rtTestCallLog();
    ASSERT_EQ(log.size(), 3u);
    const rt_test_call& prep = log[0];
    EXPECT_EQ(prep.creator, "NULLID");
    EXPECT_EQ(prep.package, "SQLL26N3");
    EXPECT_EQ(prep.token, "TOKEN001");
    EXPECT_TRUE(prep.has_info);
    EXPECT_EQ(prep.wchar_type, 1);
    EXPECT_EQ(prep.call_type, 27);
    EXPECT_EQ(prep.section, 12);
    EXPECT_EQ(prep.input_list, 2);
    EXPECT_EQ(prep.output_list, 1);
    EXPECT_EQ(prep.text, "SELECT C1 FROM T WHERE C2 = ?");
    ASSERT_EQ(prep.lists.size(), 2u);
    EXPECT_EQ(prep.lists[0].id, 1);
    EXPECT_TRUE(prep.lists[0].sqlda);
    EXPECT_EQ(prep.lists[0].types, std::vector<uint16_t>{449});
    EXPECT_EQ(prep.lists[1].id, 2);
    EXPECT_EQ(prep.lists[1].types, std::vector<uint16_t>{497});
    EXPECT_EQ(prep.sqlcode, RT_SQLCODE_SERVER_UNAVAILABLE);

    const rt_test_call& stat = log[1];
    EXPECT_FALSE(stat.has_text);
    ASSERT_EQ(stat.lists.size(), 2u);
    EXPECT_FALSE(stat.lists[0].sqlda);
    EXPECT_EQ(stat.lists[0].statement, 3);
    EXPECT_EQ(stat.lists[0].types, std::vector<uint16_t>{964});
    EXPECT_EQ(stat.lists[1].id, 3);
    EXPECT_EQ(stat.lists[1].statement, 4);
    EXPECT_EQ(stat.lists[1].types, std::vector<uint16_t>{497});

    const rt_test_call& comp = log[2];
    EXPECT_FALSE(comp.has_info);
    EXPECT_EQ(comp.call_type, 38);
    EXPECT_EQ(comp.compound_sections, (std::vector<uint16_t>{5, 5, 6, 7}));
    EXPECT_EQ(comp.compound_lists, (std::vector<uint16_t>{2, 3, 2, 0}));
    EXPECT_LT(log[0].sequence, log[1].sequence);

    rtTestClearCallLog();
    EXPECT_TRUE(rtTestCallLog().empty());
}

// A backend is registered and connected first, so a failure here comes from the order of steps and
// not from a missing server. Each faulty sequence must report at rtCall, fill the SQLCA, still
// stop normally and leave the backend untouched.
TEST_F(RuntimeTest, SequencesOutOfOrderFailWithoutRunning) {
    FakeBackend backend;
    rtRegisterBackend(&backend);
    SQLCA sqlca;
    ASSERT_EQ(connectTo("SAMPLE", &sqlca), 0);
    cli_program_id id = programId("SQLL16N3");
    cli_runtime_info info = runtimeInfo();
    int32_t value = 0;
    rt_host_var var{496, 4, &value, nullptr};
    OneVarSqlda da;

    // The lambdas capture nothing, so they convert to plain function pointers and get the variable
    // and SQLDA as arguments. They drop the return codes because the error has to be remembered
    // until rtCall.
    struct Case {
        const char* name;
        void (*steps)(rt_host_var*, cli_sqlda*);
    } cases[] = {
        {"set without alloc", [](rt_host_var* v, cli_sqlda*) { rtSetHostVars(2, 0, 1, v, 0); }},
        {"set beyond alloc",
         [](rt_host_var* v, cli_sqlda*) {
             rtAllocHostVars(2, 1, 1, 0);
             rtSetHostVars(2, 0, 2, v, 0);
         }},
        {"alloc not set", [](rt_host_var*, cli_sqlda*) { rtAllocHostVars(2, 1, 1, 0); }},
        {"set after another step",
         [](rt_host_var* v, cli_sqlda* d) {
             // rtSetHostVars has to follow its rtAllocHostVars directly; an rtUseSqlda in between,
             // even for another list, spoils the sequence.
             rtAllocHostVars(2, 1, 1, 0);
             rtUseSqlda(1, d, 0);
             rtSetHostVars(2, 0, 1, v, 0);
         }},
        {"null text", [](rt_host_var*, cli_sqlda*) { rtSetStatementText(0, nullptr, 0); }},
        {"compound list unknown",
         [](rt_host_var*, cli_sqlda*) { rtAddCompoundStatement(24, 1, 4, 0, 0); }},
    };
    for (const Case& c : cases) {
        size_t before = backend.seen.size();
        rtStartCall(&id, &info, &sqlca);
        c.steps(&var, da.get(496));
        EXPECT_EQ(rtCall(24, 1, 0, 0, 0), RT_SQLCODE_SEQUENCE_ERROR) << c.name;
        EXPECT_EQ(sqlca.sqlcode, RT_SQLCODE_SEQUENCE_ERROR) << c.name;
        EXPECT_EQ(std::string(sqlca.sqlstate, 5), "58004");
        // The stop succeeds although the call was refused: an rtCall took place, and that is what
        // the stop needs. The stop without a call at the end of this test gives -1 instead.
        EXPECT_EQ(rtStopCall(0), 0);
        EXPECT_EQ(backend.seen.size(), before) << c.name;
    }

    // rtCall naming a list that was never given.
    rtStartCall(&id, &info, &sqlca);
    EXPECT_EQ(rtCall(25, 1, 0, CLI_LIST_SQLDA, 0), RT_SQLCODE_SEQUENCE_ERROR);
    rtStopCall(0);

    // A second rtStartCall before the stop: the new call fails at rtCall.
    rtStartCall(&id, &info, &sqlca);
    // The second start reports the error at once and also takes over as the started call, so the
    // following rtCall fails too and one stop ends it.
    EXPECT_EQ(rtStartCall(&id, &info, &sqlca), RT_SQLCODE_SEQUENCE_ERROR);
    EXPECT_EQ(rtCall(21, 0, 0, 0, 0), RT_SQLCODE_SEQUENCE_ERROR);
    rtStopCall(0);
    // rtCall twice.
    rtStartCall(&id, &info, &sqlca);
    EXPECT_EQ(rtCall(21, 0, 0, 0, 0), 0);
    EXPECT_EQ(rtCall(21, 0, 0, 0, 0), RT_SQLCODE_SEQUENCE_ERROR);
    rtStopCall(0);

    // Steps with no started call are refused without an SQLCA to write.
    EXPECT_EQ(rtCall(21, 0, 0, 0, 0), -1);
    EXPECT_EQ(rtUseSqlda(1, da.get(496), 0), -1);
    EXPECT_EQ(rtStopCall(0), -1);
    EXPECT_EQ(rtStartCall(&id, &info, nullptr), -1);
    // A stop without a call ends the sequence.
    rtStartCall(&id, &info, &sqlca);
    EXPECT_EQ(rtStopCall(0), -1);
    // The stop returned -1 but still ended the sequence, so this rtCall finds no started call.
    EXPECT_EQ(rtCall(21, 0, 0, 0, 0), -1);
}

// Each row sends one call type and checks which operation the fake backend recorded last, and
// whether it was marked as a reopen or as asynchronous. Several types share an operation: 26, 47,
// 65 and 66 all arrive as "open", with the four combinations of the two flags.
TEST_F(RuntimeTest, CallTypesReachTheirOperations) {
    FakeBackend backend;
    rtRegisterBackend(&backend);
    SQLCA sqlca;
    ASSERT_EQ(connectTo("SAMPLE", &sqlca), 0);
    struct Case {
        uint16_t call_type;
        const char* op;
        bool reopen;
        bool asynchronous;
    } cases[] = {
        {20, "close", false, false},
        {41, "close", false, false},
        {22, "describe", false, false},
        {50, "describe", false, true},
        {23, "executeImmediate", false, false},
        {44, "executeImmediate", false, true},
        {24, "execute", false, false},
        {45, "execute", false, true},
        {25, "fetch", false, false},
        {46, "fetch", false, true},
        {26, "open", false, false},
        {47, "open", false, true},
        {65, "open", true, false},
        {66, "open", true, true},
        {67, "open", true, true},
        {68, "open", true, false},
        {27, "prepare", false, false},
        {51, "prepare", false, true},
        {21, "commit", false, false},
        {28, "rollback", false, false},
        {30, "compound", false, false},
        {49, "compound", false, true},
        {38, "compound", false, false},
        {58, "compound", false, true},
        {60, "compound", false, false},
        {62, "compound", false, true},
    };
    for (const Case& c : cases) {
        simpleCall(c.call_type, 4, &sqlca);
        ASSERT_FALSE(backend.seen.empty());
        EXPECT_EQ(backend.seen.back().op, c.op) << c.call_type;
        EXPECT_EQ(backend.seen.back().reopen, c.reopen) << c.call_type;
        EXPECT_EQ(backend.seen.back().asynchronous, c.asynchronous) << c.call_type;
    }
    // Unknown call types and the optional operations the backend lacks.
    EXPECT_EQ(simpleCall(99, 0, &sqlca), RT_SQLCODE_SEQUENCE_ERROR);
    EXPECT_EQ(simpleCall(42, 7, &sqlca), -270);
}

// Both sub-statements reuse list id 2 with different SQLDAs, so the pointers seen by the backend
// show that a list is tied to a sub-statement when that one is added. The failure is then followed
// into the diagnostic list and back into an SQLCA.
TEST_F(RuntimeTest, CompoundDiagnosticsReachTheCaller) {
    FakeBackend backend;
    rtRegisterBackend(&backend);
    SQLCA sqlca;
    ASSERT_EQ(connectTo("SAMPLE", &sqlca), 0);
    EXPECT_EQ(rtGetDiagList(), nullptr);

    OneVarSqlda a, b;
    cli_program_id cs = programId("SQLL16N3");
    rtStartCall(&cs, nullptr, &sqlca);
    rtUseSqlda(2, a.get(496), 0);
    rtAddCompoundStatement(24, 5, 2, 0, 0);
    rtUseSqlda(2, b.get(496), 0);
    rtAddCompoundStatement(24, 6, 2, 0, 0);
    EXPECT_EQ(rtCall(30, 0, 0, 0, 0), -803);
    rtStopCall(0);
    // Each sub-statement carries the SQLDA registered before it.
    ASSERT_EQ(backend.seen.back().compound_sqldas.size(), 2u);
    EXPECT_EQ(backend.seen.back().compound_sqldas[0], a.get(496));
    EXPECT_EQ(backend.seen.back().compound_sqldas[1], b.get(496));

    rt_diag_list* list = rtGetDiagList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 1);
    EXPECT_EQ(list->records[0]->statement, 2u);
    SQLCA diag;
    ASSERT_EQ(rtDiagToSqlca(list->records[0], &diag), 0);
    EXPECT_EQ(diag.sqlcode, -803);
    EXPECT_EQ(std::string(diag.sqlstate, 5), "23505");
    EXPECT_EQ(rtSqlcaTokens(&diag), std::vector<std::string>{"X"});
    // The caller owns the list once it has it and frees it with rtFreeDiagList, after the last use
    // of its records.
    rtFreeDiagList(list);
    EXPECT_EQ(rtGetDiagList(), nullptr);  // handed over once
}

TEST_F(RuntimeTest, InjectionFiresOnTheNthCallOfItsType) {
    FakeBackend backend;
    rtRegisterBackend(&backend);
    SQLCA sqlca;
    ASSERT_EQ(connectTo("SAMPLE", &sqlca), 0);
    rtTestClearCallLog();

    // An error on the second FETCH: other types do not count, the backend
    // never sees the injected call, and it fires once.
    rtTestInjectSqlcode(25, 2, -911, "40001", {"2"});
    EXPECT_EQ(simpleCall(25, 3, &sqlca), 0);
    EXPECT_EQ(simpleCall(20, 3, &sqlca), 0);
    // One FETCH and one close have run, and the close doesn't count, so the injection set for the
    // second FETCH is still waiting.
    EXPECT_EQ(rtTestPendingInjections(), 1u);
    size_t seen = backend.seen.size();
    EXPECT_EQ(simpleCall(25, 3, &sqlca), -911);
    EXPECT_EQ(std::string(sqlca.sqlstate, 5), "40001");
    EXPECT_EQ(rtSqlcaTokens(&sqlca), std::vector<std::string>{"2"});
    EXPECT_EQ(backend.seen.size(), seen);
    EXPECT_EQ(simpleCall(25, 3, &sqlca), 0);
    EXPECT_EQ(rtTestPendingInjections(), 0u);

    // A warning is laid over the real outcome, which keeps its counts.
    rtTestInjectSqlcode(25, 1, 965, nullptr, {"16"});
    EXPECT_EQ(simpleCall(25, 3, &sqlca), 965);
    EXPECT_EQ(sqlca.sqlerrd[2], 7);
    EXPECT_EQ(std::string(sqlca.sqlstate, 5), "01000");
    EXPECT_EQ(rtSqlcaTokens(&sqlca), std::vector<std::string>{"16"});

    // A failed allocation on the next call of any type.
    rtTestInjectAllocFailure(RT_TEST_ANY_CALL, 1);
    EXPECT_EQ(simpleCall(21, 0, &sqlca), RT_SQLCODE_NO_MEMORY);
    EXPECT_EQ(std::string(sqlca.sqlstate, 5), "57011");

    std::vector<rt_test_call> log = rtTestCallLog();
    // Counted from the clearing of the log above, the six calls are FETCH, close, the injected
    // FETCH, a plain FETCH, the FETCH with the warning and the failed commit, at indexes 0 to 5.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_FALSE(log[0].injected);
    EXPECT_TRUE(log[2].injected);
    EXPECT_EQ(log[2].sqlcode, -911);
    EXPECT_TRUE(log[4].injected);
    EXPECT_TRUE(log[5].injected);

    // With no backend an injected outcome of any sign is the whole outcome.
    rtRegisterBackend(nullptr);
    // Even 0 counts as an injected outcome: the first call succeeds with no server, and the
    // second, with the injection used up, gets the usual unavailable code.
    rtTestInjectSqlcode(27, 1, 0, nullptr);
    EXPECT_EQ(simpleCall(27, 1, &sqlca), 0);
    EXPECT_EQ(simpleCall(27, 1, &sqlca), RT_SQLCODE_SERVER_UNAVAILABLE);

    rtTestInjectSqlcode(25, 3, -911, nullptr);
    rtTestClearInjections();
    EXPECT_EQ(rtTestPendingInjections(), 0u);
}

// Two sections are prepared with one SQLDA, and the runtime's records of them are then walked and
// redirected to another SQLDA. Reading the list again shows that the changes went into the
// runtime's own records, and closing the link removes them.
TEST_F(RuntimeTest, SectionRecordsFollowPrepares) {
    FakeBackend backend;
    rtRegisterBackend(&backend);
    SQLCA sqlca;
    ASSERT_EQ(connectTo("SAMPLE", &sqlca), 0);
    OneVarSqlda shared;
    OneVarSqlda larger;
    cli_program_id cs = programId("SQLL16N3");
    cli_runtime_info info = runtimeInfo();
    for (uint16_t section : {3, 4}) {
        rtStartCall(&cs, &info, &sqlca);
        rtUseSqlda(CLI_LIST_SQLDA, shared.get(452), 0);
        rtSetStatementText(0, "SELECT 1 FROM T", 0);
        ASSERT_EQ(rtCall(27, section, 0, CLI_LIST_SQLDA, 0), 0);
        rtStopCall(0);
    }
    rt_section_list* list = nullptr;
    ASSERT_EQ(rtGetSectionList(&list), 0);
    ASSERT_NE(list, nullptr);
    // One entry for two prepares: count gives the number of chains, and both records hang on the
    // same chain.
    ASSERT_EQ(list->count, 1u);
    int records = 0;
    // Three levels are walked: blocks linked by next, the chains in use in each block, and the
    // records linked in each chain.
    for (rt_section_list* block = list; block != nullptr; block = block->next) {
        for (uint32_t i = 0; i < block->count; ++i) {
            for (rt_section_record* r = block->chains[i]; r != nullptr; r = r->next) {
                EXPECT_EQ(r->sqlda, shared.get(452));
                r->sqlda = larger.get(452);  // the driver's repair after the SQLDA moved
                ++records;
            }
        }
    }
    EXPECT_EQ(records, 2);
    ASSERT_EQ(rtGetSectionList(&list), 0);
    EXPECT_EQ(list->chains[0]->sqlda, larger.get(452));
    // Closing the link drops its records.
    ASSERT_EQ(simpleCall(29, 3, &sqlca), 0);
    ASSERT_EQ(rtGetSectionList(&list), 0);
    EXPECT_EQ(list->count, 0u);
}

}  // namespace
