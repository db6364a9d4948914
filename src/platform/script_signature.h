#pragma once

#include <QString>

namespace platform {

// The verdict on a PowerShell script's Authenticode signature: either it verifies, or one line
// says why not, fit for the error log.
struct ScriptSignature {
    bool ok = false;
    QString reason;
};

// Checks the signature block at the end of a script in process, as Windows does before running
// it: a PKCS#7 SignedData over SpcIndirectDataContent whose chain ends in a certificate of the
// CA bundle (a PEM file; the empty path stands for the system's certificate store), made by a certificate with the
// code-signing usage, whose digest equals the hash of the script text before the block as UTF-16LE. Anything else
// fails, never throws.
//
// The expected signer is matched exactly (letter case counts) against the signer certificate's
// subject: against its common name when the expected text holds no "=", as in
// "Zovrek Test Publisher"; otherwise against the whole subject written most specific first with
// ", " between its parts, as Windows shows it: "CN=Zovrek Test Publisher, O=Zovrek Test, C=DE".
ScriptSignature verifyScriptSignature(
    const QString &scriptPath, const QString &caBundlePath, const QString &expectedSigner);

// The trusted authorities for the maintenance script: the CA bundle named in the settings
// (`configured`) when there is one, else the system's own. On Windows that is its certificate
// store, written as the empty path; elsewhere the system's CA bundle file.
QString scriptTrustedAuthorities(const QString &configured);

// The same check through the signature module beside the program ("libzovrek_signature_module.so"),
// so libcrypto is loaded only when there is a script to check. A module that cannot be loaded
// is a failed check.
ScriptSignature checkScriptSignature(
    const QString &scriptPath, const QString &caBundlePath, const QString &expectedSigner);

} // namespace platform
