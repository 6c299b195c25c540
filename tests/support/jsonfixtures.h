#pragma once

#include "core/textforms.h"

#include <QString>
#include <QStringList>

/** Small helpers for tests that build wire JSON from texts and compare it as text. */
namespace jsonfixtures {

using Json = tavlo::Json;

inline Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}

inline QString dump(const Json &json)
{
    return QString::fromStdString(json.dump());
}

/** `base` with the members of the JSON object text `set` written over it and the keys `remove` taken out. */
inline Json edited(Json base, const QString &set, const QStringList &remove)
{
    base.update(parse(set));
    for (const QString &key : remove)
        base.erase(key.toStdString());
    return base;
}

} // namespace jsonfixtures
