// The daemon's result documents read without libxml2's tree: a read of a
// list of thousands of objects is mostly the building of that tree, while
// the daemon writes a plain form of XML (elements, attributes, text, the
// five named entities). ResultReader reads that form into small nodes that
// point into the text; anything else in a document (another entity or a
// character reference, a comment, CDATA, a declaration or processing
// instruction, a character that is no ASCII, a carriage return, a tab or
// line break in an attribute, a namespace prefix, limits near libxml2's) it
// declines, and the caller parses the document with libxml2 as before. A
// document it accepts reads as libxml2 reads it: the same elements, texts
// (blank ones too) and attribute values.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

struct ResultAttribute {
    std::string_view name;
    std::string_view value;
    const ResultAttribute* next = nullptr;
};

// An element, or a text (no name).
struct ResultNode {
    std::string_view name;
    std::string_view text;
    const ResultNode* children = nullptr;
    const ResultNode* next = nullptr;
    const ResultAttribute* attributes = nullptr;
};

class ResultReader {
public:
    // Reads the document; false when it is beyond the plain form (or not
    // well-formed). The nodes point into the text, which must outlive
    // their reading; the text is not changed.
    bool read(std::string_view text);

    // Whether the result's rc holds exactly "0": a result to be read as
    // data, with no error to report.
    bool succeeded() const;
    // The document's element; none before a successful read.
    const ResultNode* root() const { return root_; }
    // The elements "/qerl_result/dataset/<path>" selects, in document order,
    // for an object path whose parts are names, each with instance names
    // "[name]" and conditions "(...)" (which hold for every element: the
    // daemon applied them); none for any other path.
    std::optional<std::vector<const ResultNode*>> select(const std::string& path) const;

private:
    const ResultNode* root_ = nullptr;
    std::deque<ResultNode> nodes_;
    std::deque<ResultAttribute> attributes_;
    std::deque<std::string> decoded_;   // texts whose entities were replaced
};

}  // namespace kx
