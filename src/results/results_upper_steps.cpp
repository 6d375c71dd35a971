// The steps of the result sets that lower layers run (base/upper_steps.h).

#include "base/upper_steps.h"
#include "results/column_binding.h"
#include "results/fetch.h"

namespace {

[[gnu::constructor]] void fillResultSteps() {
    cli_upper_steps& steps = CLI_upperStepsToFill();
    steps.bind_col = CLI_bindColWorker;
    steps.fetch_row = CLI_fetchWorker;
}

}  // namespace
