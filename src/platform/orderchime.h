#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSoundEffect;
class QTemporaryDir;

/**
 * The short sound that tells the counter a new online order is waiting. Each
 * pending order is announced once per run of the application, however many
 * screens see it: the inbox and the home screen both report what they load.
 * A sound that cannot be played (no sound device) changes nothing.
 */
class OrderChime
{
public:
    /** Plays the sound once; false when it could not be played. */
    using Player = std::function<bool()>;

    /** Plays the generated tone through the platform's sound system. */
    OrderChime();
    /** Plays through `player` instead (tests record the chimes). */
    explicit OrderChime(Player player);
    ~OrderChime();
    OrderChime(const OrderChime &) = delete;
    OrderChime &operator=(const OrderChime &) = delete;

    /**
     * Chimes once when `pendingIds` holds an order that was not announced
     * before; returns whether it chimed (also when the sound failed to play).
     */
    bool announce(const QStringList &pendingIds);
    /** How many times it chimed. */
    [[nodiscard]] int chimes() const { return m_chimes; }

    /** The tone: two short rising notes, 16-bit mono PCM in a WAV container. */
    [[nodiscard]] static QByteArray toneWav();

private:
    bool playTone();

    Player m_player;
    QSet<QString> m_announced;
    int m_chimes = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSoundEffect> m_effect;
};
