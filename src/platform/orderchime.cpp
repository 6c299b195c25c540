/*
 * Turns lists of pending order ids into at most one sound per call. Ids are compared with a set
 * kept in memory, and a new one triggers the player. The default player generates the WAV data in
 * code, writes it to a temporary file on first use and replays that file from then on.
 */
#include "orderchime.h"

#include "core/logging.h"

#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace {

constexpr int kSampleRate = 22050;

// WAV stores numbers with the low byte first, so the order is fixed here whatever the host uses.
void appendLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

/** One note with a short fade in and out, so it starts and ends without a click. */
void appendNote(QByteArray &pcm, double frequency, int milliseconds, double loudness)
{
    const int samples = kSampleRate * milliseconds / 1000;
    // The fade covers 176 samples: the envelope is 0 at sample 0, 0.5 at sample 88 and 1 from
    // sample 176 until the fade out.
    const int fade = kSampleRate * 8 / 1000;
    for (int i = 0; i < samples; ++i) {
        const double envelope =
            std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(samples - i) / fade});
        const double value =
            loudness * envelope * std::sin(2 * std::numbers::pi * frequency * i / kSampleRate);
        appendLe16(pcm, static_cast<quint16>(static_cast<qint16>(std::lround(value * 32767))));
    }
}

} // namespace

OrderChime::OrderChime() : m_player([this] { return playTone(); }) {}

OrderChime::OrderChime(Player player) : m_player(std::move(player)) {}

OrderChime::~OrderChime() = default;

bool OrderChime::announce(const QStringList &pendingIds)
{
    bool fresh = false;
    for (const QString &id : pendingIds)
        if (!m_announced.contains(id)) {
            // The loop goes on after the first new id, so several new orders in one call share one
            // chime and none of them chimes again later.
            m_announced.insert(id);
            fresh = true;
        }
    if (!fresh)
        return false;
    ++m_chimes;
    if (!m_player())
        qCInfo(lcApp) << "the new-order sound could not be played";
    return true;
}

QByteArray OrderChime::toneWav()
{
    QByteArray pcm;
    appendNote(pcm, 880.0, 110, 0.45);  // A5
    appendNote(pcm, 1318.5, 170, 0.45); // E6
    QByteArray wav;
    wav.append("RIFF");
    // The notes have 2425 and 3748 samples, together 12346 bytes, so this field holds 12382: the
    // data plus the 36 header bytes that follow the field.
    appendLe32(wav, static_cast<quint32>(36 + pcm.size()));
    wav.append("WAVEfmt ");
    appendLe32(wav, 16);              // size of the format block
    appendLe16(wav, 1);               // PCM
    appendLe16(wav, 1);               // mono
    appendLe32(wav, kSampleRate);     // samples per second
    appendLe32(wav, kSampleRate * 2); // bytes per second
    appendLe16(wav, 2);               // bytes per sample
    appendLe16(wav, 16);              // bits per sample
    wav.append("data");
    appendLe32(wav, static_cast<quint32>(pcm.size()));
    wav.append(pcm);
    return wav;
}

bool OrderChime::playTone()
{
    // The effect is created last, so a failed file write leaves it null and the next chime tries
    // again. The directory is a member because its destruction deletes the file the effect plays.
    if (!m_effect) {
        m_dir = std::make_unique<QTemporaryDir>();
        const QString path = m_dir->filePath(QStringLiteral("new-order.wav"));
        QFile file(path);
        if (!m_dir->isValid() || !file.open(QIODevice::WriteOnly) || file.write(toneWav()) < 0)
            return false;
        file.close();
        m_effect = std::make_unique<QSoundEffect>();
        m_effect->setSource(QUrl::fromLocalFile(path));
        m_effect->setVolume(0.8F);
    }
    if (m_effect->status() == QSoundEffect::Error)
        return false;
    m_effect->play();
    return true;
}
