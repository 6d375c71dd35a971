// Environment attributes.

#include "connect/env_attributes.h"

#include <cstring>
#include <string>

#include <sqlext.h>

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/handle_tables.h"
#include "base/string_rules.h"
#include "frame/cli_trace_api.h"
#include "frame/config_file.h"
#include "vyrcli.h"
#include "vyrsys.h"

namespace {

// Sets and answers environment attributes and writes single entries of the configuration file. A
// set goes through storeEnvAttr, which checks and stores under the environment latch; the
// attribute that writes the file branches off before that, so neither the latch nor the count of
// connections concerns it. A get picks its answer by attribute: numbers meet in one 32-bit copy at
// the end, while texts leave early through copyText. Refused arguments go through failed, which
// records the diagnostic and supplies the SQL_ERROR to return.
constexpr char BUILD_DATE[] = "%E%";
constexpr char JDBC_SECTION[] = "common";
constexpr SQLULEN U32_MAX = 0xFFFFFFFFu;

int16_t failed(int16_t error, cli_diag_list* diag) {
    CLI_recordDriverError(error, diag);
    return SQL_ERROR;
}

// Output NTS off also ends the double-byte terminator switch of every
// connection block of the environment.
void clearDbcharNts(cli_env* env) {
    cli_handle_table* table = nullptr;
    if (CLI_getHandleTable(CLI_HANDLE_DBC, &table) != 0 || table == nullptr) return;
    if (CLI_lockHandleTables() != 0) return;
    // The table holds the connections of every environment, so each block's env is compared. Free
    // slots are null, and a table without a slot array ends the loop at once.
    for (int32_t i = 0; table->slots != nullptr && i < table->capacity; ++i) {
        auto* dbc = static_cast<cli_dbc*>(table->slots[i]);
        if (dbc != nullptr && dbc->env == env) dbc->patch_dbchar_nts = 0;
    }
    CLI_unlockHandleTables();
}

// A text read afresh from section "common" of the configuration file.
std::string commonText(const cli_env* env, const char* key) {
    // Reads twice: the one-byte probe only serves to learn the full length, then the buffer is
    // made one byte larger for the terminator. A 12-character path gives full = 12 and a 13-byte
    // buffer.
    char probe[1];
    const SQLUINTEGER full = CLI_iniReadStr(CLI_INI_FILE_NAME, JDBC_SECTION, key, probe,
                                            sizeof probe, "", env->codepage_map);
    std::string text(static_cast<size_t>(full) + 1, '\0');
    CLI_iniReadStr(CLI_INI_FILE_NAME, JDBC_SECTION, key, text.data(),
                   static_cast<SQLUINTEGER>(text.size()), "", env->codepage_map);
    // Drops the terminator from the string's size, and also any unused tail if the entry became
    // shorter between the two reads.
    text.resize(std::strlen(text.c_str()));
    return text;
}

int16_t copyText(const char* text, void* out, int32_t buffer_length, int32_t* length, uint8_t nts,
                 cli_diag_list* diag) {
    // The copy reports its length as SQLLEN, which can be wider than the caller's int32_t, so a
    // local takes it first. After a cut, *length still receives the full length, which tells the
    // caller what buffer would do; after an error it is left alone.
    SQLLEN full = 0;
    const int rc = CLI_copyStringOut(static_cast<char*>(out), buffer_length, &full, text, SQL_NTS,
                                     nts, CLI_ERR_TRUNCATED, 0, diag);
    if (rc < 0) return SQL_ERROR;
    if (length != nullptr) *length = static_cast<int32_t>(full);
    return rc == 1 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // namespace

// On false *out keeps its old value. CLI_getEnvAttrApiWorker can ignore the result because it
// calls this only for the three numbers answered here; a case added there needs one here too.
bool CLI_envSettingValue(const cli_env* env, int32_t number, uint32_t* out) {
    switch (number) {
        case SQL_CONNECTTYPE:
            *out = static_cast<uint32_t>(static_cast<int32_t>(CLI_envLoad(env->connect_type)));
            return true;
        case SQL_SYNC_POINT:
            *out = static_cast<uint32_t>(static_cast<int32_t>(CLI_envLoad(env->sync_point)));
            return true;
        case SQL_MAXCONN: *out = CLI_envLoad(env->max_conn); return true;
        default: return false;
    }
}

int16_t CLI_writeIniAttribute(const char* text, cli_diag_list* diag) {
    if (text == nullptr) return failed(CLI_ERR_ARG_VALUE, diag);
    const std::string entry(text);
    // The first ':' ends the section and the first '=' after it ends the key, so the value may
    // itself contain both characters. "common:JDBCTrace=1" gives section "common", key "JDBCTrace"
    // and value "1".
    const size_t colon = entry.find(':');
    // Without a colon npos is passed on, so the one test below covers both missing separators.
    // Searching regardless would start at npos + 1, which wraps to 0, and could accept a text that
    // has only an '='.
    const size_t equals = colon == std::string::npos ? colon : entry.find('=', colon + 1);
    if (equals == std::string::npos) return failed(CLI_ERR_ARG_VALUE, diag);
    const std::string section = entry.substr(0, colon);
    const std::string key = entry.substr(colon + 1, equals - colon - 1);
    const std::string value = entry.substr(equals + 1);
    // A null value asks for deletion of the key. The check and the writer both get this same
    // pointer, so what was checked is what is written; it points into `value`, which must outlive
    // both calls.
    const char* written = value.empty() ? nullptr : value.c_str();
    if (!CLI_iniWriteAllowed(section.c_str(), key.c_str(), written))
        return failed(CLI_ERR_ARG_VALUE, diag);
    if (CLI_iniWriteStr(CLI_INI_FILE_NAME, section.c_str(), key.c_str(), written, nullptr) != 0)
        return failed(CLI_ERR_FILE_WRITE, diag);
    return SQL_SUCCESS;
}

namespace {

int16_t storeEnvAttr(cli_env* env, int32_t attribute, SQLULEN number, cli_diag_list* diag) {
    // Held until return, so the test of the connection count and the store that depends on it
    // happen under one latch.
    CliEnvLatchScope latch(env);
    if (attribute != SQL_ATTR_ODBC_VERSION && env->connections > 0)
        return failed(CLI_ERR_NOT_NOW, diag);
    switch (attribute) {
        case SQL_ATTR_ODBC_VERSION:
            // Nothing is stored: the one accepted version is also the constant that the get
            // answers. That is why this attribute can be taken while connections exist.
            return number == SQL_OV_ODBC2 ? SQL_SUCCESS : failed(CLI_ERR_OPTION_TYPE, diag);
        case SQL_CONNECTTYPE:
        case SQL_SYNC_POINT:
            if (number != 1 && number != 2) return failed(CLI_ERR_OPTION_TYPE, diag);
            CLI_envStore(attribute == SQL_CONNECTTYPE ? env->connect_type : env->sync_point,
                         number);
            return SQL_SUCCESS;
        case SQL_MAXCONN:
            // SQLULEN can have 64 bits but the setting is read back as 32, so a larger number is
            // refused instead of cut: 0x100000000 would read back as 0.
            if (number > U32_MAX) return failed(CLI_ERR_OPTION_TYPE, diag);
            CLI_envStore(env->max_conn, number);
            return SQL_SUCCESS;
        // Unlike the output NTS setting below, no value is refused here: 1 switches it on and
        // everything else switches it off.
        case SQL_ATTR_SMALL_ALLOC: env->small_memory = number == 1 ? 1 : 0; return SQL_SUCCESS;
        case SQL_ATTR_OUTPUT_NTS:
            if (number > 1) return failed(CLI_ERR_OPTION_TYPE, diag);
            env->output_nts = static_cast<uint8_t>(number);
            return SQL_SUCCESS;
        default: return failed(CLI_ERR_OPTION_TYPE, diag);
    }
}

}  // namespace

int16_t CLI_setEnvAttrApiWorker(cli_api_call* call, int32_t attribute, SQLPOINTER value) {
    if (attribute == SQL_ATTR_WRITE_INI)
        return CLI_writeIniAttribute(static_cast<const char*>(value), call->diag);
    // For all other attributes the pointer argument is itself the number and must not be
    // dereferenced.
    const auto number = reinterpret_cast<SQLULEN>(value);
    const int16_t rc = storeEnvAttr(call->env, attribute, number, call->diag);
    // The connection blocks are reached under the handle-table latch, never
    // while the environment latch is held.
    if (rc == SQL_SUCCESS && attribute == SQL_ATTR_OUTPUT_NTS && number == 0)
        clearDbcharNts(call->env);
    return rc;
}

int16_t CLI_getEnvAttrApiWorker(cli_api_call* call, int32_t attribute, void* out,
                                int32_t buffer_length, int32_t* length, uint8_t* kind) {
    const cli_env* env = call->env;
    cli_diag_list* diag = call->diag;
    *kind = CLI_TRACE_VALUE_INT32;
    // Tested before the attribute, so a null pointer is reported even when the attribute is
    // unknown too.
    if (out == nullptr) return failed(CLI_ERR_ARG_VALUE, diag);
    uint32_t answer = 0;
    switch (attribute) {
        case SQL_ATTR_ODBC_VERSION: answer = SQL_OV_ODBC2; break;
        case SQL_CONNECTTYPE:
        case SQL_SYNC_POINT:
        case SQL_MAXCONN: CLI_envSettingValue(env, attribute, &answer); break;
        case SQL_ATTR_OUTPUT_NTS: answer = env->output_nts ? 1 : 0; break;
        case SQL_ATTR_BUILD_DATE:
            *kind = CLI_TRACE_VALUE_STRING;
            return copyText(BUILD_DATE, out, buffer_length, length, env->output_nts, diag);
        case SQL_ATTR_JDBC_TRACE_PATHNAME:
            *kind = CLI_TRACE_VALUE_STRING;
            // The temporary string lives until the end of this statement, so its text stays valid
            // during the copy. The 1 asks for a terminator whatever the environment's output NTS
            // says, whereas the build date follows that setting.
            return copyText(commonText(env, "JDBCTracePathName").c_str(), out, buffer_length,
                            length, 1, diag);
        case SQL_ATTR_JDBC_TRACE:
            // Read from the file at each call, so an edited entry shows without a new environment.
            // A missing entry counts as 0 here, but as 1 for the flush setting below.
            answer = static_cast<uint32_t>(CLI_iniReadLong(CLI_INI_FILE_NAME, JDBC_SECTION,
                                                           "JDBCTrace", 0, env->codepage_map));
            break;
        case SQL_ATTR_JDBC_TRACE_FLUSH:
            answer = static_cast<uint32_t>(CLI_iniReadLong(CLI_INI_FILE_NAME, JDBC_SECTION,
                                                           "JDBCTraceFlush", 1, env->codepage_map));
            break;
        case SQL_ATTR_PROCESS_ID: answer = osGetProcessId(); break;
        default: return failed(CLI_ERR_OPTION_TYPE, diag);
    }
    // Copies exactly four bytes and does not need `out` to be aligned. Numbers use neither
    // buffer_length nor *length, so the caller must provide the room.
    std::memcpy(out, &answer, sizeof answer);
    return SQL_SUCCESS;
}
