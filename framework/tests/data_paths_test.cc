// Page locations: the node a data path's results go under, made where
// missing, with the link of each new instance list.
#include "framework/data_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/neo.h"
#include "framework/tests/hdf_text.h"

namespace {

TEST(DataPaths, StripWhere) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"device.interface(type=vlan).status", "device.interface.status"},
        {"a(x)(y)b", "ab"},
        {"a(x.y", "a(x.y"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        _strip_where(&text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(DataPaths, LocationNodesAndTheirLinks) {
    kx::HdfPtr page = kx::new_hdf();
    HDF* node = _model_node_for_path(page.get(), "device.radio_s.wlan0");
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(hdf_obj_name(node), "wlan0");
    _model_node_for_path(page.get(), "device.system_s.0");
    // An existing list keeps its link; conditions are no part of the names.
    _model_node_for_path(page.get(), "device.radio_s.wlan1");
    _model_node_for_path(page.get(), "device.interface(type=vlan)_s.0");
    EXPECT_EQ(kxtest::hdf_text(page.get()),
              "device.radio_s.wlan0\n"
              "device.radio_s.wlan1\n"
              "device.radio : radio_s.wlan0\n"
              "device.system_s.0\n"
              "device.system : system_s.0\n"
              "device.interface_s.0\n"
              "device.interface : interface_s.0\n");
    EXPECT_EQ(_model_node_for_path(page.get(), ""), page.get());
    // A path through a link reaches the instance it stands for.
    EXPECT_EQ(_model_node_for_path(page.get(), "device.radio"), hdf_get_obj(page.get(), "device.radio_s.wlan0"));
}

}  // namespace
