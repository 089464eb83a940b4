/*
 * Gathers the descriptors of the four table groups into one list, in registration order, and finds
 * tables and columns in it. The list is built on first use and never changed, so pointers from
 * find_table, and references kept by column handlers, stay valid while the program runs.
 */
#include "mibs/ieee802dot11/dot11_tables.h"

namespace dot11 {

const std::vector<TableDef>& tables() {
    static const std::vector<TableDef> all = [] {
        std::vector<TableDef> defs;
        for (auto group : {station_tables, mac_tables, phy_tables, resource_tables}) {
            for (TableDef& t : group()) defs.push_back(std::move(t));
        }
        // The order in which the agent gets them.
        static const char* const order[] = {
            "dot11WEPKeyMappingsTable", "dot11PhyDSSSTable", "dot11ResourceInfoTable",
            "dot11PhyOperationTable", "dot11PhyHRDSSSTable", "dot11StationConfigTable",
            "dot11CountersTable", "dot11PhyTxPowerTable", "dot11GroupAddressesTable",
            "dot11SupportedDataRatesRxTable", "dot11AuthenticationAlgorithmsTable", "dot11PrivacyTable",
            "dot11PhyERPTable", "dot11WEPDefaultKeysTable", "dot11SupportedDataRatesTxTable",
            "dot11OperationTable", "dot11RegDomainsSupportedTable"};
        std::vector<TableDef> ordered;
        // The names decide what is served: a descriptor whose name is not in the order is left
        // out, and a listed name without a descriptor adds nothing. A new table therefore needs an
        // entry here too.
        for (const char* name : order) {
            for (TableDef& t : defs) {
                if (std::string(t.name) == name) ordered.push_back(t);
            }
        }
        return ordered;
    }();
    return all;
}

const TableDef* find_table(const std::string& name) {
    for (const TableDef& t : tables()) {
        if (name == t.name) return &t;
    }
    return nullptr;
}

const ColumnDef* find_column(const TableDef& table, unsigned number) {
    for (const ColumnDef& c : table.columns) {
        if (c.number == number) return &c;
    }
    return nullptr;
}

}  // namespace dot11
