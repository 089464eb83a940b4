// The device model as the MIB modules see it: class grids, property
// values, one-property writes and write transactions. QerlModel
// (qerl_model.h) reaches the real model through the query library; tests
// put a model of their own in its place (fake_model.h).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mibs/common/value.h"

namespace mibtable {

struct ModelNode {
    std::string name;
    std::optional<std::string> value;
};

// One instance of a grid: the nodes of its row, the first named "name".
struct ModelRow {
    std::vector<ModelNode> nodes;

    // The instance name (the "name" node's value).
    std::optional<std::string> name() const;
    // Whether it is this instance (compared in place, without a copy).
    bool named(const std::string& instance) const;
    // The first node of that name; nothing when absent or empty.
    std::optional<std::string> find(const std::string& property) const;
    // The first node of that name as it is: "" for an empty value, nothing
    // only when the row has no such node.
    std::optional<std::string> text(const std::string& property) const;
};

struct Where {
    std::string property;
    std::string value;
};

// One statement of a write: an update of the selected instances, the
// insert of an instance (of a group member: `instance` is the group), or
// the removal of the selected instances. `where` narrows the selection
// (every condition must hold); an insert has none. An update may also
// take values away (`removes`: the instances have none for them after).
struct Statement {
    enum class Op { update, insert, remove };
    Op op = Op::update;
    std::string class_name;
    std::optional<std::string> instance;  // nothing: the singleton, or every instance
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<Where> where;
    std::vector<std::string> removes{};
};

// A class's instances to read (all of them, or the one named) and their
// properties (none named: every one).
struct Selector {
    std::string class_name;
    std::optional<std::string> instance;
    std::vector<std::string> properties;
};

class Model {
public:
    virtual ~Model() = default;

    // Every property of the instances each selector names, in one request
    // where the model can: the rows of each selector in order (a row's
    // first node its name). Nothing when the model could not be read.
    virtual std::optional<std::vector<std::vector<ModelRow>>> select(const std::vector<Selector>& selectors);

    // The instances of a class, restricted by where; `properties` empty asks
    // for all. Nothing when the library answered none.
    virtual std::optional<std::vector<ModelRow>> grid(const std::string& class_name,
                                                      const std::vector<std::string>& properties,
                                                      const std::optional<Where>& where, int flag) = 0;
    // The nodes answered for a property of an instance (a singleton when
    // instance is empty); for a group one node per member. Empty: no answer.
    virtual std::vector<ModelNode> get(const std::string& class_name,
                                       const std::optional<std::string>& instance,
                                       const std::string& property) = 0;
    // Writes one property; true when the model took it.
    virtual bool set(const std::string& class_name, const std::optional<std::string>& instance,
                     const std::string& property, const std::string& value) = 0;

    // As get, of the instances that every condition selects. A model
    // without conditions of its own answers only an empty `where`.
    virtual std::vector<ModelNode> get_where(const std::string& class_name,
                                             const std::optional<std::string>& instance,
                                             const std::string& property, const std::vector<Where>& where);
    // Applies the statements in order as one write: all of them, or (false)
    // none. A model that only writes single properties takes a lone update
    // of one value without conditions.
    virtual bool write(const std::vector<Statement>& statements);

    bool update(const std::string& class_name, const std::optional<std::string>& instance,
                std::vector<std::pair<std::string, std::string>> values, std::vector<Where> where = {});
    bool insert(const std::string& class_name, const std::optional<std::string>& instance,
                std::vector<std::pair<std::string, std::string>> values);
    bool remove(const std::string& class_name, const std::optional<std::string>& instance,
                std::vector<Where> where = {});

    // The value of a property by the tag test: the first answered node must
    // carry the property's name and a non-empty value.
    std::optional<std::string> value(const std::string& class_name,
                                     const std::optional<std::string>& instance,
                                     const std::string& property);
    // The property's text as stored: "" when it is empty, nothing when the
    // instance has no value for it.
    std::optional<std::string> text(const std::string& class_name, const std::optional<std::string>& instance,
                                    const std::string& property);

    // Takes a property's value away, so the instance has none; true when
    // the model did. A model that cannot answers false.
    virtual bool remove_value(const std::string& class_name, const std::optional<std::string>& instance,
                              const std::string& property);

    // The copy UNDO writes back: the property's text as an OCTET STRING
    // ("" when empty), a Value that is not `present` when the instance has
    // no value for it, nothing when the model could not be read (then no
    // copy is kept). Read through a grid, which tells an absent value from
    // a failed read.
    std::optional<Value> undo_copy(const std::string& class_name, const std::optional<std::string>& instance,
                                   const std::string& property);
    // Writes an undo copy back: the text, or the value taken away again.
    bool write_back(const std::string& class_name, const std::optional<std::string>& instance,
                    const std::string& property, const Value& saved);

    // The model that carries out this one's writes (itself, unless it
    // wraps another): the outcomes and saves below are its.
    virtual Model& writer() { return *this; }

    // What became of the last write that failed: `refused` changed nothing;
    // `stood` left its writes in the model although it failed (the device
    // could not carry them out, the save that went with it failed, or no
    // answer came), so UNDO must write the old values back.
    enum class Failure { none, refused, stood };
    Failure last_failure() const { return last_failure_; }
    void forget_failure() { last_failure_ = Failure::none; }

    // The next write also saves the running configuration, in the same
    // request to the model. `took_save` tells, once, whether a write did
    // and the model answered it done.
    void save_with_next_write(bool on) { save_next_ = on; }
    bool save_pending() const { return save_next_; }
    bool took_save() { return std::exchange(took_save_, false); }
    // Saves the running configuration; true when it was saved.
    virtual bool save();
    // Writes that changed (or may have changed) the model so far.
    unsigned long writes_made() const { return writes_made_; }

protected:
    Failure last_failure_ = Failure::none;
    unsigned long writes_made_ = 0;
    bool save_next_ = false;
    bool took_save_ = false;
};

}  // namespace mibtable
