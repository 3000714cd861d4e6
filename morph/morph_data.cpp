#include "morph/morph_data.h"

namespace show {

MorphDataState MorphData;

}  // namespace show
