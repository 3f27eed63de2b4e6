#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

// The name of a user ID in passwd(5) text; none when no line has it.
std::optional<std::string> passwdName(std::string_view passwd, std::uint32_t uid);

// Owners' names by user ID, each looked up once: through the system's user database
// (getpwuid_r, so LDAP and systemd's dynamic users are found too), or in one passwd
// file. An ID without a name reads as its number, as ps and htop show it.
class UserNames {
public:
    UserNames() = default;
    explicit UserNames(std::string passwdPath) : passwdPath_(std::move(passwdPath)) {}

    const std::string& of(std::uint32_t uid);
    void clear() { std::unordered_map<std::uint32_t, std::string>().swap(names_); }

private:
    std::optional<std::string> lookUp(std::uint32_t uid) const;

    std::string passwdPath_;
    std::unordered_map<std::uint32_t, std::string> names_;
};

} // namespace server
