// gfx library: records and operations for the other folders.
#ifndef KORVA_LIB_GFX_GFX_H
#define KORVA_LIB_GFX_GFX_H

#include "lib/core/core.h"

#endif
