// The hash components. Each class lives in its own header and source file;
// this header gathers them.
#ifndef ZC_COMPONENTS_HASHOBJ_H
#define ZC_COMPONENTS_HASHOBJ_H

#include "components/HashCommon.h"
#include "components/SHA2Hash.h"
#include "components/SHA3Hash.h"

#endif
