#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// "cpu_usage_pct" -> "cpuUsagePct"; keys without an inner underscore stay as they are.
QString convertFromSnakeCase(const QString& key);

// A fixed set of member names (plain ASCII, no underscores), and which of them a raw
// JSON key names once converted from snake case. Built at compile time; a lookup hashes
// instead of comparing against every name, as it runs for every key of every sample.
class KeyNames {
public:
    template <std::size_t N>
    constexpr explicit KeyNames(const std::array<std::string_view, N>& names)
    {
        static_assert(N <= kSlots / 2, "keep the table at most half full");
        slot_.fill(-1);
        snakeSlot_.fill(-1);
        for (std::size_t i = 0; i < N; ++i) {
            names_[i] = names[i];
            std::size_t s = hash(names[i]);
            while (slot_[s] >= 0)
                s = (s + 1) % kSlots;
            slot_[s] = static_cast<std::int16_t>(i);

            // "cpuUsagePct" as senders write it, "cpu_usage_pct": a key spelt so
            // converts to the name, and is found without converting it.
            std::size_t w = 0;
            for (const char c : names[i]) {
                if (c >= 'A' && c <= 'Z') {
                    snake_[i][w++] = '_';
                    snake_[i][w++] = static_cast<char>(c + 32);
                } else {
                    snake_[i][w++] = c;
                }
            }
            snakeSize_[i] = w;
            s = hash(std::string_view(snake_[i].data(), w));
            while (snakeSlot_[s] >= 0)
                s = (s + 1) % kSlots;
            snakeSlot_[s] = static_cast<std::int16_t>(i);
        }
    }

    // The index of exactly this name, or -1.
    int find(std::string_view name) const;

    // The index of the name that `key` converts to, or -1. `key` is the key's text
    // without quotes; `escaped` says it holds backslash escapes still to decode.
    int match(std::string_view key, bool escaped) const;

private:
    static constexpr std::size_t kSlots = 128;

    static constexpr std::size_t hash(std::string_view s)
    {
        if (s.empty())
            return 0;
        return (s.size() * 31 + static_cast<unsigned char>(s.front()) * 7 + static_cast<unsigned char>(s.back()))
            % kSlots;
    }

    int matchDecoded(const QString& key) const;
    int findSnake(std::string_view key) const;

    static constexpr std::size_t kLongestSnake = 32;

    std::array<std::string_view, kSlots> names_{};
    std::array<std::int16_t, kSlots> slot_{};
    std::array<std::array<char, kLongestSnake>, kSlots> snake_{};
    std::array<std::size_t, kSlots> snakeSize_{};
    std::array<std::int16_t, kSlots> snakeSlot_{};
};
