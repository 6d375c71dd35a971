// The catalog tests' own family.

#include "test_family.h"

#include <cstring>

#include "base/type_codes.h"
#include "base/upper_steps.h"
#include "catalog/dialects/catalog_text.h"
#include "server/runtime_calls.h"
#include "server/sqlca_mapping.h"

namespace {

// Supplies a small catalog family to the shared module frame: a package block built at compile
// time, a result template and a set of hooks. The plan hook picks a static section or generated
// text from the query id and the pattern kinds, and runText builds and executes that text. For the
// two-stage query, fetchStep opens the second section and closeSections reports both, linked by
// stmt->second_stage. The three public functions only add test_family to the call.
constexpr cli_package_block makePackage() {
    cli_package_block block{};
    // Each literal has exactly eight characters, blank-padded where the value is shorter; the loop
    // copies those eight and leaves out the terminating null.
    for (int i = 0; i < 8; ++i) {
        block.program.header[i] = "oAABAGAD"[i];
        block.program.creator[i] = "NULLID  "[i];
        block.program.package[i] = "TCATFAM1"[i];
        block.program.token[i] = "tF7cAt25"[i];
        block.program.level[i] = "01111   "[i];
        block.info.eye[i] = "SQLARTIN"[i];
    }
    block.info.version = 2;
    for (int i = 0; i < 4; ++i) block.info.blanks[i] = ' ';
    return block;
}

// Keep the order in step with the select list in runText, because plan sets this template for
// query 1 whether a section or text is used.
constexpr cli_template_column kObjects[] = {
    {"OWNER", 449, 8},
    {"NAME", 449, 18},
    {"KIND", 453, 1},
};

// For query 1, an exact schema with a match-all table takes section 1, and match-all for both
// takes section 2. Any other mix, such as schema U% or table T1, is forced to text.
int16_t plan(cli_catalog_open* op, cli_diag_list*) {
    if (op->query_id == TEST_QUERY_TWO_STAGES) {
        op->result_template = &test_objects_template;
        op->section = 2;
        return 0;
    }
    // An unknown query gets no template and is forced to text, where runText refuses it with an
    // error.
    op->result_template = op->query_id == TEST_QUERY_OBJECTS ? &test_objects_template : nullptr;
    const cli_pattern_kind schema = op->kinds[CLI_CATALOG_SCHEMA];
    const cli_pattern_kind table = op->kinds[CLI_CATALOG_TABLE];
    if (op->query_id != TEST_QUERY_OBJECTS || table != CLI_PATTERN_ALL) {
        op->force_text = 1;
    } else if (schema == CLI_PATTERN_EXACT) {
        op->section = 1;
        op->statement = 1;
        op->input_count = 1;
        // Names the argument to use as input by its index; the value itself is not copied here.
        op->inputs[0] = CLI_CATALOG_SCHEMA;
    } else if (schema == CLI_PATTERN_ALL) {
        op->section = 2;
    } else {
        op->force_text = 1;
    }
    return 0;
}

int16_t runText(cli_stmt* stmt, const cli_catalog_open* op, SQLCA* sqlca, cli_diag_list* diag) {
    if (op->text_id != TEST_QUERY_OBJECTS) {
        CLI_recordCatalogError(-10, "The test family has no text for this query.", diag);
        return -1;
    }
    cli_catalog_text text;
    CLI_catalogTextInit(&text, stmt->dbc->env->codepage_map, diag);
    uint8_t where = 0;
    CLI_catalogTextAppend(&text, "SELECT OWNER, NAME, KIND FROM CAT_OBJECTS");
    // Kinds and names go in as they are, since a match-all kind adds nothing. Schema U% with table
    // % in the default class gives WHERE OWNER LIKE 'U%' ESCAPE '\' and no NAME predicate.
    CLI_appendPredicate(&text, &where, op->kinds[CLI_CATALOG_SCHEMA], " OWNER",
                        op->names[CLI_CATALOG_SCHEMA], stmt->dbc->server_class, 0);
    CLI_appendPredicate(&text, &where, op->kinds[CLI_CATALOG_TABLE], " NAME",
                        op->names[CLI_CATALOG_TABLE], stmt->dbc->server_class, 0);
    CLI_catalogTextAppend(&text, " ORDER BY 1, 2");
    // The appends are not checked one by one; a failure among them shows up here and keeps an
    // incomplete text from being executed. The free below is reached either way.
    int16_t rc = CLI_catalogTextResult(&text);
    if (rc == 0)
        rc = CLI_upperSteps().exec_direct(stmt, CLI_catalogTextData(&text), SQL_NTS, sqlca, diag);
    CLI_catalogTextFree(&text);
    return rc;
}

// The second stage of query 3: once the first stage has run out, the
// objects of U1 from section 1.
bool fetchStep(cli_catalog_fetch* fetch, uint8_t where, SQLCA* sqlca, cli_diag_list* diag) {
    cli_stmt* stmt = fetch->stmt;
    // The second_stage test stops the step from opening section 1 again when the second stage
    // itself runs out.
    if (stmt->cli_catalog_query_id != TEST_QUERY_TWO_STAGES || where != CLI_FETCH_AFTER_CHECK ||
        fetch->result != SQL_NO_DATA_FOUND || stmt->second_stage)
        return false;
    char schema[9] = "U1";
    rt_host_var input = CLI_hostVar(CLI_SQLDA_CSTRING, sizeof schema, schema);
    // If the section can't be opened, the miss is counted and false leaves fetch->result at no
    // data, so the fetch ends after the first stage.
    if (!CLI_openCatalogSection(&test_family, stmt, 1, 1, &input, 1, sqlca)) {
        ++test_family_busy_stages;
        return false;
    }
    int16_t rc = CLI_checkModuleResult(stmt, sqlca, diag);
    if (rc != 0 && rc != SQL_SUCCESS_WITH_INFO) {
        fetch->result = rc;
        return true;
    }
    // Set only after the open has been checked, because closeSections takes this flag to mean that
    // section 1 is open as well as section 2.
    stmt->second_stage = 1;
    stmt->catalog_section = 1;
    // Fetching into a zeroed area and copying it over whole keeps values from the open out of the
    // caller's SQLCA.
    SQLCA local{};
    CLI_catalogRuntimeCall(&test_family_package, CLI_RT_FETCH, 1, 0, nullptr, 0, 0, nullptr, 0,
                           stmt->output_sqlda, &local);
    std::memcpy(sqlca, &local, sizeof local);
    fetch->result =
        sqlca->sqlcode == 100 ? SQL_NO_DATA_FOUND : CLI_checkModuleResult(stmt, sqlca, diag);
    return true;
}

// Writes the section numbers and returns how many there are. After the second stage
// catalog_section holds only 1, so section 2 from the first stage has to be listed explicitly.
int closeSections(const cli_stmt* stmt, uint16_t* sections, int capacity) {
    if (stmt->cli_catalog_query_id == TEST_QUERY_TWO_STAGES && stmt->second_stage &&
        capacity >= 2) {
        sections[0] = 1;
        sections[1] = 2;
        return 2;
    }
    sections[0] = stmt->catalog_section;
    return 1;
}

}  // namespace

int test_family_busy_stages = 0;

const cli_package_block test_family_package = makePackage();
const cli_module_result_template test_objects_template = {3, kObjects};

const cli_catalog_family test_family = {
    .name = "test",
    .package = &test_family_package,
    .trace_open = 200,
    .trace_fetch = 201,
    .trace_close = 202,
    .widths = {8, 18, 18, 0, 0},
    .close_tolerates_closed = 1,
    .plan = plan,
    .before_path = nullptr,
    .run_text = runText,
    .fetch_step = fetchStep,
    .close_sections = closeSections,
};

// Has no family parameter, so that it fits the open entry of the module table; the fetch and close
// wrappers do the same.
int16_t testFamilyOpen(cli_stmt* stmt, const char* schema, const char* table, const char* third,
                       SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_catalogModuleOpen(&test_family, stmt, schema, table, third, sqlca, diag);
}
int16_t testFamilyFetch(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_catalogModuleFetch(&test_family, stmt, sqlca, diag);
}
int16_t testFamilyClose(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_catalogModuleClose(&test_family, stmt, sqlca, diag);
}
