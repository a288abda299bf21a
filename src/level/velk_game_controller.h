#pragma once
// The gameplay scene's level controller. (Its full data and operations come with the level
// flow; other components already read its throttle.)
#include "platform/core/component.h"

class Velk_GameController : public te::Component {
public:
    // Throttle taken from the throttle slider; the plane's flight controller reads it.
    float forwardInput = 0;
};
