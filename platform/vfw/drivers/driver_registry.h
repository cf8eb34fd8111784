// The capture drivers by index: WM_CAP_DRIVER_CONNECT and capGetDriverDescriptionA pick from
// here. The product registers the bridge driver as driver 0; a program may put others in.
// Internal to platform/vfw.
#pragma once

#include "vfw/drivers/capture_driver.h"

#include <memory>

namespace glimra::vfw {

// The driver at `index`; null when there is none.
std::shared_ptr<DriverEntry> DriverAt(UINT index);
// Puts `driver` at `index` from now on (windows already connected keep theirs); null restores
// what the product has there.
void RegisterDriver(UINT index, std::shared_ptr<DriverEntry> driver);

} // namespace glimra::vfw
