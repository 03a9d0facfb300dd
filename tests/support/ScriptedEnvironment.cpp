/*
 * Both the application folder and the probe-module folder start at the build tree.
 */
#include "support/ScriptedEnvironment.h"

ScriptedEnvironment::ScriptedEnvironment()
    : appFolder(QStringLiteral(MARROWTUNE_BUILD_DIR)), probeFolder(QStringLiteral(MARROWTUNE_BUILD_DIR))
{
}
