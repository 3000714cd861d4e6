// The 64-level shade table of TunnelPalette.
#pragma once

namespace show {

void BuildShadeTable();

}  // namespace show
