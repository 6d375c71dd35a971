// The steps of statement execution that lower layers run (base/upper_steps.h).

#include "base/upper_steps.h"
#include "exec/provisional_workers.h"

namespace {

[[gnu::constructor]] void fillExecSteps() {
    cli_upper_steps& steps = CLI_upperStepsToFill();
    steps.exec_direct = CLI_execDirectWorker;
    steps.setup_input_sqlda = CLI_setupInputSqlda;
    steps.close_proc_result_set = CLI_closeProcResultSet;
}

}  // namespace
