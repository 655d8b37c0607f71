#pragma once

#include "core/EnumTable.h"

// The development build's override of every feature rollout decision: follow
// the catalog's rules, or force every feature on or off. Stored under
// "devRolloutSimulation_v1" as its raw value; the release build ignores it.
enum class DevRolloutSimulation { followCloud, forceOn, forceOff };

template <>
struct EnumTable<DevRolloutSimulation>
{
    static constexpr std::array cases{
        std::pair{DevRolloutSimulation::followCloud, "follow_cloud"},
        std::pair{DevRolloutSimulation::forceOn, "force_on"},
        std::pair{DevRolloutSimulation::forceOff, "force_off"},
    };
};
