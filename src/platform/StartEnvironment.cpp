/*
 * Keeps one copy of the environment for the whole run; HOME is filled in only in the live
 * environment, so a copy recorded earlier lacks it.
 */
#include "StartEnvironment.h"

#include <optional>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

std::optional<QProcessEnvironment> &recorded()
{
    static std::optional<QProcessEnvironment> environment;
    return environment;
}

} // namespace

void RecordStartEnvironment()
{
    if (!recorded())
        recorded() = QProcessEnvironment::systemEnvironment();
}

QProcessEnvironment StartEnvironment()
{
    return recorded().value_or(QProcessEnvironment::systemEnvironment());
}

void SetHomeWhereUnset()
{
#ifdef Q_OS_UNIX
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return;
    const passwd *account = ::getpwuid(::getuid());
    // getpwuid gives null for a user without an entry; HOME then stays as it was.
    if (account && account->pw_dir && *account->pw_dir)
        qputenv("HOME", account->pw_dir);
#endif
}
