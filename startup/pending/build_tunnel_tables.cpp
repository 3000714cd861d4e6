// Not built yet: the start-up passes over it. Delete this file when the
// routine exists.
#include "effects/tunnel_tables.h"

namespace show {

void BuildTunnelTables() {}

}  // namespace show
