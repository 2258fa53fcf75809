// A tavlo built for the tests only, whose layout loses the last digit of a
// statement, so that the end-to-end tests can show that the output guard
// keeps such output from ever reaching a module or an editor.
#include "broken_layout.h"
#include "cli/run.h"

int main(int argc, char** argv) { return tavlo::Main(argc, argv, tavlo::LayoutLosingALastDigit); }
