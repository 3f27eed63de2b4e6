/*
 * Turns user IDs into names and remembers each answer. UserNames::of asks its map first; on a
 * miss, lookUp searches the passwd file if a path was given, else the system's database.
 */
#include "server/readers/UserNames.h"

#include "server/readers/Files.h"
#include "server/readers/Text.h"

#include <cerrno>
#include <pwd.h>
#include <vector>

namespace server {

std::optional<std::string> passwdName(std::string_view passwd, std::uint32_t uid)
{
    std::optional<std::string> name;
    forEachLine(passwd, [&](std::string_view line) {
        // name:password:UID:GID:...
        const auto c1 = line.find(':');
        const auto c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
        const auto c3 = c2 == std::string_view::npos ? c2 : line.find(':', c2 + 1);
        // A missing colon carries npos through to c3, so one test covers all short lines.
        // Returning true moves on to the next line.
        if (c3 == std::string_view::npos || c1 == 0) return true;
        const auto id = parseU64(line.substr(c2 + 1, c3 - c2 - 1));
        if (!id || *id != uid) return true;
        name = std::string(line.substr(0, c1));
        return false;
    });
    return name;
}

std::optional<std::string> UserNames::lookUp(std::uint32_t uid) const
{
    if (!passwdPath_.empty()) return passwdName(readFile(passwdPath_).value_or(""), uid);
    std::vector<char> buf(4096);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the buffer was too small; it doubles from 4 KiB up to 1 MiB, then the lookup
    // gives up.
    while (::getpwuid_r(uid, &entry, buf.data(), buf.size(), &found) == ERANGE && buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    if (!found || !found->pw_name || !*found->pw_name) return std::nullopt;
    return std::string(found->pw_name);
}

const std::string& UserNames::of(std::uint32_t uid)
{
    if (const auto it = names_.find(uid); it != names_.end()) return it->second;
    // The number standing in for a missing name is kept too, until clear().
    return names_.emplace(uid, lookUp(uid).value_or(std::to_string(uid))).first->second;
}

} // namespace server
