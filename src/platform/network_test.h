#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace platform {

// Linux network test: whether `host` resolves to at least one address. As with Windows'
// ping, only a name that cannot be resolved counts as unreachable.
QCoro::Task<bool> hostNameResolves(QString host);

// Windows: ping's own words for a name it cannot resolve.
bool pingOutputFindsHost(const QString &output);

} // namespace platform
