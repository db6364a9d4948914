// The signature check's entry, looked up by name the first time a downloaded script is
// checked: libcrypto is loaded with it, not at every start.
#include "script_signature.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void zovrekVerifyScriptSignature(const QString *scriptPath, const QString *caBundlePath,
    const QString *expectedSigner, platform::ScriptSignature *verdict)
{
    *verdict = platform::verifyScriptSignature(*scriptPath, *caBundlePath, *expectedSigner);
}
