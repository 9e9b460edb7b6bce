#pragma once

#include "siterandom.h"

#include <QString>

struct Reading
{
    QString kanji, kana; // kana in hiragana
};

struct PersonName
{
    QString name, kana;  // family and given name joined by an ideographic space
    bool female = false;
};

PersonName japaneseName(SiteRandom &random, bool okinawan);
QString foreignCountry(SiteRandom &random);
PersonName foreignName(SiteRandom &random, const QString &country);

// Office names; a few carry "&".
QString officeName(SiteRandom &random, const QString &place);
QString foreignFirmName(SiteRandom &random);
QString buildingLine(SiteRandom &random, const QString &town);
