#pragma once

#include <QProcessEnvironment>

// A copy of the program started with this environment finds its lock in HOME
// as if the password database said so; $HOME and the rest stay as they are.
inline void SetTestHome(QProcessEnvironment &env, const QString &home)
{
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LODORIN_TEST_HOME_LIBRARY));
    env.insert(QStringLiteral("LODORIN_TEST_HOME"), home);
}
