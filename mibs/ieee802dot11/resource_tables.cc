// Resource information, supported regulatory domains and supported data
// rates.
#include "mibs/ieee802dot11/table_shorthand.h"

namespace dot11 {
namespace {

using namespace shorthand;

TableDef resource_info() {
    // This table sits one arc deeper than the others, under 10036.3.1 rather than directly under a
    // group. No column has a check or a write form, so the four are read-only views of the radio's
    // properties.
    return {"dot11ResourceInfoTable", {1, 2, 840, 10036, 3, 1, 2}, 1, 1, 4, Rows::interfaces, 1, 15, {
        {.number = 1, .name = "dot11manufacturerOUI", .type = S, .holder = H::radio,
         .properties = {"manufacturer-oui"}, .convert = c::oui},
        {.number = 2, .name = "dot11manufacturerName", .type = S, .holder = H::radio,
         .properties = {"manufacturer-name"}, .convert = c::text_or_nul},
        {.number = 3, .name = "dot11manufacturerProductName", .type = S, .holder = H::radio,
         .properties = {"manufacturer-product-name"}, .convert = c::text_or_nul},
        {.number = 4, .name = "dot11manufacturerProductVersion", .type = S, .holder = H::radio,
         .properties = {"manufacturer-product-version"}, .convert = c::text_or_nul},
    }};
}

TableDef reg_domains_supported() {
    // Column 1 is the second index, not a readable value, so the list and the column range both
    // start at 2. The value derives from the same property as dot11CurrentRegDomain in the PHY
    // operation table, which a SET can change, so the two tables follow each other.
    return {"dot11RegDomainsSupportedTable", {1, 2, 840, 10036, 4, 7}, 2, 2, 2, Rows::interfaces, 1, 15, {
        {.number = 2, .name = "dot11RegDomainsSupportValue", .type = I, .holder = H::interface,
         .properties = {"dot11-current-reg-domain"}, .convert = c::reg_domain_supported},
    }};
}

// The rate rows carry their value themselves (the loader reads the groups).
TableDef supported_rates(const char* name, oid arc, const char* column) {
    // The transmit and receive tables differ just in name, last OID arc and column name. Here too
    // column 1 is an index, so the range is 2 to 2.
    return {name, {1, 2, 840, 10036, 4, arc}, 2, 2, 2, Rows::rates, 1, 50, {
        {.number = 2, .name = column, .type = I},
    }};
}

}  // namespace

std::vector<TableDef> resource_tables() {
    return {resource_info(), reg_domains_supported(),
            supported_rates("dot11SupportedDataRatesTxTable", 9, "dot11SupportedDataRatesTxValue"),
            supported_rates("dot11SupportedDataRatesRxTable", 10, "dot11SupportedDataRatesRxValue")};
}

}  // namespace dot11
