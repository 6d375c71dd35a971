// The body language of SQL procedures: BEGIN ... END blocks of DECLARE
// (variables and cursors WITH RETURN), SET, SELECT or VALUES ... INTO,
// INSERT, UPDATE, DELETE, OPEN, CLOSE, IF ... THEN ... ELSEIF ... ELSE ...
// END IF, WHILE ... DO ... END WHILE and SIGNAL. The parser checks names
// against the declarations in scope; expressions and SQL stay tokens, which
// the runner evaluates with the variables bound as values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "srv_procedures.h"
#include "srv_scanner.h"
#include "srv_types.h"

namespace vyrsrv {

enum class BodyKind {
    Declare,        // names, type, optional DEFAULT in exprs[0]
    DeclareCursor,  // names[0], the query in sql, hold, with_return, cursor
    Set,            // names[i] = exprs[i]
    SelectInto,     // sql without its INTO clause; names: the targets
    Change,         // INSERT, UPDATE or DELETE in sql
    Open,           // names[0], cursor
    Close,          // names[0], cursor
    If,             // exprs[i] the condition of blocks[i]; a last block
                    // without a condition is the ELSE
    While,          // exprs[0], blocks[0]
    Block,          // blocks[0]
    Signal,         // sqlstate, exprs[0] the message (may be absent)
};

struct BodyStmt {
    BodyKind kind = BodyKind::Block;
    std::vector<Token> sql;
    std::vector<std::vector<Token>> exprs;
    std::vector<std::string> names;
    DeclType type;
    bool hold = false;
    bool with_return = false;
    uint16_t cursor = 0;  // the cursor's number within the procedure, from 1
    std::string sqlstate;
    std::vector<std::vector<BodyStmt>> blocks;
};

// Parses the block that starts at tokens[begin] (BEGIN) and ends at its END,
// which must be the last token but for semicolons. Names of variables,
// parameters and cursors are checked in scope. 0, or the sqlcode with the
// SQLCA set.
int parseProcedureBody(const std::vector<Token>& tokens, size_t begin,
                       const std::vector<ProcParam>& params, std::vector<BodyStmt>* out, SQLCA* ca);

// Tokens joined back into text, one blank between them.
std::string joinTokens(const std::vector<Token>& tokens);

}  // namespace vyrsrv
