// sound library: records and operations for the other folders.
#ifndef KORVA_LIB_SOUND_SOUND_H
#define KORVA_LIB_SOUND_SOUND_H

#include "lib/core/core.h"

#endif
