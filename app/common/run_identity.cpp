/*
 * Keeps one process-wide identity that starts with the built-in release public key. Setting a new
 * one overwrites it in place, so references already handed out show the new values.
 */
#include "run_identity.h"

namespace common {

namespace {

RunIdentity builtIn()
{
    RunIdentity identity;
    identity.releasePublicKey = QStringLiteral(QEL_RELEASE_PUBLIC_KEY);
    return identity;
}

RunIdentity current = builtIn();

} // namespace

const RunIdentity &runIdentity()
{
    return current;
}

void setRunIdentity(RunIdentity identity)
{
    current = std::move(identity);
}

} // namespace common
