#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A strict reader for the served document, as the app decodes it: snake-case
// keys, every required member present with the right kind, whole numbers
// within their field's width.
namespace samplecheck {

struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    double number = 0; // also 1 for true, 0 for false
    bool integer = false; // written without fraction or exponent
    std::string text;
    std::vector<Value> items;
    std::map<std::string, Value> members;

    const Value& operator[](const std::string& key) const { return members.at(key); }
};

// Empty when json is one well-formed JSON value (read into out), else the fault.
std::string parse(std::string_view json, Value& out);

// Empty when the document is an acceptable sample, else the first fault found.
std::string check(std::string_view json, Value* parsed = nullptr);

} // namespace samplecheck
