/*
 * Passes the process arguments to `tavlo::Main` and returns its status.
 */
#include "cli/run.h"

int main(int argc, char** argv) { return tavlo::Main(argc, argv); }
