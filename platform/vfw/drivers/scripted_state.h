// The scripted driver a test selected, if any. Internal to platform/vfw.
#pragma once

#include "vfw/drivers/scripted_driver.h"

namespace glimra::vfw {

std::shared_ptr<ScriptedDriver> CurrentScriptedDriver();

} // namespace glimra::vfw
