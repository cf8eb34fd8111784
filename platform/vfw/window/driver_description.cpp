/*
 * Answers a query for the driver at an index; TRUE means only that the driver exists, even where
 * its name or version was not copied whole.
 */
#include "vfw/drivers/driver_registry.h"
#include "vfw/window/records.h"

BOOL capGetDriverDescriptionA(UINT index, char* name, int cbName, char* version, int cbVersion) {
    using namespace glimra::vfw;
    const auto driver = DriverAt(index);
    if (!driver) return FALSE;
    // The size must be tested before the cast, which would turn a negative int into a huge length.
    if (name && cbName > 0) CopyTextOut(driver->Name(), name, static_cast<std::size_t>(cbName));
    if (version && cbVersion > 0)
        CopyTextOut(driver->Version(), version, static_cast<std::size_t>(cbVersion));
    return TRUE;
}
