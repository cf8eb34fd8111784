/*
 * Describes capture driver 0, the one index answered, with a current scripted driver's name and
 * version replacing the built-in ones.
 */
#include "vfw/drivers/driver_names.h"
#include "vfw/window/records.h"
#include "vfw/drivers/scripted_state.h"

BOOL capGetDriverDescriptionA(UINT index, char* name, int cbName, char* version, int cbVersion) {
    using namespace glimra::vfw;
    if (index != 0) return FALSE;
    std::string driverName = kBridgeDriverName, driverVersion = kBridgeDriverVersion;
    if (auto scripted = CurrentScriptedDriver()) {
        driverName = scripted->name;
        driverVersion = scripted->version;
    }
    // A null or zero-sized buffer just skips its text; the call still returns TRUE.
    if (name && cbName > 0) CopyTextOut(driverName, name, static_cast<std::size_t>(cbName));
    if (version && cbVersion > 0)
        CopyTextOut(driverVersion, version, static_cast<std::size_t>(cbVersion));
    return TRUE;
}
