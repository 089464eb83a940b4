// PHY group: PHY operation, transmit power, DSSS, HR/DSSS and ERP.
#include "mibs/ieee802dot11/table_shorthand.h"

namespace dot11 {
namespace {

using namespace shorthand;

TableDef phy_operation() {
    // A column's fields decide its access. The regulatory domain has a check and a write form, so
    // a SET can be validated and stored as text, while the PHY type and temperature type have
    // neither and can just be read. The 1 and 3 before Rows::interfaces match the lowest and
    // highest column number in the list and must move with it.
    return {"dot11PhyOperationTable", {1, 2, 840, 10036, 4, 1}, 1, 1, 3, Rows::interfaces, 1, 15, {
        {.number = 1, .name = "dot11PHYType", .type = I, .holder = H::interface, .properties = {"dot11-phy-type"},
         .convert = c::phy_type},
        {.number = 2, .name = "dot11CurrentRegDomain", .type = I, .holder = H::interface,
         .properties = {"dot11-current-reg-domain"}, .convert = c::decimal_non_negative<0>,
         .check = Check::any(I), .write = W::unsigned_text},
        {.number = 3, .name = "dot11TempType", .type = I, .holder = H::interface, .properties = {"dot11-temp-type"},
         .convert = c::decimal_non_negative<1>},
    }};
}

// Builds the entry for one of the eight level columns. Column 1 holds the number of levels, so a
// level sits one column higher than its own number: level 1 becomes column 2 and level 8 column 9,
// just below the current level at 10. The eight read the same "tx-power" property; level 1 has its
// own converter and levels 2 to 8 share the other.
ColumnDef tx_power_level(unsigned level, const char* name) {
    return {.number = level + 1, .name = name, .type = I, .holder = H::interface, .properties = {"tx-power"},
            .convert = level == 1 ? c::tx_power_level1 : c::tx_power_level};
}

TableDef phy_tx_power() {
    // The current level is checked against 1 to 8, the levels built here, but names no write form,
    // so a SET that passes the check still has no way into the model, as with the DSSS columns
    // below.
    return {"dot11PhyTxPowerTable", {1, 2, 840, 10036, 4, 3}, 1, 1, 10, Rows::interfaces, 1, 15, {
        {.number = 1, .name = "dot11NumberSupportedPowerLevels", .type = I, .holder = H::interface,
         .properties = {"num_supported_pow_level"}, .convert = c::decimal_non_negative<1>},
        tx_power_level(1, "dot11TxPowerLevel1"),
        tx_power_level(2, "dot11TxPowerLevel2"),
        tx_power_level(3, "dot11TxPowerLevel3"),
        tx_power_level(4, "dot11TxPowerLevel4"),
        tx_power_level(5, "dot11TxPowerLevel5"),
        tx_power_level(6, "dot11TxPowerLevel6"),
        tx_power_level(7, "dot11TxPowerLevel7"),
        tx_power_level(8, "dot11TxPowerLevel8"),
        {.number = 10, .name = "dot11CurrentTxPowerLevel", .type = I, .holder = H::interface,
         .properties = {"curr_tx_power_level"}, .convert = c::decimal_non_negative<1>,
         .check = Check::range(I, 1, 8)},
    }};
}

// Channel, CCA mode and ED threshold pass their checks but have nothing in
// the model to write to: a SET of them is answered notWritable.
TableDef phy_dsss() {
    // The two CCA mode columns name no holder or property; what they report comes from the
    // converter's template argument. The settable values have a gap, hence one_of: 4 passes and 3
    // is refused, which a range of 1 to 4 would let in.
    return {"dot11PhyDSSSTable", {1, 2, 840, 10036, 4, 5}, 1, 1, 4, Rows::interfaces, 1, 15, {
        {.number = 1, .name = "dot11CurrentChannel", .type = I, .holder = H::radio_named, .properties = {"channel"},
         .convert = c::decimal<6>, .check = Check::range(I, 1, 14)},
        {.number = 2, .name = "dot11CCAModeSupported", .type = I, .convert = c::integer<1>},
        {.number = 3, .name = "dot11CurrentCCAMode", .type = I, .convert = c::integer<0>,
         .check = Check::one_of({1, 2, 4})},
        {.number = 4, .name = "dot11EDThreshold", .type = I, .holder = H::driver_info, .convert = c::ed_threshold,
         .check = Check::any(I)},
    }};
}

TableDef phy_hrdsss() {
    // Rows::none gives the table no rows, so its columns need no holder, property or converter.
    // The descriptors still fix the names, types and column range.
    return {"dot11PhyHRDSSSTable", {1, 2, 840, 10036, 4, 12}, 1, 1, 5, Rows::none, 1, 15, {
        {.number = 1, .name = "dot11ShortPreambleOptionImplemented", .type = I},
        {.number = 2, .name = "dot11PBCCOptionImplemented", .type = I},
        {.number = 3, .name = "dot11ChannelAgilityPresent", .type = I},
        {.number = 4, .name = "dot11ChannelAgilityEnabled", .type = I},
        {.number = 5, .name = "dot11HRCCAModeSupported", .type = I},
    }};
}

TableDef phy_erp() {
    // Rowless like the HR/DSSS table. The truth-value check takes 1 for true and 2 for false, so a
    // 0 is refused.
    return {"dot11PhyERPTable", {1, 2, 840, 10036, 4, 14}, 1, 1, 6, Rows::none, 1, 15, {
        {.number = 1, .name = "dot11ERPPBCCOptionImplemented", .type = I},
        {.number = 2, .name = "dot11ERPBCCOptionEnabled", .type = I, .check = Check::truth_value()},
        {.number = 3, .name = "dot11DSSSOFDMOptionImplemented", .type = I},
        {.number = 4, .name = "dot11DSSSOFDMOptionEnabled", .type = I, .check = Check::truth_value()},
        {.number = 5, .name = "dot11ShortSlotTimeOptionImplemented", .type = I, .check = Check::truth_value()},
        {.number = 6, .name = "dot11ShortSlotTimeOptionEnabled", .type = I, .check = Check::truth_value()},
    }};
}

}  // namespace

std::vector<TableDef> phy_tables() {
    // Each call builds the descriptors anew and returns them by value.
    return {phy_operation(), phy_tx_power(), phy_dsss(), phy_hrdsss(), phy_erp()};
}

}  // namespace dot11
