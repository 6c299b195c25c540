#pragma once

// Headers that nearly every file of the core library and the tests include,
// compiled once per build instead of once per file. Only widely used,
// rarely changing headers belong here.

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>
