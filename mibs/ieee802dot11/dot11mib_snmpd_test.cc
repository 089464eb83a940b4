// dot11mib inside Debian's snmpd.
#include <gtest/gtest.h>

#include "testsupport/snmpd.h"

namespace {

using testsupport::parse_varbinds;
using testsupport::Snmpd;
using testsupport::SnmpdOptions;
using testsupport::TempDir;

// Path of the module in the build tree. SetUp pairs it with the name ieee802dot11, which must stay
// in step with entry.cc, because net-snmp calls init_ plus that name after loading the object.
std::string module_path() { return testsupport::binary_dir() + "/mibs/ieee802dot11/dot11mib.so"; }

// Without a device model every table is empty, and the agent stays up.
class Dot11WithoutModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The root directory exists but stays empty, so DEVICE_ROOT points the agent at a device
        // with nothing on it.
        testsupport::make_dirs(dir.path() + "/root");
        SnmpdOptions options;
        options.modules = {{"ieee802dot11", module_path()}};
        options.write_subtree = ".1.2.840.10036";
        options.env = {"DEVICE_ROOT=" + dir.path() + "/root"};
        snmpd = std::make_unique<Snmpd>(dir.path() + "/snmp", options);
        snmpd->start();
    }
    // Declared before snmpd and so destroyed after it: the agent object goes away while its
    // directory is still there.
    TempDir dir;
    std::unique_ptr<Snmpd> snmpd;
};

TEST_F(Dot11WithoutModel, TablesAnswerNoInstanceAndRefuseCreation) {
    // The second OID reads as table 2.3, entry 1, column 2, ifIndex 5, second index 1, which is
    // dot11Address in mac_tables.cc.
    auto got = parse_varbinds(snmpd->get({".1.2.840.10036.1.5.1.1.5", ".1.2.840.10036.2.3.1.2.5.1",
                                          ".1.2.840.10036.4.14.1.2.5"}).output);
    ASSERT_EQ(got.size(), 3u);
    for (const auto& vb : got) EXPECT_EQ(vb.value, "No Such Instance currently exists at this OID") << vb.oid;

    // A walk passes over the module's subtree to what follows it.
    auto next = parse_varbinds(snmpd->getnext({".1.2.840.10036"}).output);
    ASSERT_EQ(next.size(), 1u);
    // rfind with position 0 returns 0 only when the OID starts with the prefix, so any other
    // result means the answer lies outside the subtree.
    EXPECT_NE(next[0].oid.rfind(".1.2.840.10036", 0), 0u) << next[0].oid;

    for (const char* oid : {".1.2.840.10036.1.5.1.1.5", ".1.2.840.10036.1.4.1.5.5.1"}) {
        auto set = snmpd->set({oid, "i", "4"});
        EXPECT_NE(set.status, 0);
        EXPECT_NE(set.output.find("noCreation"), std::string::npos) << oid << ": " << set.output;
    }
    EXPECT_TRUE(snmpd->running());
}

TEST_F(Dot11WithoutModel, CommunitiesAndTheWriteView) {
    // "public" writes nothing, "private" only below the module's subtree.
    auto ro = snmpd->set({".1.2.840.10036.1.5.1.1.5", "i", "1"}, "public");
    EXPECT_NE(ro.output.find("noAccess"), std::string::npos) << ro.output;
    auto outside = snmpd->set({".1.3.6.1.2.1.1.4.0", "s", "admin"}, "private");
    EXPECT_NE(outside.status, 0);
    EXPECT_NE(outside.output.find("noAccess"), std::string::npos) << outside.output;
    // This OID lies in net-snmp's own dlmod table, outside the write subtree, so the SET must end
    // at the access check.
    auto dlmod = snmpd->set({".1.3.6.1.4.1.2021.13.14.2.1.2.9", "s", "/tmp/x.so"}, "private");
    EXPECT_NE(dlmod.output.find("noAccess"), std::string::npos) << dlmod.output;
    // The built-in tables still answer beside the module.
    EXPECT_EQ(snmpd->get({".1.3.6.1.2.1.2.2.1.2.1"}).status, 0);
}

}  // namespace
