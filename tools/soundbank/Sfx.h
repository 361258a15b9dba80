#pragma once

#include "Dsp.h"

namespace rb::soundbank {

// One-shot effects. Variants are numbered from 1, matching the clip names.
Buffer MakeTick();
Buffer MakeSwing(int variant);     // 1..4
Buffer MakeHitFlesh(int variant);  // 1..3
Buffer MakeHitDull(int variant);   // 1..3
Buffer MakeBlock(int variant);     // 1..3: a blow on a raised guard
Buffer MakeParry(int variant);     // 1..2: a guard raised just in time, rings brighter and longer
Buffer MakeFootstep(int variant);  // 1..4
Buffer MakeGrunt(int variant);     // 1..3
Buffer MakeShopBuy();
Buffer MakeShopSelect();
Buffer MakeShopNoMoney();
Buffer MakeShopUnlock();
Buffer MakeAdPrompt();
Buffer MakeClick();

}  // namespace rb::soundbank
