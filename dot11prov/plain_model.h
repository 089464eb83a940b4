// A configuration held in memory: for unit tests and benchmarks of the
// writers, without the daemon.
#pragma once

#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dot11prov/model.h"

namespace dot11 {

class PlainModel : public Model {
public:
    struct Instance {
        std::string class_name;
        std::string name;   // empty for a singleton; the group for a member
        std::map<std::string, std::string, std::less<>> values;
        bool in_use = true;
    };

    // "service-set" and "wds" are subclasses of "interface", as in the daemon.
    PlainModel();

    Instance& add(const std::string& class_name, const std::string& name,
                  std::initializer_list<std::pair<const std::string, std::string>> values = {});
    Instance* find(const std::string& class_name, const std::string& name);

    Object get(const char* class_name, const char* name) const override;
    Object singleton(const char* class_name) const override;
    std::vector<Object> all(const char* class_name) const override;
    std::vector<Object> group(const char* class_name, const char* group) const override;
    const char* value_of(void* handle, const char* property) const override;
    const char* name_of(void* handle) const override;
    bool in_use(void* handle) const override;

private:
    Object object(const Instance& instance) const;
    // The instances of a class and of its subclasses, in the order added.
    const std::vector<Instance*>& listed(std::string_view class_name) const;

    std::deque<Instance> instances_;
    std::map<std::string, std::string, std::less<>> superclass_;
    std::map<std::string, std::vector<Instance*>, std::less<>> by_class_;
};

}  // namespace dot11
