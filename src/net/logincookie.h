#pragma once

#include <QString>

class HttpClient;

/** Stores `token` as the "token" cookie of the backend origin (path "/"), replacing the old one. */
void saveLoginCookie(HttpClient &client, const QString &token);

/** True when any cookie is stored for the backend origin. */
[[nodiscard]] bool hasLoginCookie(HttpClient &client);
