/*
 * Chooses the authorities a script's signer is checked against, and runs the signature check
 * through an entry looked up by name, so that a script that is absent or an entry that cannot be
 * had becomes a failed verdict with its reason.
 */
#include "platform.h"
#include "program_module.h"
#include "script_signature.h"

#include <QFileInfo>
#include <stdexcept>

namespace platform {

QString scriptTrustedAuthorities(const QString &configured)
{
    if (!configured.isEmpty())
        return configured;
    return current() == Os::Windows ? QString() : QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
}

ScriptSignature checkScriptSignature(
    const QString &scriptPath, const QString &caBundlePath, const QString &expectedSigner)
{
    // The check's own first answer, without loading it for a script that is not there.
    if (!QFileInfo::exists(scriptPath))
        return { false, QStringLiteral("file missing") };
    using Verify = void (*)(const QString *, const QString *, const QString *, ScriptSignature *);
    try {
        const auto verify = reinterpret_cast<Verify>(
            programModuleEntry(QStringLiteral("zovrek_signature_module"), "zovrekVerifyScriptSignature"));
        // The entry returns nothing and fills this verdict through the pointer; it starts as not
        // ok.
        ScriptSignature verdict;
        verify(&scriptPath, &caBundlePath, &expectedSigner, &verdict);
        return verdict;
    } catch (const std::exception &error) {
        return { false, QStringLiteral("the signature check could not be loaded: ") + QString::fromUtf8(error.what()) };
    }
}

} // namespace platform
