#include "driver/run.h"

namespace tavlo {

int Run(const std::vector<std::string>&, Platform&) { return 0; }

}  // namespace tavlo
