// Fuzzer of the procedure definitions and names of the local server: any
// CREATE PROCEDURE text is either accepted whole, body included, or refused
// with a negative sqlcode and an SQLSTATE; an accepted one is accepted the
// same with a trailing semicolon and names its procedure and parameters.
// Any text given as the name of a CALL is a name or refused.
// fuzz-link: vyrsrv vyrrt -lsqlite3
// fuzz-corpus: tests/fuzz/corpus/procedure_definition
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "server/srv_procedures.h"

using namespace vyrsrv;

namespace {

void check(bool ok, const char* what, const std::string& text) {
    if (!ok) {
        std::fprintf(stderr, "procedure_definition_fuzz: %s\n  text: %s\n", what, text.c_str());
        std::abort();
    }
}

void checkRefusal(int rc, const SQLCA& ca, const std::string& text) {
    check(rc < 0 && rc == ca.sqlcode, "a refusal without a negative sqlcode", text);
    for (char c : std::string(ca.sqlstate, 5))
        check((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'), "a refusal without an SQLSTATE",
              text);
}

void checkDefinition(const std::string& text) {
    ProcDef def;
    SQLCA ca;
    osInitSqlca(&ca);
    int rc = parseCreateProcedure(text, "DFLT", &def, &ca);
    ProcDef again;
    SQLCA ca2;
    osInitSqlca(&ca2);
    int rc2 = parseCreateProcedure(text + ";", "DFLT", &again, &ca2);
    if (rc != 0) {
        checkRefusal(rc, ca, text);
        check(rc2 == rc, "a trailing semicolon changes the outcome", text);
        return;
    }
    check(rc2 == 0 && again.schema == def.schema && again.name == def.name &&
              again.params.size() == def.params.size() && again.result_sets == def.result_sets,
          "a trailing semicolon changes the definition", text);
    check(!def.schema.empty() && !def.name.empty() && def.name.size() <= 128,
          "an accepted definition without a name", text);
    check(def.result_sets >= 0 && def.result_sets <= 32767, "result sets out of range", text);
    std::set<std::string> names;
    for (const ProcParam& p : def.params) {
        check(!p.name.empty() && names.insert(p.name).second, "parameters without unique names",
              text);
        check(p.mode == PARAM_IN || p.mode == PARAM_OUT || p.mode == PARAM_INOUT,
              "a parameter without a mode", text);
        check(p.type.id != TypeId::Unknown, "a parameter without a type", text);
    }
    check(def.body < def.tokens.size() && isWord(def.tokens[def.body], "BEGIN"),
          "the body does not begin at BEGIN", text);
    check(def.params.empty() || !parameterListText(def.params).empty(),
          "parameters without a parameter list", text);
}

void checkNames(const std::string& text) {
    ProcName name;
    if (parseProcName(text, &name))
        check(!name.name.empty() && name.name.size() <= 128 && name.schema.size() <= 128,
              "a CALL name without its parts", text);
    std::string schema, proc;
    SQLCA ca;
    osInitSqlca(&ca);
    int rc = parseDropProcedure(text, "DFLT", &schema, &proc, &ca);
    if (rc != 0) checkRefusal(rc, ca, text);
    else check(!schema.empty() && !proc.empty(), "a DROP without a name", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkDefinition(text);
    checkNames(text);
    return 0;
}
