#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A municipality of the area data with its place in the generated directory.
struct Municipality
{
    QString prefecture, name;
    double weight = 0;    // share of the directory's offices
    QString bar;          // empty in Tokyo, whose members choose one of three bars
    QString postalPrefix; // the first three digits of its postal codes
    QString phoneArea;    // e.g. "03", "052", "0138"
    QStringList towns;    // the usual town names of its offices; empty: the common ones
    bool designatedCity = false;
    bool village = false; // a town or village: addresses with 番地
};

// Every prefecture and municipality of data/, read from the compiled-in copy.
const QList<Municipality> &municipalities();
// Town names found in most cities.
const QStringList &commonTowns();
