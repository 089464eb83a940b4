// Values that are settings of the program's configuration
// ("admin-config.hdf", node `settings`) rather than texts of the program.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The shared key of the unit's internal RADIUS server
// (`settings.internal_radius_key`, default "kobvar").
const char* admin_internal_radius_key(void);
// The factory default administrator password
// (`settings.factory_admin_password`, default "velkiton").
const char* admin_factory_admin_password(void);

#ifdef __cplusplus
}
#endif
