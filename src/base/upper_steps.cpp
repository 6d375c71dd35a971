#include "base/upper_steps.h"

namespace {
// Constant-initialised: every entry is null before any layer fills it.
constinit cli_upper_steps steps{};
}  // namespace

const cli_upper_steps& CLI_upperSteps() { return steps; }

cli_upper_steps& CLI_upperStepsToFill() { return steps; }
