/*
 * Answers for a login-item service that is absent: the query is false, and both changes do nothing
 * but return an error built by one shared helper.
 */
#include "login/MainAppService.h"

namespace {

SystemError unavailable(const QString& what)
{
    return SystemError{what, {}, QStringLiteral("login item registration is not available on this system")};
}

} // namespace

namespace MainAppService {

bool isEnabled()
{
    return false;
}

std::optional<SystemError> registerService()
{
    return unavailable(QStringLiteral("Could not register Brimlo as a login item"));
}

std::optional<SystemError> unregisterService()
{
    return unavailable(QStringLiteral("Could not unregister Brimlo as a login item"));
}

} // namespace MainAppService
