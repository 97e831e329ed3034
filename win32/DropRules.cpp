#include "win32/DropRules.h"

#include <initializer_list>

DWORD dropEffectFor(bool acceptable, DWORD keyState, DWORD allowedEffects) {
    if (!acceptable) return DROPEFFECT_NONE;
    const bool control = (keyState & MK_CONTROL) != 0;
    const bool shift = (keyState & MK_SHIFT) != 0;
    if (control && shift) return DROPEFFECT_NONE;
    if (control) return (allowedEffects & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    if (shift) return (allowedEffects & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
    for (DWORD effect : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK})
        if (allowedEffects & effect) return effect;
    return DROPEFFECT_NONE;
}
