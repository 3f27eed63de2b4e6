#pragma once

#include "engine/SnakeCaseKeys.h"

#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

#include <cstdint>
#include <string_view>

// One JSON document read into a flat list of nodes that point into its bytes. It
// accepts exactly what Qt's JSON reader accepts (its leniencies included: unknown
// escapes stand for the character itself, lone \u surrogates and raw control
// characters pass, "1." and ".5" are numbers) and rejects the rest: bad UTF-8,
// numbers beyond double's range, nesting deeper than 1024, trailing bytes.
//
// Only members whose key names one of the given names keep their values; the rest
// are checked and skipped, so a large unknown member costs no memory. Nothing
// recurses and every byte is looked at a bounded number of times.
class SampleJson {
public:
    enum class Kind : std::uint8_t { Object, Array, String, Number, True, False, Null };

    struct Node {
        Kind kind = Kind::Null;
        bool escaped = false; // a string with backslash escapes
        bool keyEscaped = false;
        bool digitsOnly = false; // a number written as at most 19 digits, no sign, point or exponent
        std::int16_t name = -1; // for an object member: its name's index, else -1
        std::uint32_t keyAt = 0; // an object member's key text, without quotes
        std::uint32_t keySize = 0;
        std::uint32_t at = 0; // a string's text without quotes, or a number's text
        std::uint32_t size = 0; // that text's length; for containers the index after their last node
    };

    // False when the bytes are not JSON by Qt's rules, or their root is not an object.
    // The root is node 0.
    bool read(QByteArrayView json, const KeyNames& names);

    const Node& operator[](qsizetype i) const { return nodes_[i]; }
    // The index of the node after `i` and everything inside it.
    qsizetype next(qsizetype i) const;

    double number(const Node& n) const;
    // The number as a whole number no larger than `max`, read exactly from its text;
    // false for a fraction, a negative number or one beyond `max`.
    bool wholeNumber(const Node& n, std::uint64_t max, std::uint64_t& out) const;
    QString text(const Node& n) const;
    QString key(const Node& n) const;
    // A string equal to `ascii` once decoded.
    bool textEquals(const Node& n, std::string_view ascii) const;

    // The characters of a string's checked text (between the quotes), escapes decoded
    // as Qt does.
    static QString decodeText(std::string_view raw);

private:
    std::string_view view(std::uint32_t at, std::uint32_t size) const { return {json_.data() + at, size}; }

    QByteArrayView json_;
    QVarLengthArray<Node, 128> nodes_;
};
