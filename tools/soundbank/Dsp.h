#pragma once

#include <vector>

namespace rb::soundbank {

using Buffer = std::vector<float>;

constexpr int kSampleRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

int SecondsToSamples(double seconds);
double MidiToHz(double midi);
double DbToGain(double db);
double GainToDb(double gain);

// Band-limited step correction for saw and square oscillators; keeps high notes from aliasing
// into noise at this low sample rate.
double PolyBlep(double phase, double phaseStep);

// sin(2 pi turns) from a fixed polynomial: cheaper than libm and built only from + and *, so it
// gives the same bits on any IEEE machine. Error below 1e-7, far under one 16-bit step.
double SinTurns(double turns);

// Odd-symmetric saturation with unity slope at zero, shaped like tanh.
double SoftClip(double x);

// Adds src into dst starting at offset, scaled; samples that fall past dst's end are dropped.
void MixInto(Buffer& dst, const Buffer& src, int offset, double gain);

// Short linear ramps so a clip never starts or stops on a step.
void FadeEdges(Buffer& buffer, double fadeInSeconds, double fadeOutSeconds);

double Peak(const Buffer& buffer);
double Rms(const Buffer& buffer);
void ApplyGain(Buffer& buffer, double gain);
// Scales so the loudest sample sits at targetDb (dBFS). A silent buffer is left alone.
void NormalizePeak(Buffer& buffer, double targetDb);

}  // namespace rb::soundbank
