// The CLI trace records of every API function, built from the argument
// writers of the trace.
#include "frame/cli_trace_api.h"

#include <cstdio>
#include <cstring>

#include "frame/cli_trace.h"
#include "vyrcli.h"

namespace {

// Turns the arguments and results of CLI API calls into trace records. Enter functions go through
// entry_record, Leave functions through exit_record or exit_only; these open a record, run a
// lambda that writes the arguments, and close it. Enter functions read input values but log just
// the address of an output cell, since the driver has not filled it yet; Leave functions read
// those cells through the out_ helpers. Array results follow the exit record as extra entry
// records, one per element. The record being built lives in the trace, one per thread, so a lambda
// must not start another record.
template <typename F>
void entry_record(const char* function_name, F&& arguments) {
    // With the trace off the lambda never runs, so none of the application's pointers is read for
    // a record that nobody wants.
    if (!CLI_traceIsOn()) return;
    CLI_traceApiEntry(function_name);
    // The lambda runs before this function returns, which is why the callers may capture their
    // parameters and locals by reference. The writers it calls append to the record opened above;
    // the text reaches the file at the close.
    arguments();
    // The first 0 marks an entry record. The second fills the return-code parameter, as there is
    // no result yet at this point of the call.
    CLI_traceApiClose(0, 0);
}

// The output arguments are written for results 0 and 1 only.
template <typename F>
void exit_record(const char* function_name, SQLRETURN rc, F&& outputs) {
    // The state is tested anew and not carried over from the entry, so a trace that is switched on
    // or off during the call leaves one of the two records without its partner.
    if (!CLI_traceIsOn()) return;
    CLI_traceApiEntry(function_name);
    // After another result, such as SQL_ERROR (-1) or SQL_NO_DATA_FOUND (100), the output cells
    // may be unset or hold values of an earlier call, so they are not read. The record is still
    // closed and written, with the function name and the return code.
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) outputs();
    CLI_traceApiClose(1, rc);
}

// For functions whose result is the return code alone. The empty lambda keeps them on the path of
// exit_record, so their records get the same return-code name and driver time as the others.
void exit_only(const char* function_name, SQLRETURN rc) {
    exit_record(function_name, rc, [] {});
}

// These short names let the lambdas below read as plain argument lists in the order of the log.
// Each one appends to the open record, so it may be called just between the open and the close,
// that is, inside a lambda given to entry_record or exit_record.
void handle(const char* name, const void* h) { CLI_traceHandleArg(name, h); }
// Narrower integers widen to long with their sign, so a length given as SQL_NTS appears as -3 and
// SQL_NULL_DATA as -1.
void number(const char* name, long value) { CLI_traceLongArg(name, value); }
// For sizes, counts and option values of unsigned types, which would print as negative numbers
// through the signed writer once their top bit is set.
void unsigned_number(const char* name, unsigned long value) { CLI_traceULongArg(name, value); }
// Logs the address and never follows it. The out_ helpers also call it with null, which gives the
// text NULL for a cell the application did not supply.
void pointer(const char* name, const void* p) { CLI_tracePtrArg(name, p); }
// For input strings. The length stays signed on its way to the writer because it can be SQL_NTS as
// well as a byte count. Passwords must not come through here; they take CLI_traceMaskedStringArg.
void text(const char* name, const SQLCHAR* s, SQLLEN length) {
    CLI_traceStringArg(name, reinterpret_cast<const char*>(s), length);
}
// For strings the driver returned. buffer_length is the size of the application's buffer and not
// the length the driver reported: on truncation the length cell may say 20 for a 10-byte buffer,
// and the read still has to stop at 10.
void out_text(const char* name, const void* buffer, SQLLEN buffer_length) {
    CLI_traceOutStringArg(name, static_cast<const char*>(buffer), buffer_length);
}

// An output cell: its value, or NULL when the application gave no cell.
template <typename T>
void out_number(const char* name, const T* cell) {
    // The application may pass null for an output it does not want, so the test has to come before
    // the read. T is deduced from the cell, so exactly the bytes of its own type are read before
    // the value widens to long.
    if (cell == nullptr) pointer(name, nullptr);
    else number(name, static_cast<long>(*cell));
}
template <typename T>
void out_unsigned(const char* name, const T* cell) {
    // Same null rule as out_number, but the value keeps its unsigned range: an SQLUINTEGER of
    // 4294967295 is logged as that number.
    if (cell == nullptr) pointer(name, nullptr);
    else unsigned_number(name, static_cast<unsigned long>(*cell));
}
template <typename T>
void out_handle(const char* name, const T* cell) {
    // *cell is the handle the driver has just stored. It goes through the same writer as the
    // handle arguments of later calls, so the number in this exit record can be matched with the
    // hEnv, hDbc or hStmt of the records that follow.
    if (cell == nullptr) pointer(name, nullptr);
    else handle(name, *cell);
}
template <typename T>
void out_enum(int16_t selector, const char* name, const T* cell) {
    // The selector names the table in which *cell is looked up. It has to fit the kind of cell,
    // because the same number has different names in different tables.
    if (cell == nullptr) pointer(name, nullptr);
    else CLI_traceEnumArg(selector, name, static_cast<long>(*cell));
}

// A value the driver stored in an output buffer of `buffer_length` bytes. A
// buffer of no bytes received nothing, whatever full length the length cell
// reports, so nothing of it is read.
void out_data(const char* name, const void* value, SQLLEN buffer_length, const SQLLEN* length,
              SQLSMALLINT c_type) {
    // Declared at function level because length may be pointed at it below, and the writer reads
    // it through that pointer.
    const SQLLEN nothing = 0;
    // Replaces the reported length by zero when the buffer has no bytes. With a buffer length of 0
    // the cell may still report 500; since a buffer length of 0 means no cap to the writer,
    // passing the 500 on would make it read 500 bytes that were never stored. SQL_NULL_DATA is let
    // through, so that the record still tells a null value from an empty one. A null length
    // pointer stays null.
    if (buffer_length <= 0 && length != nullptr && *length != SQL_NULL_DATA) length = &nothing;
    // sizeof(SQLLEN) is the width of the length cell, not of the value. It must follow the type of
    // length, as the writer gets the cell as an untyped pointer.
    CLI_traceDataArg(name, value, length, sizeof(SQLLEN), buffer_length, c_type);
}

// A value whose kind the worker reports.
void out_value(const char* name, const void* value, SQLLEN buffer_length, uint8_t kind) {
    // Tested before the switch because the string case hands the pointer on without a null test of
    // its own here.
    if (value == nullptr) {
        pointer(name, nullptr);
        return;
    }
    // The kind decides how many bytes are read, so it must agree with what the driver stored.
    // Reading a 16-bit result as 32 bits would take in two bytes that the driver did not write.
    // buffer_length matters to the string kind alone.
    switch (kind) {
        case CLI_TRACE_VALUE_STRING: out_text(name, value, buffer_length); return;
        case CLI_TRACE_VALUE_INT16:
            out_unsigned(name, static_cast<const SQLUSMALLINT*>(value));
            return;
        case CLI_TRACE_VALUE_INT32:
            out_unsigned(name, static_cast<const SQLUINTEGER*>(value));
            return;
        // Whatever is not one of the three kinds above is read as a full SQLULEN. A new kind with
        // a narrower value therefore needs a case of its own.
        default: out_unsigned(name, static_cast<const SQLULEN*>(value)); return;
    }
}

// Writes three name arguments, each as its text followed by its length: the qualifier, owner and
// object name that the catalog functions have in common. The parameters come in groups of four:
// label of the text, text, length, label of the length. Both labels are plain strings, so the
// compiler does not notice when they are swapped.
void catalog_names(const char* n1, const SQLCHAR* s1, SQLSMALLINT c1, const char* l1,
                   const char* n2, const SQLCHAR* s2, SQLSMALLINT c2, const char* l2,
                   const char* n3, const SQLCHAR* s3, SQLSMALLINT c3, const char* l3) {
    // The text and its length are logged separately, so the reader sees what the application
    // passed: a NUL-terminated name given with SQL_NTS shows -3 as its length, not the measured
    // size.
    text(n1, s1, c1);
    number(l1, c1);
    text(n2, s2, c2);
    number(l2, c2);
    text(n3, s3, c3);
    number(l3, c3);
}

}  // namespace

// ---- Environment and connection functions ----------------------------------------

void CLI_traceEnterSQLAllocEnv(const SQLHENV* phenv) {
    // Logs the address of the cell. Its content is undefined until the driver stores the new
    // handle, so it is first read in the exit record.
    entry_record("SQLAllocEnv", [&] { pointer("phEnv", phenv); });
}
void CLI_traceLeaveSQLAllocEnv(SQLRETURN rc, const SQLHENV* phenv) {
    // With a result of 0 or 1 the cell holds the new environment handle, and the record shows its
    // number in place of the address logged on entry.
    exit_record("SQLAllocEnv", rc, [&] { out_handle("phEnv", phenv); });
}
void CLI_traceEnterSQLAllocConnect(SQLHENV henv, const SQLHDBC* phdbc) {
    entry_record("SQLAllocConnect", [&] {
        handle("hEnv", henv);
        pointer("phDbc", phdbc);
    });
}
void CLI_traceLeaveSQLAllocConnect(SQLRETURN rc, const SQLHDBC* phdbc) {
    // This record ties the connection handle to its creation: the entry record has the address of
    // the cell, this one the handle number that later calls pass as hDbc.
    exit_record("SQLAllocConnect", rc, [&] { out_handle("phDbc", phdbc); });
}
void CLI_traceEnterSQLFreeEnv(SQLHENV henv) {
    entry_record("SQLFreeEnv", [&] { handle("hEnv", henv); });
}
void CLI_traceLeaveSQLFreeEnv(SQLRETURN rc) { exit_only("SQLFreeEnv", rc); }
void CLI_traceEnterSQLFreeConnect(SQLHDBC hdbc) {
    entry_record("SQLFreeConnect", [&] { handle("hDbc", hdbc); });
}
void CLI_traceLeaveSQLFreeConnect(SQLRETURN rc) { exit_only("SQLFreeConnect", rc); }

// The strings are read here on entry because they are input. The exit record has nothing to add
// but the return code.
void CLI_traceEnterSQLConnect(SQLHDBC hdbc, const SQLCHAR* szDSN, SQLSMALLINT cbDSN,
                              const SQLCHAR* szUID, SQLSMALLINT cbUID, const SQLCHAR* szAuthStr,
                              SQLSMALLINT cbAuthStr) {
    entry_record("SQLConnect", [&] {
        handle("hDbc", hdbc);
        text("szDSN", szDSN, cbDSN);
        number("cbDSN", cbDSN);
        text("szUID", szUID, cbUID);
        number("cbUID", cbUID);
        // The password must take the masked writer: with cbAuthStr 6 the record shows six
        // asterisks, while text() would put the password itself into the file. Its length is
        // logged as a plain number on the next line.
        CLI_traceMaskedStringArg("szAuthStr", reinterpret_cast<const char*>(szAuthStr), cbAuthStr);
        number("cbAuthStr", cbAuthStr);
    });
}
void CLI_traceLeaveSQLConnect(SQLRETURN rc) { exit_only("SQLConnect", rc); }

// The input connection string is logged by content, the output buffer and its length cell by
// address, as they are filled during the call.
void CLI_traceEnterSQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, const SQLCHAR* szConnStrIn,
                                    SQLSMALLINT cbConnStrIn, const SQLCHAR* szConnStrOut,
                                    SQLSMALLINT cbConnStrOutMax, const SQLSMALLINT* pcbConnStrOut,
                                    SQLUSMALLINT fDriverCompletion) {
    entry_record("SQLDriverConnect", [&] {
        handle("hDbc", hdbc);
        pointer("hwnd", hwnd);
        // The writer wants a pointer to a length cell, so it gets the address of the by-value
        // parameter, with sizeof telling it that the cell is 2 bytes wide. The parameter outlives
        // the lambda. The final 0 sets no cap, because the length of an input string comes from
        // the application. This writer is used, and not text(), because the string may hold a PWD
        // keyword whose value has to be masked.
        CLI_traceConnStrArg("szConnStrIn", reinterpret_cast<const char*>(szConnStrIn), &cbConnStrIn,
                            sizeof cbConnStrIn, 0);
        number("cbConnStrIn", cbConnStrIn);
        pointer("szConnStrOut", szConnStrOut);
        number("cbConnStrOutMax", cbConnStrOutMax);
        pointer("pcbConnStrOut", pcbConnStrOut);
        CLI_traceEnumArg(CLI_TRACE_ENUM_COMPLETION, "fDriverCompletion", fDriverCompletion);
    });
}
// Besides the output string this record can list the single keywords of the connection. keywords
// and values are parallel arrays of count elements, and either may be null, which leaves the list
// out.
void CLI_traceLeaveSQLDriverConnect(SQLRETURN rc, const SQLCHAR* szConnStrOut,
                                    SQLSMALLINT cbConnStrOutMax, const SQLSMALLINT* pcbConnStrOut,
                                    const char* const* keywords, const char* const* values,
                                    int count) {
    exit_record("SQLDriverConnect", rc, [&] {
        // The stored text is NUL-terminated within the buffer; its length cell
        // holds the full length, so the buffer size caps what is read. A
        // buffer of no bytes received nothing and is not read.
        SQLLEN stored = cbConnStrOutMax > 0 ? SQL_NTS : 0;
        // With a 10-byte buffer and a full length of 40, taking the 40 from pcbConnStrOut would
        // read 30 bytes too far. SQL_NTS with a cap of 10 stops at the NUL or at the end of the
        // buffer. The string can contain a password, so it takes the masking writer like the input
        // string.
        CLI_traceConnStrArg("szConnStrOut", reinterpret_cast<const char*>(szConnStrOut), &stored,
                            sizeof stored, cbConnStrOutMax > 0 ? cbConnStrOutMax : 0);
        // This is the full length the driver reported, so it can be larger than cbConnStrOutMax.
        // The reader recognises truncation by comparing it with the size in the entry record.
        out_number("pcbConnStrOut", pcbConnStrOut);
        // The null tests sit in the loop condition, so a missing array ends the loop before its
        // first element is touched. A count of 0 or below writes nothing.
        for (int i = 0; keywords != nullptr && values != nullptr && i < count; ++i) {
            // The comparison is exact and case-sensitive, so the array has to carry the keyword as
            // "PWD" for its value to be masked. Both branches use SQL_NTS, which means that the
            // values must be NUL-terminated.
            if (std::strcmp(keywords[i], "PWD") == 0)
                CLI_traceMaskedStringArg(keywords[i], values[i], SQL_NTS);
            else CLI_traceStringArg(keywords[i], values[i], SQL_NTS);
        }
    });
}
void CLI_traceEnterSQLDisconnect(SQLHDBC hdbc) {
    entry_record("SQLDisconnect", [&] { handle("hDbc", hdbc); });
}
void CLI_traceLeaveSQLDisconnect(SQLRETURN rc) { exit_only("SQLDisconnect", rc); }
void CLI_traceEnterSQLSetConnection(SQLHDBC hdbc) {
    entry_record("SQLSetConnection", [&] { handle("hDbc", hdbc); });
}
void CLI_traceLeaveSQLSetConnection(SQLRETURN rc) { exit_only("SQLSetConnection", rc); }

// The two buffers are logged by address with their sizes; the name and description they receive
// appear in the exit record.
void CLI_traceEnterSQLDataSources(SQLHENV henv, SQLUSMALLINT fDirection, const SQLCHAR* szDSN,
                                  SQLSMALLINT cbDSNMax, const SQLSMALLINT* pcbDSN,
                                  const SQLCHAR* szDescription, SQLSMALLINT cbDescriptionMax,
                                  const SQLSMALLINT* pcbDescription) {
    entry_record("SQLDataSources", [&] {
        handle("hEnv", henv);
        CLI_traceEnumArg(CLI_TRACE_ENUM_DIRECTION, "fDirection", fDirection);
        pointer("szDSN", szDSN);
        number("cbDSNMax", cbDSNMax);
        pointer("pcbDSN", pcbDSN);
        pointer("szDescription", szDescription);
        number("cbDescriptionMax", cbDescriptionMax);
        pointer("pcbDescription", pcbDescription);
    });
}
// At the end of the list the call returns SQL_NO_DATA_FOUND (100), so exit_record skips the lambda
// and the texts of the previous source, which may still be in the buffers, are not logged a second
// time.
void CLI_traceLeaveSQLDataSources(SQLRETURN rc, const SQLCHAR* szDSN, SQLSMALLINT cbDSNMax,
                                  const SQLSMALLINT* pcbDSN, const SQLCHAR* szDescription,
                                  SQLSMALLINT cbDescriptionMax, const SQLSMALLINT* pcbDescription) {
    exit_record("SQLDataSources", rc, [&] {
        // Each text is capped by the size of its own buffer, while the length cell after it shows
        // the length the driver reported, which may be larger when the text was cut.
        out_text("szDSN", szDSN, cbDSNMax);
        out_number("pcbDSN", pcbDSN);
        out_text("szDescription", szDescription, cbDescriptionMax);
        out_number("pcbDescription", pcbDescription);
    });
}

// rgbInfoValue is untyped: what it points to depends on fInfoType, so its content can be logged
// just in the exit record, where the kind of the value is known.
void CLI_traceEnterSQLGetInfo(SQLHDBC hdbc, SQLUSMALLINT fInfoType, const void* rgbInfoValue,
                              SQLSMALLINT cbInfoValueMax, const SQLSMALLINT* pcbInfoValue) {
    entry_record("SQLGetInfo", [&] {
        handle("hDbc", hdbc);
        CLI_traceEnumArg(CLI_TRACE_ENUM_INFO_TYPE, "fInfoType", fInfoType);
        pointer("rgbInfoValue", rgbInfoValue);
        number("cbInfoValueMax", cbInfoValueMax);
        pointer("pcbInfoValue", pcbInfoValue);
    });
}
void CLI_traceLeaveSQLGetInfo(SQLRETURN rc, const void* rgbInfoValue, SQLSMALLINT cbInfoValueMax,
                              const SQLSMALLINT* pcbInfoValue, uint8_t value_kind) {
    exit_record("SQLGetInfo", rc, [&] {
        // value_kind comes from the caller, since neither the buffer nor its size tells whether a
        // string or a number was stored. For numbers cbInfoValueMax has no effect on what is read.
        out_value("rgbInfoValue", rgbInfoValue, cbInfoValueMax, value_kind);
        out_number("pcbInfoValue", pcbInfoValue);
    });
}

void CLI_traceEnterSQLGetFunctions(SQLHDBC hdbc, SQLUSMALLINT fFunction,
                                   const SQLUSMALLINT* pfExists) {
    entry_record("SQLGetFunctions", [&] {
        handle("hDbc", hdbc);
        CLI_traceEnumArg(CLI_TRACE_ENUM_FUNCTION, "fFunction", fFunction);
        pointer("pfExists", pfExists);
    });
}
// Writes the usual exit record and, when all functions were asked for, one more record for each
// function id. In that case the pfExists of the exit record is just element 0 of the array.
void CLI_traceLeaveSQLGetFunctions(SQLRETURN rc, SQLUSMALLINT fFunction,
                                   const SQLUSMALLINT* pfExists) {
    exit_record("SQLGetFunctions", rc, [&] { out_unsigned("pfExists", pfExists); });
    // pfExists is an array for SQL_API_ALL_FUNCTIONS and a single cell for another function id, so
    // the loop below would read past the cell without this test. The trace state is checked here
    // to skip the loop as a whole; entry_record checks it again for each record.
    if (!CLI_traceIsOn() || pfExists == nullptr || fFunction != SQL_API_ALL_FUNCTIONS) return;
    // The same rule as in exit_record, repeated because the loop reads the array outside its
    // lambda: without one of these results the array may not have been filled.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return;
    // Ids start at 1 and double as array indexes, so element 0 is passed over. The highest index
    // read is 71, and the array the application supplies for this request has 100 elements.
    for (long id = 1; id <= 71; ++id) {
        // The records come after the exit record is closed, because a thread builds one record at
        // a time. With an empty function name each of them starts with just the opening bracket
        // and then the function and its flag.
        entry_record("", [&] {
            CLI_traceEnumArg(CLI_TRACE_ENUM_FUNCTION, "fFunction", id);
            unsigned_number("Supported", pfExists[id]);
        });
    }
}

// Both handles are logged because the scope of the transaction depends on the two together: a null
// hDbc with a valid hEnv addresses the connections of the whole environment.
void CLI_traceEnterSQLTransact(SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT fType) {
    entry_record("SQLTransact", [&] {
        handle("hEnv", henv);
        handle("hDbc", hdbc);
        CLI_traceEnumArg(CLI_TRACE_ENUM_TXN_TYPE, "fType", fType);
    });
}
void CLI_traceLeaveSQLTransact(SQLRETURN rc) { exit_only("SQLTransact", rc); }

// ---- Options and attributes --------------------------------------------------------

void CLI_traceEnterSQLSetConnectOption(SQLHDBC hdbc, SQLUSMALLINT fOption, SQLULEN vParam) {
    entry_record("SQLSetConnectOption", [&] {
        handle("hDbc", hdbc);
        CLI_traceEnumArg(CLI_TRACE_ENUM_OPTION, "fOption", fOption);
        // The value is logged as a number whatever the option is. For an option that takes a
        // string, vParam carries an address, which is printed and not followed.
        unsigned_number("vParam", vParam);
    });
}
void CLI_traceLeaveSQLSetConnectOption(SQLRETURN rc) { exit_only("SQLSetConnectOption", rc); }
// Nothing but the address of pvParam is known here. Its type depends on the option and is handed
// to the Leave function as value_kind.
void CLI_traceEnterSQLGetConnectOption(SQLHDBC hdbc, SQLUSMALLINT fOption, const void* pvParam) {
    entry_record("SQLGetConnectOption", [&] {
        handle("hDbc", hdbc);
        CLI_traceEnumArg(CLI_TRACE_ENUM_OPTION, "fOption", fOption);
        pointer("pvParam", pvParam);
    });
}
void CLI_traceLeaveSQLGetConnectOption(SQLRETURN rc, const void* pvParam, uint8_t value_kind) {
    // String options (SQL_CURRENT_QUALIFIER) fill a buffer of at least
    // SQL_MAX_OPTION_STRING_LENGTH + 1 bytes.
    exit_record("SQLGetConnectOption", rc, [&] {
        // This API has no argument for the buffer size, so the fixed minimum serves as the cap:
        // SQL_MAX_OPTION_STRING_LENGTH is 256, which with the NUL makes 257 bytes. It counts for
        // string options; a numeric option is read by the width of its kind.
        out_value("pvParam", pvParam, SQL_MAX_OPTION_STRING_LENGTH + 1, value_kind);
    });
}
void CLI_traceEnterSQLSetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT fOption, SQLULEN vParam) {
    entry_record("SQLSetStmtOption", [&] {
        handle("hStmt", hstmt);
        CLI_traceEnumArg(CLI_TRACE_ENUM_OPTION, "fOption", fOption);
        unsigned_number("vParam", vParam);
    });
}
void CLI_traceLeaveSQLSetStmtOption(SQLRETURN rc) { exit_only("SQLSetStmtOption", rc); }
void CLI_traceEnterSQLGetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT fOption, const void* pvParam) {
    entry_record("SQLGetStmtOption", [&] {
        handle("hStmt", hstmt);
        CLI_traceEnumArg(CLI_TRACE_ENUM_OPTION, "fOption", fOption);
        pointer("pvParam", pvParam);
    });
}
void CLI_traceLeaveSQLGetStmtOption(SQLRETURN rc, const void* pvParam, uint8_t value_kind) {
    exit_record("SQLGetStmtOption", rc, [&] {
        // The call carries no buffer size either, so the cap is the same as for
        // SQLGetConnectOption.
        out_value("pvParam", pvParam, SQL_MAX_OPTION_STRING_LENGTH + 1, value_kind);
    });
}
void CLI_traceEnterSQLSetEnvAttr(SQLHENV henv, SQLINTEGER fAttribute, const void* vParam,
                                 SQLINTEGER cbParam) {
    entry_record("SQLSetEnvAttr", [&] {
        handle("hEnv", henv);
        CLI_traceEnumArg(CLI_TRACE_ENUM_OPTION, "fAttribute", fAttribute);
        // The attribute travels in a pointer argument, so the pointer is turned into an integer
        // and printed as such: an attribute value of 3 passed as a pointer is logged as 3. The
        // step through uintptr_t makes the conversion well defined. Nothing is read from that
        // address.
        unsigned_number("vParam", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(vParam)));
        number("cbParam", cbParam);
    });
}
void CLI_traceLeaveSQLSetEnvAttr(SQLRETURN rc) { exit_only("SQLSetEnvAttr", rc); }
void CLI_traceEnterSQLGetEnvAttr(SQLHENV henv, SQLINTEGER fAttribute, const void* pvParam,
                                 SQLINTEGER cbParamMax, const SQLINTEGER* pcbParam) {
    entry_record("SQLGetEnvAttr", [&] {
        handle("hEnv", henv);
        CLI_traceEnumArg(CLI_TRACE_ENUM_OPTION, "fAttribute", fAttribute);
        pointer("pvParam", pvParam);
        number("cbParamMax", cbParamMax);
        pointer("pcbParam", pcbParam);
    });
}
// Unlike the option getters, this call has a real buffer size, so cbParamMax caps a string
// attribute and pcbParam shows the length the driver reported.
void CLI_traceLeaveSQLGetEnvAttr(SQLRETURN rc, const void* pvParam, SQLINTEGER cbParamMax,
                                 const SQLINTEGER* pcbParam, uint8_t value_kind) {
    exit_record("SQLGetEnvAttr", rc, [&] {
        out_value("pvParam", pvParam, cbParamMax, value_kind);
        out_number("pcbParam", pcbParam);
    });
}
void CLI_traceEnterSQLSetScrollOptions(SQLHSTMT hstmt, SQLUSMALLINT fConcurrency, SQLLEN crowKeyset,
                                       SQLUSMALLINT crowRowset) {
    entry_record("SQLSetScrollOptions", [&] {
        CLI_traceEnumArg(CLI_TRACE_ENUM_CONCURRENCY, "fConcurrency", fConcurrency);
        // Signed, because the keyset size can be one of the negative constants, such as
        // SQL_SCROLL_KEYSET_DRIVEN (-1) or SQL_SCROLL_DYNAMIC (-2), in place of a row count.
        number("crowKeyset", crowKeyset);
        number("crowRowset", crowRowset);
    });
}
void CLI_traceLeaveSQLSetScrollOptions(SQLRETURN rc) { exit_only("SQLSetScrollOptions", rc); }

// ---- Statement functions -------------------------------------------------------------

void CLI_traceEnterSQLAllocStmt(SQLHDBC hdbc, const SQLHSTMT* phstmt) {
    entry_record("SQLAllocStmt", [&] {
        handle("hDbc", hdbc);
        pointer("phStmt", phstmt);
    });
}
void CLI_traceLeaveSQLAllocStmt(SQLRETURN rc, const SQLHSTMT* phstmt) {
    // Shows the number of the new statement handle, by which the later records with the same hStmt
    // can be followed back to this call.
    exit_record("SQLAllocStmt", rc, [&] { out_handle("phStmt", phstmt); });
}
void CLI_traceEnterSQLFreeStmt(SQLHSTMT hstmt, SQLUSMALLINT fOption) {
    entry_record("SQLFreeStmt", [&] {
        handle("hStmt", hstmt);
        // The option tells whether the call closes the cursor, drops the statement or resets its
        // bindings, so for the reader of the log it decides whether the handle may appear again.
        CLI_traceEnumArg(CLI_TRACE_ENUM_FREE_OPTION, "fOption", fOption);
    });
}
void CLI_traceLeaveSQLFreeStmt(SQLRETURN rc) { exit_only("SQLFreeStmt", rc); }
void CLI_traceEnterSQLPrepare(SQLHSTMT hstmt, const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    entry_record("SQLPrepare", [&] {
        handle("hStmt", hstmt);
        // The statement text is logged in full as the application passed it, including literals in
        // it. cbSqlStr can be SQL_NTS, in which case the text has to be NUL-terminated.
        text("pszSqlStr", szSqlStr, cbSqlStr);
        number("cbSqlStr", cbSqlStr);
    });
}
void CLI_traceLeaveSQLPrepare(SQLRETURN rc) { exit_only("SQLPrepare", rc); }
void CLI_traceEnterSQLExecute(SQLHSTMT hstmt) {
    entry_record("SQLExecute", [&] { handle("hStmt", hstmt); });
}
void CLI_traceLeaveSQLExecute(SQLRETURN rc) { exit_only("SQLExecute", rc); }
void CLI_traceEnterSQLExecDirect(SQLHSTMT hstmt, const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    entry_record("SQLExecDirect", [&] {
        handle("hStmt", hstmt);
        // Same treatment as in SQLPrepare, so a statement looks alike in the log whichever of the
        // two calls carried it.
        text("pszSqlStr", szSqlStr, cbSqlStr);
        number("cbSqlStr", cbSqlStr);
    });
}
void CLI_traceLeaveSQLExecDirect(SQLRETURN rc) { exit_only("SQLExecDirect", rc); }
// Logs the content of the row-number cell, where the records of SQLParamOptions show its address
// alone. It is a single entry record with no exit partner, and a null pointer gives NULL.
void CLI_traceDeferredParamOptions(const SQLULEN* pirow) {
    entry_record("Deferred SQLParamOptions", [&] { out_unsigned("piRow", pirow); });
}
// Logs the value of a bound parameter. The records of the binding calls hold addresses only,
// because the application may fill its buffers after binding, so the value has to be read when it
// is used. It is a record of its own and must be written while no other record of the thread is
// open.
void CLI_traceInputParam(uint32_t row, uint16_t ipar, int16_t c_type, const void* value,
                         const SQLLEN* length, SQLLEN buffer_length) {
    entry_record("Input parameter", [&] {
        // Row 0 means that there is no row number to show. With parameter arrays the rows count
        // from 1, so row 2 of parameter 3 starts with Row=2, iPar=3.
        if (row > 0) unsigned_number("Row", row);
        unsigned_number("iPar", ipar);
        CLI_traceEnumArg(CLI_TRACE_ENUM_C_TYPE, "fCType", c_type);
        // The C type decides how the bytes are shown and the length cell how many there are.
        // Without a cell the buffer length counts, and a cell of SQL_NULL_DATA gives "Null data"
        // without the value being read.
        CLI_traceDataArg("rgbValue", value, length, sizeof(SQLLEN), buffer_length, c_type);
        out_number("pcbValue", length);
    });
}
// The counterpart of CLI_traceInputParam for a parameter bound to a file: it logs the file name,
// options and indicator, and reads nothing from the file.
void CLI_traceInputFileParam(uint32_t row, uint16_t ipar, const char* file_name,
                             const SQLSMALLINT* name_length, const SQLUINTEGER* options,
                             const SQLLEN* indicator) {
    entry_record("Input parameter", [&] {
        if (row > 0) unsigned_number("Row", row);
        unsigned_number("iPar", ipar);
        // Without a length cell the name is taken as NUL-terminated. The test is needed because
        // the cell is read here, ahead of the null test that out_number makes for its own line.
        CLI_traceStringArg("pszFileName", file_name,
                           name_length != nullptr ? *name_length : SQL_NTS);
        out_number("pcbFileName", name_length);
        out_unsigned("piFileRefOptions", options);
        out_number("piIndicatorValue", indicator);
    });
}
// The input statement is logged by content, the buffer for the translated text by address and
// size. The translated text follows in the exit record.
void CLI_traceEnterSQLNativeSql(SQLHDBC hdbc, const SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn,
                                const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStrMax,
                                const SQLINTEGER* pcbSqlStr) {
    entry_record("SQLNativeSql", [&] {
        handle("hDbc", hdbc);
        text("szSqlStrIn", szSqlStrIn, cbSqlStrIn);
        number("cbSqlStrIn", cbSqlStrIn);
        pointer("szSqlStr", szSqlStr);
        number("cbSqlStrMax", cbSqlStrMax);
        pointer("pcbSqlStr", pcbSqlStr);
    });
}
void CLI_traceLeaveSQLNativeSql(SQLRETURN rc, const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStrMax,
                                const SQLINTEGER* pcbSqlStr) {
    exit_record("SQLNativeSql", rc, [&] {
        // Capped by the buffer size, as the length in pcbSqlStr can be larger than the buffer when
        // the translated statement was cut.
        out_text("szSqlStr", szSqlStr, cbSqlStrMax);
        out_number("pcbSqlStr", pcbSqlStr);
    });
}
// Binding stores addresses for later use, so the value behind rgbValue may not be set yet and is
// not read. Its content shows up through CLI_traceInputParam.
void CLI_traceEnterSQLSetParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fCType,
                               SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale,
                               const void* rgbValue, const SQLLEN* pcbValue) {
    entry_record("SQLSetParam", [&] {
        handle("hStmt", hstmt);
        number("iPar", ipar);
        CLI_traceEnumArg(CLI_TRACE_ENUM_C_TYPE, "fCType", fCType);
        CLI_traceEnumArg(CLI_TRACE_ENUM_SQL_TYPE, "fSQLType", fSqlType);
        unsigned_number("cbColDef", cbColDef);
        number("ibScale", ibScale);
        pointer("rgbValue", rgbValue);
        pointer("pcbValue", pcbValue);
    });
}
void CLI_traceLeaveSQLSetParam(SQLRETURN rc) { exit_only("SQLSetParam", rc); }
// Logs the same as SQLSetParam plus the parameter type and the buffer size. As there, rgbValue and
// pcbValue stay addresses, since the application may fill them up to the time of execution.
void CLI_traceEnterSQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType,
                                    SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef,
                                    SQLSMALLINT ibScale, const void* rgbValue, SQLLEN cbValueMax,
                                    const SQLLEN* pcbValue) {
    entry_record("SQLBindParameter", [&] {
        handle("hStmt", hstmt);
        number("iPar", ipar);
        CLI_traceEnumArg(CLI_TRACE_ENUM_PARAM_TYPE, "fParamType", fParamType);
        CLI_traceEnumArg(CLI_TRACE_ENUM_C_TYPE, "fCType", fCType);
        CLI_traceEnumArg(CLI_TRACE_ENUM_SQL_TYPE, "fSQLType", fSqlType);
        unsigned_number("cbColDef", cbColDef);
        number("ibScale", ibScale);
        pointer("rgbValue", rgbValue);
        number("cbValueMax", cbValueMax);
        pointer("pcbValue", pcbValue);
    });
}
void CLI_traceLeaveSQLBindParameter(SQLRETURN rc) { exit_only("SQLBindParameter", rc); }
// The file name, its length, the options and the indicator are all deferred arguments: they are
// logged as addresses here and by content in CLI_traceInputFileParam.
void CLI_traceEnterSQLBindFileToParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fSqlType,
                                      const void* pszFileRefName, const void* pcbFileRefNameLength,
                                      const void* piFileRefOptions, SQLLEN cbFileNameMax,
                                      const void* piIndicatorValue) {
    entry_record("SQLBindFileToParam", [&] {
        handle("hStmt", hstmt);
        number("iPar", ipar);
        CLI_traceEnumArg(CLI_TRACE_ENUM_SQL_TYPE, "fSQLType", fSqlType);
        pointer("pszFileRefName", pszFileRefName);
        pointer("pcbFileRefNameLength", pcbFileRefNameLength);
        pointer("piFileRefOptions", piFileRefOptions);
        number("cbFileNameMax", cbFileNameMax);
        pointer("piIndicatorValue", piIndicatorValue);
    });
}
void CLI_traceLeaveSQLBindFileToParam(SQLRETURN rc) { exit_only("SQLBindFileToParam", rc); }
void CLI_traceEnterSQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, const SQLSMALLINT* pfSqlType,
                                    const SQLULEN* pcbParamDef, const SQLSMALLINT* pibScale,
                                    const SQLSMALLINT* pfNullable) {
    entry_record("SQLDescribeParam", [&] {
        handle("hStmt", hstmt);
        number("iPar", ipar);
        pointer("pfSQLType", pfSqlType);
        pointer("pcbParamDef", pcbParamDef);
        pointer("pibScale", pibScale);
        pointer("pfNullable", pfNullable);
    });
}
// Each output cell can be null independently of the others. The type and the nullability go
// through out_enum to be looked up by name, while size and scale are plain numbers.
void CLI_traceLeaveSQLDescribeParam(SQLRETURN rc, const SQLSMALLINT* pfSqlType,
                                    const SQLULEN* pcbParamDef, const SQLSMALLINT* pibScale,
                                    const SQLSMALLINT* pfNullable) {
    exit_record("SQLDescribeParam", rc, [&] {
        out_enum(CLI_TRACE_ENUM_SQL_TYPE, "pfSQLType", pfSqlType);
        out_unsigned("pcbParamDef", pcbParamDef);
        out_number("pibScale", pibScale);
        out_enum(CLI_TRACE_ENUM_NULLABLE, "pfNullable", pfNullable);
    });
}
void CLI_traceEnterSQLNumParams(SQLHSTMT hstmt, const SQLSMALLINT* pcpar) {
    entry_record("SQLNumParams", [&] {
        handle("hStmt", hstmt);
        pointer("pcPar", pcpar);
    });
}
void CLI_traceLeaveSQLNumParams(SQLRETURN rc, const SQLSMALLINT* pcpar) {
    exit_record("SQLNumParams", rc, [&] { out_number("pcPar", pcpar); });
}
void CLI_traceEnterSQLParamOptions(SQLHSTMT hstmt, SQLULEN crow, const SQLULEN* pirow) {
    entry_record("SQLParamOptions", [&] {
        handle("hStmt", hstmt);
        unsigned_number("cRow", crow);
        // The cell is logged by address because it is written while the parameter rows are
        // processed, after this call has returned. Its content is shown by
        // CLI_traceDeferredParamOptions.
        pointer("piRowIn", pirow);
    });
}
void CLI_traceLeaveSQLParamOptions(SQLRETURN rc) { exit_only("SQLParamOptions", rc); }
void CLI_traceEnterSQLParamData(SQLHSTMT hstmt, const SQLPOINTER* prgbValue) {
    entry_record("SQLParamData", [&] {
        handle("hStmt", hstmt);
        pointer("prgbValue", prgbValue);
    });
}
void CLI_traceLeaveSQLParamData(SQLRETURN rc, const SQLPOINTER* prgbValue) {
    exit_record("SQLParamData", rc, [&] {
        // The cell holds a pointer itself: the rgbValue the application gave when it bound the
        // parameter. It is logged as an address and not followed, because the application is free
        // to store any token there.
        if (prgbValue == nullptr) pointer("prgbValue", nullptr);
        else pointer("prgbValue", *prgbValue);
    });
}
void CLI_traceEnterSQLPutData(SQLHSTMT hstmt, const void* rgbValue, SQLLEN cbValue,
                              SQLSMALLINT fCType) {
    entry_record("SQLPutData", [&] {
        // cbValue is a by-value parameter, so its address serves as the length cell and stays
        // valid while the lambda runs. SQL_NULL_DATA in it is shown as a null value. The 0 sets no
        // cap: this is input, and there is no separate buffer size to hold against the length.
        CLI_traceDataArg("rgbValue", rgbValue, &cbValue, sizeof cbValue, 0, fCType);
        number("cbValue", cbValue);
    });
}
void CLI_traceLeaveSQLPutData(SQLRETURN rc) { exit_only("SQLPutData", rc); }
void CLI_traceEnterSQLSetCursorName(SQLHSTMT hstmt, const SQLCHAR* szCursor, SQLSMALLINT cbCursor) {
    entry_record("SQLSetCursorName", [&] {
        handle("hStmt", hstmt);
        text("pszCursor", szCursor, cbCursor);
        number("cbCursor", cbCursor);
    });
}
void CLI_traceLeaveSQLSetCursorName(SQLRETURN rc) { exit_only("SQLSetCursorName", rc); }
void CLI_traceEnterSQLGetCursorName(SQLHSTMT hstmt, const SQLCHAR* szCursor,
                                    SQLSMALLINT cbCursorMax, const SQLSMALLINT* pcbCursor) {
    entry_record("SQLGetCursorName", [&] {
        handle("hStmt", hstmt);
        pointer("pszCursor", szCursor);
        number("cbCursorMax", cbCursorMax);
        pointer("pcbCursor", pcbCursor);
    });
}
// The name is read up to the size of the buffer, and pcbCursor shows the length the driver
// reported, so a name that was cut can be recognised.
void CLI_traceLeaveSQLGetCursorName(SQLRETURN rc, const SQLCHAR* szCursor, SQLSMALLINT cbCursorMax,
                                    const SQLSMALLINT* pcbCursor) {
    exit_record("SQLGetCursorName", rc, [&] {
        out_text("pszCursor", szCursor, cbCursorMax);
        out_number("pcbCursor", pcbCursor);
    });
}
void CLI_traceEnterSQLCancel(SQLHSTMT hstmt) {
    entry_record("SQLCancel", [&] { handle("hStmt", hstmt); });
}
void CLI_traceLeaveSQLCancel(SQLRETURN rc) { exit_only("SQLCancel", rc); }
void CLI_traceEnterSQLMoreResults(SQLHSTMT hstmt) {
    entry_record("SQLMoreResults", [&] { handle("hStmt", hstmt); });
}
void CLI_traceLeaveSQLMoreResults(SQLRETURN rc) { exit_only("SQLMoreResults", rc); }

// ---- Result functions ------------------------------------------------------------------

void CLI_traceEnterSQLNumResultCols(SQLHSTMT hstmt, const SQLSMALLINT* pccol) {
    entry_record("SQLNumResultCols", [&] {
        handle("hStmt", hstmt);
        pointer("pcCol", pccol);
    });
}
void CLI_traceLeaveSQLNumResultCols(SQLRETURN rc, const SQLSMALLINT* pccol) {
    exit_record("SQLNumResultCols", rc, [&] { out_number("pcCol", pccol); });
}
// All seven arguments after the column number describe outputs, so they appear as addresses, apart
// from the size of the name buffer.
void CLI_traceEnterSQLDescribeCol(SQLHSTMT hstmt, SQLUSMALLINT icol, const SQLCHAR* szColName,
                                  SQLSMALLINT cbColNameMax, const SQLSMALLINT* pcbColName,
                                  const SQLSMALLINT* pfSqlType, const SQLULEN* pcbColDef,
                                  const SQLSMALLINT* pibScale, const SQLSMALLINT* pfNullable) {
    entry_record("SQLDescribeCol", [&] {
        handle("hStmt", hstmt);
        number("iCol", icol);
        pointer("pszColName", szColName);
        number("cbColNameMax", cbColNameMax);
        pointer("pcbColName", pcbColName);
        pointer("pfSQLType", pfSqlType);
        pointer("pcbColDef", pcbColDef);
        pointer("pibScale", pibScale);
        pointer("pfNullable", pfNullable);
    });
}
// Shows the column as the driver described it. When the name was cut the result is
// SQL_SUCCESS_WITH_INFO (1), which still counts as a result with outputs: a 20-character name in a
// 10-byte buffer is read within those 10 bytes, while pcbColName shows 20.
void CLI_traceLeaveSQLDescribeCol(SQLRETURN rc, const SQLCHAR* szColName, SQLSMALLINT cbColNameMax,
                                  const SQLSMALLINT* pcbColName, const SQLSMALLINT* pfSqlType,
                                  const SQLULEN* pcbColDef, const SQLSMALLINT* pibScale,
                                  const SQLSMALLINT* pfNullable) {
    exit_record("SQLDescribeCol", rc, [&] {
        out_text("pszColName", szColName, cbColNameMax);
        out_number("pcbColName", pcbColName);
        out_enum(CLI_TRACE_ENUM_SQL_TYPE, "pfSQLType", pfSqlType);
        out_unsigned("pcbColDef", pcbColDef);
        out_number("pibScale", pibScale);
        out_enum(CLI_TRACE_ENUM_NULLABLE, "pfNullable", pfNullable);
    });
}
// The driver answers either in rgbDesc or in pfDesc, depending on fDescType, so both addresses are
// logged here and the exit record picks one of them.
void CLI_traceEnterSQLColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                    const void* rgbDesc, SQLSMALLINT cbDescMax,
                                    const SQLSMALLINT* pcbDesc, const SQLLEN* pfDesc) {
    entry_record("SQLColAttributes", [&] {
        handle("hStmt", hstmt);
        number("iCol", icol);
        CLI_traceEnumArg(CLI_TRACE_ENUM_COL_ATTR, "fDescType", fDescType);
        pointer("rgbDesc", rgbDesc);
        number("cbDescMax", cbDescMax);
        pointer("pcbDesc", pcbDesc);
        pointer("pfDesc", pfDesc);
    });
}
void CLI_traceLeaveSQLColAttributes(SQLRETURN rc, const void* rgbDesc, SQLSMALLINT cbDescMax,
                                    const SQLSMALLINT* pcbDesc, const SQLLEN* pfDesc,
                                    uint8_t is_string) {
    exit_record("SQLColAttributes", rc, [&] {
        // Just the output that belongs to the kind of attribute is read. For a string attribute
        // pfDesc is left out, for a numeric one rgbDesc, since the driver may have left the other
        // one untouched. The flag has the meaning of the result of CLI_traceColAttrIsString.
        if (is_string) {
            out_text("rgbDesc", rgbDesc, cbDescMax);
            out_number("pcbDesc", pcbDesc);
        } else {
            out_number("pcbDesc", pcbDesc);
            out_number("pfDesc", pfDesc);
        }
    });
}
// Tells whether a column attribute is returned as text in rgbDesc (1) or as a number in pfDesc
// (0), which is the choice CLI_traceLeaveSQLColAttributes needs.
uint8_t CLI_traceColAttrIsString(SQLUSMALLINT fDescType) {
    constexpr SQLUSMALLINT column_distinct_type = 1250;  // the driver's own attribute
    // The name attribute stands apart from the other text attributes, which form one run from
    // SQL_COLUMN_TYPE_NAME (14) to SQL_COLUMN_LABEL (18). So 1, 14 to 18 and 1250 give 1, while
    // SQL_COLUMN_LENGTH (3) gives 0. A new text attribute outside the run needs a term of its own.
    return fDescType == SQL_COLUMN_NAME ||
           (fDescType >= SQL_COLUMN_TYPE_NAME && fDescType <= SQL_COLUMN_LABEL) ||
           fDescType == column_distinct_type;
}
// All arguments are input here, including the column name, so everything is logged by content and
// the exit record has the return code alone.
void CLI_traceEnterSQLSetColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, const SQLCHAR* szColName,
                                       SQLSMALLINT cbColName, SQLSMALLINT fSqlType,
                                       SQLULEN cbColDef, SQLSMALLINT ibScale,
                                       SQLSMALLINT fNullable) {
    entry_record("SQLSetColAttributes", [&] {
        handle("hStmt", hstmt);
        number("iCol", icol);
        text("pszColName", szColName, cbColName);
        number("cbColName", cbColName);
        CLI_traceEnumArg(CLI_TRACE_ENUM_SQL_TYPE, "fSQLType", fSqlType);
        unsigned_number("cbColDef", cbColDef);
        number("ibScale", ibScale);
        CLI_traceEnumArg(CLI_TRACE_ENUM_NULLABLE, "fNullable", fNullable);
    });
}
void CLI_traceLeaveSQLSetColAttributes(SQLRETURN rc) { exit_only("SQLSetColAttributes", rc); }
// The buffer receives data at fetch time and not in this call, so its address and size are all
// there is to log. A null rgbValue, which removes the binding, appears as NULL.
void CLI_traceEnterSQLBindCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType,
                              const void* rgbValue, SQLLEN cbValueMax, const SQLLEN* pcbValue) {
    entry_record("SQLBindCol", [&] {
        handle("hStmt", hstmt);
        number("iCol", icol);
        CLI_traceEnumArg(CLI_TRACE_ENUM_C_TYPE, "fCType", fCType);
        pointer("rgbValue", rgbValue);
        number("cbValueMax", cbValueMax);
        pointer("pcbValue", pcbValue);
    });
}
void CLI_traceLeaveSQLBindCol(SQLRETURN rc) { exit_only("SQLBindCol", rc); }
// The name, length and options cells are read and the two length and indicator cells written at
// fetch time, so all of them are logged as addresses.
void CLI_traceEnterSQLBindFileToCol(SQLHSTMT hstmt, SQLUSMALLINT icol, const void* pszFileRefName,
                                    const void* pcbFileRefNameLength, const void* piFileRefOptions,
                                    SQLLEN cbFileNameMax, const void* piStringLength,
                                    const void* piIndicatorValue) {
    entry_record("SQLBindFileToCol", [&] {
        handle("hStmt", hstmt);
        number("iCol", icol);
        pointer("pszFileRefName", pszFileRefName);
        pointer("pcbFileRefNameLength", pcbFileRefNameLength);
        pointer("piFileRefOptions", piFileRefOptions);
        number("cbFileNameMax", cbFileNameMax);
        pointer("piStringLength", piStringLength);
        pointer("piIndicatorValue", piIndicatorValue);
    });
}
void CLI_traceLeaveSQLBindFileToCol(SQLRETURN rc) { exit_only("SQLBindFileToCol", rc); }
void CLI_traceEnterSQLFetch(SQLHSTMT hstmt) {
    entry_record("SQLFetch", [&] { handle("hStmt", hstmt); });
}
// The values fetched into bound columns are not part of this record; a value appears in an exit
// record when it is retrieved with SQLGetData.
void CLI_traceLeaveSQLFetch(SQLRETURN rc) { exit_only("SQLFetch", rc); }
void CLI_traceEnterSQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow,
                                    const SQLULEN* pcrow, const SQLUSMALLINT* rgfRowStatus) {
    entry_record("SQLExtendedFetch", [&] {
        handle("hStmt", hstmt);
        CLI_traceEnumArg(CLI_TRACE_ENUM_FETCH_TYPE, "fFetchType", fFetchType);
        number("iRow", irow);
        pointer("pcRow", pcrow);
        pointer("rgfRowStatus", rgfRowStatus);
    });
}
// Writes the exit record with the number of rows and then one record with the status of each row
// fetched.
void CLI_traceLeaveSQLExtendedFetch(SQLRETURN rc, const SQLULEN* pcrow,
                                    const SQLUSMALLINT* rgfRowStatus) {
    exit_record("SQLExtendedFetch", rc, [&] {
        // Differs from the other output cells: a null pcrow leaves the argument out, while
        // out_unsigned on its own would write NULL.
        if (pcrow != nullptr) out_unsigned("pcRow", pcrow);
    });
    // These tests stand outside the lambda because the loop below reads both pointers itself.
    // Without a row count there is no bound for the loop, so a null pcrow ends it here as well.
    if (!CLI_traceIsOn() || pcrow == nullptr || rgfRowStatus == nullptr) return;
    // After SQL_NO_DATA_FOUND or an error the count and the status array may still describe the
    // previous rowset, so they are not walked.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return;
    // *pcrow is the number of rows fetched, so the status array must have at least that many
    // elements. With 3 rows the records are labelled 1 to 3 and read the elements 0 to 2; with 0
    // rows nothing is written.
    for (SQLULEN row = 0; row < *pcrow; ++row) {
        char name[40];
        // Rows are numbered from 1 in the log. The 40 bytes hold the longest label: 13 characters
        // up to the bracket, at most 20 for a 64-bit number, the closing bracket and the NUL make
        // 35.
        std::snprintf(name, sizeof name, "rgfRowStatus[%ld]", static_cast<long>(row + 1));
        // One record per row, opened after the exit record has been closed. The lambda refers to
        // name and row of this loop pass, which is enough because it runs before entry_record
        // returns.
        entry_record("",
                     [&] { CLI_traceEnumArg(CLI_TRACE_ENUM_ROW_STATUS, name, rgfRowStatus[row]); });
    }
}
void CLI_traceEnterSQLGetData(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType,
                              const void* rgbValue, SQLLEN cbValueMax, const SQLLEN* pcbValue) {
    entry_record("SQLGetData", [&] {
        handle("hStmt", hstmt);
        number("iCol", icol);
        CLI_traceEnumArg(CLI_TRACE_ENUM_C_TYPE, "fCType", fCType);
        pointer("rgbValue", rgbValue);
        number("cbValueMax", cbValueMax);
        pointer("pcbValue", pcbValue);
    });
}
void CLI_traceLeaveSQLGetData(SQLRETURN rc, SQLSMALLINT fCType, const void* rgbValue,
                              SQLLEN cbValueMax, const SQLLEN* pcbValue) {
    exit_record("SQLGetData", rc, [&] {
        // Goes through out_data because *pcbValue is the length of the data and not of what was
        // stored. With 500 in the cell and a buffer of 100 bytes, cbValueMax keeps the read within
        // the 100. The type has to be passed in again, as the Leave function knows nothing of the
        // entry record.
        out_data("rgbValue", rgbValue, cbValueMax, pcbValue, fCType);
        out_number("pcbValue", pcbValue);
    });
}
void CLI_traceEnterSQLRowCount(SQLHSTMT hstmt, const SQLLEN* pcrow) {
    entry_record("SQLRowCount", [&] {
        handle("hStmt", hstmt);
        pointer("pcRow", pcrow);
    });
}
void CLI_traceLeaveSQLRowCount(SQLRETURN rc, const SQLLEN* pcrow) {
    exit_record("SQLRowCount", rc, [&] { out_number("pcRow", pcrow); });
}
void CLI_traceEnterSQLGetTypeInfo(SQLHSTMT hstmt, SQLSMALLINT fSqlType) {
    entry_record("SQLGetTypeInfo", [&] {
        handle("hStmt", hstmt);
        CLI_traceEnumArg(CLI_TRACE_ENUM_SQL_TYPE, "fSQLType", fSqlType);
    });
}
void CLI_traceLeaveSQLGetTypeInfo(SQLRETURN rc) { exit_only("SQLGetTypeInfo", rc); }
// iLocator is a number that stands for a large object held by the server, so the record identifies
// the object without showing its content.
void CLI_traceEnterSQLGetLength(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator,
                                const SQLLEN* pcbValue, const SQLLEN* piIndicatorValue) {
    entry_record("SQLGetLength", [&] {
        handle("hStmt", hstmt);
        CLI_traceEnumArg(CLI_TRACE_ENUM_C_TYPE, "fCType", fCType);
        number("iLocator", iLocator);
        // The label in the log differs from the parameter name: pcbLocator is the cell pcbValue,
        // on entry and on exit alike. Whoever searches the log has to look for the label.
        pointer("pcbLocator", pcbValue);
        pointer("piIndicatorValue", piIndicatorValue);
    });
}
void CLI_traceLeaveSQLGetLength(SQLRETURN rc, const SQLLEN* pcbValue,
                                const SQLLEN* piIndicatorValue) {
    exit_record("SQLGetLength", rc, [&] {
        out_number("pcbLocator", pcbValue);
        out_number("piIndicatorValue", piIndicatorValue);
    });
}
// Two C types are logged: fCType is the type of the locator, fCTypeTarget the type in which the
// piece is delivered to rgbValue.
void CLI_traceEnterSQLGetSubString(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator,
                                   SQLULEN iFrom, SQLULEN iLength, SQLSMALLINT fCTypeTarget,
                                   const void* rgbValue, SQLLEN cbValueMax, const SQLLEN* pcbValue,
                                   const SQLLEN* piIndicatorValue) {
    entry_record("SQLGetSubString", [&] {
        handle("hStmt", hstmt);
        CLI_traceEnumArg(CLI_TRACE_ENUM_C_TYPE, "fCType", fCType);
        number("iLocator", iLocator);
        unsigned_number("iFrom", iFrom);
        unsigned_number("iLength", iLength);
        CLI_traceEnumArg(CLI_TRACE_ENUM_C_TYPE, "fCTypeTarget", fCTypeTarget);
        pointer("rgbValue", rgbValue);
        number("cbValueMax", cbValueMax);
        pointer("pcbValue", pcbValue);
        pointer("piIndicatorValue", piIndicatorValue);
    });
}
void CLI_traceLeaveSQLGetSubString(SQLRETURN rc, SQLSMALLINT fCTypeTarget, const void* rgbValue,
                                   SQLLEN cbValueMax, const SQLLEN* pcbValue,
                                   const SQLLEN* piIndicatorValue) {
    exit_record("SQLGetSubString", rc, [&] {
        // Uses the target type and not the locator type, because it describes the bytes that are
        // now in the buffer. As in SQLGetData, the cap comes from cbValueMax and the length from
        // pcbValue.
        out_data("rgbValue", rgbValue, cbValueMax, pcbValue, fCTypeTarget);
        out_number("pcbValue", pcbValue);
        out_number("piIndicatorValue", piIndicatorValue);
    });
}
void CLI_traceEnterSQLGetPosition(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator,
                                  SQLINTEGER iPatternLocator, const SQLCHAR* szPatternLiteral,
                                  SQLINTEGER cbPatternLiteral, SQLINTEGER iStartSearchAt,
                                  const SQLINTEGER* piLocatedAt, const SQLLEN* piIndicatorValue) {
    entry_record("SQLGetPosition", [&] {
        handle("hStmt", hstmt);
        CLI_traceEnumArg(CLI_TRACE_ENUM_C_TYPE, "fCType", fCType);
        number("iLocator", iLocator);
        number("iPatternLocator", iPatternLocator);
        // The literal has no type argument of its own, so its type follows from the locator it is
        // searched in: double-byte text for a DBCLOB, characters for a CLOB, and bytes for all
        // other types, a BLOB locator among them.
        int16_t literal_type = fCType == SQL_C_DBCLOB_LOCATOR ? SQL_C_DBCHAR
                               : fCType == SQL_C_CLOB_LOCATOR ? SQL_C_CHAR
                                                              : SQL_C_BINARY;
        // The length cell is the by-value SQLINTEGER parameter, so sizeof gives 4 here and not the
        // 8 of an SQLLEN on 64-bit platforms. Hard-coding the wider size would make the writer
        // read beyond the parameter. The 0 sets no cap, as the literal is input.
        CLI_traceDataArg("pszPatternLiteral", szPatternLiteral, &cbPatternLiteral,
                         sizeof cbPatternLiteral, 0, literal_type);
        number("cbPatternLiteral", cbPatternLiteral);
        number("iStartSearchAt", iStartSearchAt);
        pointer("piLocatedAt", piLocatedAt);
        pointer("piIndicatorValue", piIndicatorValue);
    });
}
void CLI_traceLeaveSQLGetPosition(SQLRETURN rc, const SQLINTEGER* piLocatedAt,
                                  const SQLLEN* piIndicatorValue) {
    exit_record("SQLGetPosition", rc, [&] {
        out_number("piLocatedAt", piLocatedAt);
        out_number("piIndicatorValue", piIndicatorValue);
    });
}

// ---- Catalog functions -------------------------------------------------------------------

void CLI_traceEnterSQLTables(SQLHSTMT hstmt, const SQLCHAR* szTableQualifier,
                             SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                             SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                             SQLSMALLINT cbTableName, const SQLCHAR* szTableType,
                             SQLSMALLINT cbTableType) {
    entry_record("SQLTables", [&] {
        handle("hStmt", hstmt);
        // The first three name pairs are the same for the table functions, so they come from the
        // shared helper. What is special to a function is written around that call, in the order
        // of its arguments.
        catalog_names("szTableQualifier", szTableQualifier, cbTableQualifier, "cbTableQualifier",
                      "szTableOwner", szTableOwner, cbTableOwner, "cbTableOwner", "szTableName",
                      szTableName, cbTableName, "cbTableName");
        text("szTableType", szTableType, cbTableType);
        number("cbTableType", cbTableType);
    });
}
void CLI_traceEnterSQLColumns(SQLHSTMT hstmt, const SQLCHAR* szTableQualifier,
                              SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                              SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                              SQLSMALLINT cbTableName, const SQLCHAR* szColumnName,
                              SQLSMALLINT cbColumnName) {
    entry_record("SQLColumns", [&] {
        handle("hStmt", hstmt);
        catalog_names("szTableQualifier", szTableQualifier, cbTableQualifier, "cbTableQualifier",
                      "szTableOwner", szTableOwner, cbTableOwner, "cbTableOwner", "szTableName",
                      szTableName, cbTableName, "cbTableName");
        text("szColumnName", szColumnName, cbColumnName);
        number("cbColumnName", cbColumnName);
    });
}
void CLI_traceEnterSQLStatistics(SQLHSTMT hstmt, const SQLCHAR* szTableQualifier,
                                 SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                                 SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                                 SQLSMALLINT cbTableName, SQLUSMALLINT fUnique,
                                 SQLUSMALLINT fAccuracy) {
    entry_record("SQLStatistics", [&] {
        handle("hStmt", hstmt);
        catalog_names("szTableQualifier", szTableQualifier, cbTableQualifier, "cbTableQualifier",
                      "szTableOwner", szTableOwner, cbTableOwner, "cbTableOwner", "szTableName",
                      szTableName, cbTableName, "cbTableName");
        // The two selectors belong to this function: they print by name whether just unique
        // indexes are wanted and how exact the statistics have to be.
        CLI_traceEnumArg(CLI_TRACE_ENUM_UNIQUE, "fUnique", fUnique);
        CLI_traceEnumArg(CLI_TRACE_ENUM_ACCURACY, "fAccuracy", fAccuracy);
    });
}
void CLI_traceEnterSQLSpecialColumns(SQLHSTMT hstmt, SQLUSMALLINT fColType,
                                     const SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                     const SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner,
                                     const SQLCHAR* szTableName, SQLSMALLINT cbTableName,
                                     SQLUSMALLINT fScope, SQLUSMALLINT fNullable) {
    entry_record("SQLSpecialColumns", [&] {
        handle("hStmt", hstmt);
        // Written ahead of the names because it is the second argument of the call; the log keeps
        // the order of the API, so the helper comes after it here.
        CLI_traceEnumArg(CLI_TRACE_ENUM_COL_TYPE, "fColType", fColType);
        catalog_names("szTableQualifier", szTableQualifier, cbTableQualifier, "cbTableQualifier",
                      "szTableOwner", szTableOwner, cbTableOwner, "cbTableOwner", "szTableName",
                      szTableName, cbTableName, "cbTableName");
        CLI_traceEnumArg(CLI_TRACE_ENUM_SCOPE, "fScope", fScope);
        CLI_traceEnumArg(CLI_TRACE_ENUM_NULLABLE, "fNullable", fNullable);
    });
}
void CLI_traceEnterSQLPrimaryKeys(SQLHSTMT hstmt, const SQLCHAR* szTableQualifier,
                                  SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                                  SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                                  SQLSMALLINT cbTableName) {
    entry_record("SQLPrimaryKeys", [&] {
        handle("hStmt", hstmt);
        catalog_names("szTableQualifier", szTableQualifier, cbTableQualifier, "cbTableQualifier",
                      "szTableOwner", szTableOwner, cbTableOwner, "cbTableOwner", "szTableName",
                      szTableName, cbTableName, "cbTableName");
    });
}
// Both tables are input and either one can be left out by the application, so the two name triples
// are logged in full to show which direction of the relationship was asked for.
void CLI_traceEnterSQLForeignKeys(SQLHSTMT hstmt, const SQLCHAR* szPkTableQualifier,
                                  SQLSMALLINT cbPkTableQualifier, const SQLCHAR* szPkTableOwner,
                                  SQLSMALLINT cbPkTableOwner, const SQLCHAR* szPkTableName,
                                  SQLSMALLINT cbPkTableName, const SQLCHAR* szFkTableQualifier,
                                  SQLSMALLINT cbFkTableQualifier, const SQLCHAR* szFkTableOwner,
                                  SQLSMALLINT cbFkTableOwner, const SQLCHAR* szFkTableName,
                                  SQLSMALLINT cbFkTableName) {
    entry_record("SQLForeignKeys", [&] {
        handle("hStmt", hstmt);
        // The helper runs twice in one record, first for the primary-key table and then for the
        // foreign-key table. The Pk and Fk in the labels are what tells the two triples apart in
        // the log.
        catalog_names("szPkTableQualifier", szPkTableQualifier, cbPkTableQualifier,
                      "cbPkTableQualifier", "szPkTableOwner", szPkTableOwner, cbPkTableOwner,
                      "cbPkTableOwner", "szPkTableName", szPkTableName, cbPkTableName,
                      "cbPkTableName");
        catalog_names("szFkTableQualifier", szFkTableQualifier, cbFkTableQualifier,
                      "cbFkTableQualifier", "szFkTableOwner", szFkTableOwner, cbFkTableOwner,
                      "cbFkTableOwner", "szFkTableName", szFkTableName, cbFkTableName,
                      "cbFkTableName");
    });
}
void CLI_traceEnterSQLTablePrivileges(SQLHSTMT hstmt, const SQLCHAR* szTableQualifier,
                                      SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                                      SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                                      SQLSMALLINT cbTableName) {
    entry_record("SQLTablePrivileges", [&] {
        handle("hStmt", hstmt);
        catalog_names("szTableQualifier", szTableQualifier, cbTableQualifier, "cbTableQualifier",
                      "szTableOwner", szTableOwner, cbTableOwner, "cbTableOwner", "szTableName",
                      szTableName, cbTableName, "cbTableName");
    });
}
void CLI_traceEnterSQLColumnPrivileges(SQLHSTMT hstmt, const SQLCHAR* szTableQualifier,
                                       SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                                       SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                                       SQLSMALLINT cbTableName, const SQLCHAR* szColumnName,
                                       SQLSMALLINT cbColumnName) {
    entry_record("SQLColumnPrivileges", [&] {
        handle("hStmt", hstmt);
        catalog_names("szTableQualifier", szTableQualifier, cbTableQualifier, "cbTableQualifier",
                      "szTableOwner", szTableOwner, cbTableOwner, "cbTableOwner", "szTableName",
                      szTableName, cbTableName, "cbTableName");
        text("szColumnName", szColumnName, cbColumnName);
        number("cbColumnName", cbColumnName);
    });
}
void CLI_traceEnterSQLProcedures(SQLHSTMT hstmt, const SQLCHAR* szProcQualifier,
                                 SQLSMALLINT cbProcQualifier, const SQLCHAR* szProcOwner,
                                 SQLSMALLINT cbProcOwner, const SQLCHAR* szProcName,
                                 SQLSMALLINT cbProcName) {
    entry_record("SQLProcedures", [&] {
        handle("hStmt", hstmt);
        // The labels say catalog and schema where the parameters say qualifier and owner. The log
        // shows the labels, so a search for the parameter names of this function finds nothing.
        catalog_names("szProcCatalog", szProcQualifier, cbProcQualifier, "cbProcCatalog",
                      "szProcSchema", szProcOwner, cbProcOwner, "cbProcSchema", "szProcName",
                      szProcName, cbProcName, "cbProcName");
    });
}
void CLI_traceEnterSQLProcedureColumns(SQLHSTMT hstmt, const SQLCHAR* szProcQualifier,
                                       SQLSMALLINT cbProcQualifier, const SQLCHAR* szProcOwner,
                                       SQLSMALLINT cbProcOwner, const SQLCHAR* szProcName,
                                       SQLSMALLINT cbProcName, const SQLCHAR* szColumnName,
                                       SQLSMALLINT cbColumnName) {
    entry_record("SQLProcedureColumns", [&] {
        handle("hStmt", hstmt);
        // Uses the same catalog and schema labels as SQLProcedures, so the records of both
        // functions can be searched with the same words.
        catalog_names("szProcCatalog", szProcQualifier, cbProcQualifier, "cbProcCatalog",
                      "szProcSchema", szProcOwner, cbProcOwner, "cbProcSchema", "szProcName",
                      szProcName, cbProcName, "cbProcName");
        text("szColumnName", szColumnName, cbColumnName);
        number("cbColumnName", cbColumnName);
    });
}
// Shared exit record for calls that need no Leave function of their own, such as the catalog
// functions above, whose results come as a result set. The name is taken from the caller and has
// to be spelled as in the entry record, or the two cannot be matched in the log.
void CLI_traceLeaveReturnOnly(const char* function_name, SQLRETURN rc) {
    exit_only(function_name, rc);
}

// ---- Diagnostics ---------------------------------------------------------------------------

void CLI_traceEnterSQLError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, const SQLCHAR* szSqlState,
                            const SQLINTEGER* pfNativeError, const SQLCHAR* szErrorMsg,
                            SQLSMALLINT cbErrorMsgMax, const SQLSMALLINT* pcbErrorMsg) {
    // All three handles are logged because the most specific one that is not null decides whose
    // errors are returned: the statement, then the connection, then the environment.
    entry_record("SQLError", [&] {
        handle("hEnv", henv);
        handle("hDbc", hdbc);
        handle("hStmt", hstmt);
        pointer("szSqlState", szSqlState);
        pointer("pfNativeError", pfNativeError);
        pointer("szErrorMsg", szErrorMsg);
        number("cbErrorMsgMax", cbErrorMsgMax);
        pointer("pcbErrorMsg", pcbErrorMsg);
    });
}
// When no error is left the call returns SQL_NO_DATA_FOUND, so the last record of a loop over the
// errors has no outputs and the texts of the error before it are not repeated.
void CLI_traceLeaveSQLError(SQLRETURN rc, const SQLCHAR* szSqlState,
                            const SQLINTEGER* pfNativeError, const SQLCHAR* szErrorMsg,
                            SQLSMALLINT cbErrorMsgMax, const SQLSMALLINT* pcbErrorMsg) {
    exit_record("SQLError", rc, [&] {
        // There is no size argument for this buffer. An SQLSTATE has five characters, so a cap of
        // 5 shows all of it, for instance 08001, and does not depend on the NUL behind it.
        out_text("szSqlState", szSqlState, 5);
        out_number("pfNativeError", pfNativeError);
        // The message may have been cut to the buffer, so cbErrorMsgMax bounds the read, and
        // pcbErrorMsg on the next line shows the length the driver reported.
        out_text("szErrorMsg", szErrorMsg, cbErrorMsgMax);
        out_number("pcbErrorMsg", pcbErrorMsg);
    });
}
