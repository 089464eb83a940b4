/*
 * Builds the device model at plug-in start from the rows of class_table(). pavo_plugin_init
 * creates the plug-in, has add_class register one class per row, then runs the three setup
 * functions. A class that fails ends the start before any of them.
 */
#include "platform/baseprov/baseprov.h"

namespace baseprov {

namespace {

int add_class(const ClassRow& row) {
    pavo_class_t* cls = pavo_class_new(row.name);
    if (!cls || pavo_class_set_type(cls, row.type) != 0 ||
        pavo_class_set_persistence(cls, row.persistent ? 1 : 0) != 0)
        return 1;
    for (const PropertyRow& p : row.properties) {
        pavo_property_t* property = pavo_property_new(p.name);
        if (!property) return 1;
        // Only set flags call a setter; the rest keeps the library's defaults. system.password has
        // 2 | 4 = 6, so it becomes non-persistent and secret while its writability is left alone.
        if (p.flags & kReadOnly) pavo_property_set_writable(property, 0);
        if (p.flags & kVolatile) pavo_property_set_persistence(property, 0);
        if (p.flags & kSecret) pavo_property_set_secret(property, 1);
        if (p.check) pavo_property_set_is_valid_fn(property, p.check);
        if (p.write) pavo_property_set_write_fn(property, p.write);
        if (pavo_class_add_property(cls, property) != 0) return 1;
    }
    // The targets, such as ipstart for startIp, were added above.
    for (const auto& [alias, property] : row.aliases) {
        if (pavo_class_add_property_alias(cls, alias, property) != 0) return 1;
    }
    if (row.default_name) pavo_class_set_default_name_fn(cls, row.default_name);
    return pavo_classes_add(cls);
}

}  // namespace

}  // namespace baseprov

extern "C" int pavo_plugin_init(void) {
    if (!pavo_plugin_new("1.0")) return 1;
    for (const baseprov::ClassRow& row : baseprov::class_table()) {
        if (baseprov::add_class(row) != 0) {
            pavo_debug_eprintf("baseprov: cannot set up class %s\n", row.name);
            return 1;
        }
    }
    // The bitwise | does not short-circuit: all three run even if one fails, in no guaranteed
    // order, and any nonzero result makes the whole nonzero.
    return baseprov::setup_refresh() | baseprov::setup_web_password() | baseprov::setup_vap();
}
