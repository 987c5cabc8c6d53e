#pragma once
// The two engines every case table runs: the readable reference and the one the programs use.

#include "rewrite/LinkMask.h"
#include "rewrite/Literal.h"

#include <string>

namespace linkveil::testing {

using Engine = int (*)(std::string&, const PassOptions&);

struct EngineCase
{
    const char* name;
    Engine run;
};

inline const EngineCase kEngines[] = {
    {"literal", &linkveil::literal::LinkMaskPass},
    {"program", &linkveil::LinkMaskPass},
};

} // namespace linkveil::testing
