// A SET of an apmib scalar or table column as the agent drives it: a
// varbind of any type and value read into the engine's value, then the
// phases RESERVE1, RESERVE2 (the check and the undo copy), ACTION (the
// conversion to the model's texts and the write), and COMMIT or UNDO (the
// write back), on a model holding the factory default configuration. A
// table's SET goes to a row of its rows or to a row made for a new index.
// The engine's readers of the model's texts run beside, with what must hold
// whatever the text: the IpAddress check passes exactly four octets, the
// strict MAC reader takes exactly six two-digit groups and gives them back
// in lower case, and the saturating and atoi-like readers give the decimal
// value stopped at the 32-bit bounds.
//
// Input: object byte, type byte, flags byte, index byte, value octets NUL
// model text.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/support.h"
#include "mibs/ap/apmib.h"
#include "mibs/common/checks.h"
#include "mibs/common/fake_model.h"
#include "mibs/common/textconv.h"

namespace {

using mibtable::Value;

std::map<std::string, std::vector<mibtable::FakeModel::Instance>> g_start;
std::unique_ptr<mibtable::FakeModel> g_model;
std::vector<std::unique_ptr<mibtable::Scalar>> g_scalars[2];
std::vector<std::unique_ptr<apmib::Table>> g_tables[2];
long g_transaction = 0;

const u_char kTypes[] = {ASN_INTEGER, ASN_OCTET_STR, ASN_UNSIGNED, ASN_COUNTER, ASN_TIMETICKS,
                         ASN_IPADDRESS, ASN_OPAQUE, ASN_GAUGE, ASN_NULL, ASN_OBJECT_ID};

void check(bool ok) {
    if (!ok) std::abort();
}

// The factory default configuration as the model's classes: an element
// with a "name" attribute is a named instance, any other an instance
// without a name; its child elements are its properties.
void load_factory_default() {
    xmlDocPtr doc = xmlReadFile(FACTORY_DEFAULT, nullptr, XML_PARSE_NONET);
    check(doc != nullptr);
    for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        mibtable::FakeModel::Instance instance;
        if (xmlChar* name = xmlGetProp(n, BAD_CAST "name")) {
            instance.name = reinterpret_cast<const char*>(name);
            xmlFree(name);
        }
        for (xmlNodePtr p = n->children; p; p = p->next) {
            if (p->type != XML_ELEMENT_NODE) continue;
            xmlChar* text = xmlNodeGetContent(p);
            instance.props.emplace_back(reinterpret_cast<const char*>(p->name), text ? reinterpret_cast<const char*>(text) : "");
            xmlFree(text);
        }
        g_start[reinterpret_cast<const char*>(n->name)].push_back(std::move(instance));
    }
    xmlFreeDoc(doc);
}

Value varbind_value(u_char type, const std::string& octets) {
    netsnmp_variable_list vb{};
    if (type == ASN_INTEGER || type == ASN_UNSIGNED || type == ASN_COUNTER || type == ASN_TIMETICKS ||
        type == ASN_GAUGE) {
        long number = 0;
        std::memcpy(&number, octets.data(), std::min(octets.size(), sizeof number));
        snmp_set_var_typed_value(&vb, type, &number, sizeof number);
    } else {
        snmp_set_var_typed_value(&vb, type, octets.data(), octets.size());
    }
    Value value = mibtable::from_varbind(vb);
    snmp_free_var_internals(&vb);
    return value;
}

// The decimal value of an optional sign and digits, stopped at the bounds.
int32_t saturated(std::string_view text) {
    bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    __int128 n = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        n = std::min<__int128>(n * 10 + (c - '0'), __int128(1) << 40);
    }
    if (negative) n = -n;
    return static_cast<int32_t>(std::clamp<__int128>(n, INT32_MIN, INT32_MAX));
}

void readers(const std::string& text, const Value& value) {
    std::string_view signless = text;
    if (!signless.empty() && (signless[0] == '+' || signless[0] == '-')) signless.remove_prefix(1);
    const bool number = !signless.empty() && signless.find_first_not_of("0123456789") == std::string_view::npos;
    auto strict = mibtable::parse_int32_saturating(text);
    check(strict.has_value() == number);
    if (strict) check(*strict == saturated(text));

    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    check(mibtable::atoi_like(text) == saturated(std::string_view(text).substr(start)));

    auto mac = mibtable::strict_mac_text_to_octets(text);
    bool groups = text.size() == 17;
    for (size_t i = 0; groups && i < 17; ++i) {
        groups = i % 3 == 2 ? text[i] == ':' : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    }
    check(mac.has_value() == groups);
    if (mac) {
        std::string lower = text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        check(mac->size() == 6 && mibtable::octets_to_mac_text(*mac) == lower);
    }

    if (auto ip = apmib::ipv4_value(text)) check(ip->type == ASN_IPADDRESS && ip->octets.size() == 4);
    int status = mibtable::run_check(mibtable::Check::ip_address(), value, std::nullopt);
    check((status == SNMP_ERR_NOERROR) == (value.type == ASN_IPADDRESS && value.octets.size() == 4));
}

void set_scalar(mibtable::Scalar& scalar, const Value& value, bool undo) {
    const long transaction = ++g_transaction;
    std::optional<Value> answer;
    scalar.run(MODE_GET, transaction, value, &answer);
    int status = scalar.run(MODE_SET_RESERVE1, transaction, value, &answer);
    if (status == SNMP_ERR_NOERROR) status = scalar.run(MODE_SET_RESERVE2, transaction, value, &answer);
    if (status == SNMP_ERR_NOERROR) status = scalar.run(MODE_SET_ACTION, transaction, value, &answer);
    scalar.run(status == SNMP_ERR_NOERROR && !undo ? MODE_SET_COMMIT : status == SNMP_ERR_NOERROR ? MODE_SET_UNDO
                                                                                                  : MODE_SET_FREE,
               transaction, value, &answer);
    check(!scalar.holds_records());
    scalar.run(MODE_GET, transaction, value, &answer);
}

void set_column(apmib::Table& table, uint8_t pick, uint8_t column, const Value& value, bool undo) {
    const auto& spec = table.spec();
    std::optional<apmib::Row> row;
    const std::vector<apmib::Row>* rows = spec.rows ? spec.rows(mibtable::PassKind::other).rows : nullptr;
    if (rows && !rows->empty() && pick < 200) {
        row = (*rows)[pick % rows->size()];
    } else if (spec.create) {
        // A new index: one integer or octet string per index part.
        netsnmp_variable_list* indexes = nullptr;
        for (u_char type : spec.index_types) {
            long number = pick - 200;
            if (type == ASN_OCTET_STR) snmp_varlist_add_variable(&indexes, nullptr, 0, type, value.octets.data(), value.octets.size());
            else snmp_varlist_add_variable(&indexes, nullptr, 0, type, &number, sizeof number);
        }
        row = spec.create(indexes);
        snmp_free_varbind(indexes);
    }
    if (!row || spec.columns.empty()) return;
    for (const auto& col : spec.columns) mibtable::column_answer(col, *row);
    const auto& col = spec.columns[column % spec.columns.size()];
    std::optional<Value> saved;
    if (mibtable::column_prepare(col, *row, value, &saved) != SNMP_ERR_NOERROR) return;
    if (mibtable::column_write(col, *row, value) != SNMP_ERR_NOERROR) return;
    if (undo) {
        if (saved) mibtable::column_restore(col, *row, *saved);
    } else if (spec.commit_row) {
        spec.commit_row(*row, row->created);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::device_root();
    xmlInitParser();
    load_factory_default();
    g_model = std::make_unique<mibtable::FakeModel>();
    for (int dual = 0; dual < 2; ++dual) {
        g_scalars[dual] = apmib::make_scalars(*g_model, dual != 0);
        g_tables[dual] = apmib::make_tables(*g_model, dual != 0, [] {
            // Every pass finds the rows stale: each input's model is read afresh.
            static time_t now = 0;
            return now += 3600;
        });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    auto p = fuzz::parts(data + 4, size - 4, 2);
    const Value value = varbind_value(kTypes[data[1] % sizeof kTypes], p[0]);
    readers(p[1], value);

    g_model->classes = g_start;
    g_model->writes.clear();
    const int dual = data[2] & 1;
    const bool undo = data[2] & 2;
    const auto& scalars = g_scalars[dual];
    const auto& tables = g_tables[dual];
    if (data[0] < scalars.size()) {
        set_scalar(*scalars[data[0]], value, undo);
    } else if (!tables.empty()) {
        set_column(*tables[data[0] % tables.size()], data[3], data[2] >> 2, value, undo);
    }
    return 0;
}
