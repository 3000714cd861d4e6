// The tunnel's angle and depth tables, built at start-up.
#pragma once

namespace show {

void BuildTunnelTables();

}  // namespace show
