#include "driver/run.h"

namespace tavlo {

int Main(int, char**) { return 0; }

}  // namespace tavlo
