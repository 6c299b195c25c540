#pragma once

// The application's QML modules are static plugins; every program that loads
// TavloPOS QML includes this header once.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TavloPOS_CorePlugin)
Q_IMPORT_QML_PLUGIN(TavloPOSPlugin)
