/*
 * Synthesises the three reminder clips as 16-bit mono WAVE files at 22,050 samples a second. Each
 * clip is a list of notes: render sums tone for every note at each sample time, scales the sum to
 * 16-bit samples, wav wraps them in a 44-byte RIFF header, and write saves the bytes through
 * QSaveFile. writeNoticeClips writes the three files in turn and stops at the first one that
 * fails.
 */
#include "noticeclips.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The same rate drives sample timing in render and both rate fields of the WAVE header.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Note {
    double start;     // seconds
    double length;    // seconds
    double frequency; // Hz
    double volume;    // 0..1
};

// A bell-like tone: a few harmonics under a quick attack and an exponential
// decay, so notes ring instead of clicking.
double tone(double t, const Note& n, double decay) {
    // Outside the note a tone is silent; the attack ramps over the first 12 ms and the release
    // over the last 40 ms, so at t = 0.006 s the attack factor is 0.5.
    if (t < 0 || t > n.length) return 0;
    const double attack = std::min(1.0, t / 0.012);
    const double release = std::min(1.0, (n.length - t) / 0.04);
    const double envelope = attack * release * std::exp(-decay * t);
    const double w = 2 * kPi * n.frequency * t;
    // The harmonic weights add up to 1 + 0.35 + 0.12 = 1.47, so dividing by that keeps a single
    // tone within its volume.
    return n.volume * envelope * (std::sin(w) + 0.35 * std::sin(2 * w) + 0.12 * std::sin(3 * w)) / 1.47;
}

std::vector<int16_t> render(const std::vector<Note>& notes, double seconds, double decay, double fadeFrom = -1) {
    // The sample count is truncated from seconds × rate: 2.4 s gives 52,920 samples.
    std::vector<int16_t> samples(size_t(seconds * kRate));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (const Note& n : notes) v += tone(t - n.start, n, decay);
        // A negative fadeFrom turns the fade off; otherwise the level falls linearly to 0 at the
        // clip's end, so the anniversary clip at t = 2.0 s is scaled by 1 − 0.6/1.2 = 0.5.
        if (fadeFrom >= 0 && t > fadeFrom) v *= std::max(0.0, 1 - (t - fadeFrom) / (seconds - fadeFrom));
        // The sum of overlapping notes is clamped to −1..1 and scaled to 26,000, below the 16-bit
        // maximum of 32,767.
        samples[i] = int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 26000));
    }
    return samples;
}

// Note number to frequency in equal temperament: 69 gives 440 Hz, and 72 gives 440·2^(3/12) ≈
// 523.25 Hz.
double midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Birthdays: a bright, bouncing rising tune ending on a held chord.
std::vector<int16_t> birthdayClip() {
    std::vector<Note> notes;
    const int tune[] = {67, 67, 69, 67, 72, 71};
    const double beats[] = {0.0, 0.18, 0.36, 0.62, 0.88, 1.14};
    for (int i = 0; i < 6; ++i) notes.push_back({beats[i], 0.34, midi(tune[i]), 0.55});
    for (int n : {72, 76, 79}) notes.push_back({1.42, 0.9, midi(n), 0.32});
    return render(notes, 2.4, 2.2);
}

// Anniversaries: a slow, warm chord rising in steps and fading away.
std::vector<int16_t> anniversaryClip() {
    std::vector<Note> notes;
    const int steps[] = {60, 64, 67, 71, 72};
    // Each step starts 0.32 s later and is 0.32 s shorter, so all five end together at 2.6 s.
    for (int i = 0; i < 5; ++i) notes.push_back({i * 0.32, 2.6 - i * 0.32, midi(steps[i]), 0.3});
    notes.push_back({1.6, 1.0, midi(84), 0.18});
    return render(notes, 2.6, 0.9, 1.4);
}

// Calendar events: a clear two-tone chime, struck twice.
std::vector<int16_t> calendarClip() {
    std::vector<Note> notes;
    for (double at : {0.0, 0.7}) {
        notes.push_back({at, 0.6, midi(79), 0.6});
        notes.push_back({at + 0.3, 0.9, midi(74), 0.6});
    }
    return render(notes, 1.9, 3.0);
}

void put16(QByteArray& out, uint16_t v) {
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
void put32(QByteArray& out, uint32_t v) {
    put16(out, uint16_t(v & 0xFFFF));
    put16(out, uint16_t(v >> 16));
}

// 16-bit mono PCM in a RIFF WAVE file.
QByteArray wav(const std::vector<int16_t>& samples) {
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    QByteArray out;
    out.append("RIFF");
    // The RIFF size counts everything after its first 8 bytes: the 36 remaining header bytes plus
    // the sample data.
    put32(out, 36 + dataBytes);
    out.append("WAVEfmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, kRate);
    // Byte rate is rate × 2 and block alignment 2, as one 16-bit mono sample takes 2 bytes.
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.append("data");
    put32(out, dataBytes);
    for (int16_t s : samples) put16(out, uint16_t(s));
    return out;
}

bool write(const QString& path, const QByteArray& bytes) {
    // QSaveFile only replaces the target on commit, so a failed write leaves any earlier file
    // whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

bool writeNoticeClips(const QString& folder) {
    // The && chain stops at the first clip that cannot be written.
    QDir().mkpath(folder);
    return write(folder + "/hapbirth.wav", wav(birthdayClip())) &&
           write(folder + "/wmfade2.wav", wav(anniversaryClip())) &&
           write(folder + "/jad0044.wav", wav(calendarClip()));
}
