#pragma once

#include <QList>

#include <algorithm>
#include <QtGlobal>

// splitmix64: the same seed gives the same site on every platform and library.
class SiteRandom
{
public:
    // The seed is scrambled first, so that neighbouring seeds do not give
    // the same sequence one step apart.
    explicit SiteRandom(quint64 seed) : state(mix(seed)) {}

    quint64 next() { return mix(state += 0x9E3779B97F4A7C15ull); }
    // 0 .. n-1
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    // [0, 1)
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }

private:
    static quint64 mix(quint64 z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    quint64 state;
};

// Index choice in proportion to the weights given.
class WeightedChoice
{
public:
    WeightedChoice() = default;
    explicit WeightedChoice(const QList<double> &weights)
    {
        double sum = 0;
        for (double w : weights)
            cumulative.append(sum += w);
    }
    int pick(SiteRandom &random) const
    {
        const double target = random.unit() * cumulative.last();
        const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), target);
        return int(std::min<qsizetype>(it - cumulative.begin(), cumulative.size() - 1));
    }

private:
    QList<double> cumulative;
};
