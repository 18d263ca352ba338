#include "StartEnvironment.h"

#include <optional>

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
