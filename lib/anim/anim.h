// anim library: records and operations for the other folders.
#ifndef KORVA_LIB_ANIM_ANIM_H
#define KORVA_LIB_ANIM_ANIM_H

#include "lib/core/core.h"

#endif
