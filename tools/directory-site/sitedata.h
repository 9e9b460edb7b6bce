#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One office of a legal corporation, with its values as a correct reader of
// the detail page gets them: postal code with its mark, address without it,
// "&" unescaped, a building line joined after one space.
struct Office
{
    QString bar, officeClass, name, postal, address, phone, fax;
};

struct Lawyer
{
    QString id, number, memberClass, bar, kana, name, gender, country, office, postal, address, phone, fax;
    QString updated; // as read off the note, e.g. "2025年4月1日。"
};

struct Corporation
{
    QString id, number, name, kind;
    QList<Office> offices; // the main office first
};

// The member classes of each mode, in the order of the search form's check boxes.
const QStringList &lawyerClasses();
const QStringList &corporationKinds();
// The 52 bar associations in the directory's order: the three of Tokyo, then north to south.
const QStringList &barAssociations();

// A later edition of the directory: entries gone, and entries whose office
// (a corporation's main office) moved within its municipality — a new postal
// code, address, telephone and fax, the same name and bar. New entries come
// with a larger count: a seed's first entries stay the same whatever the count
// (its corporations so, while the count of lawyers stays).
// Apart from editions, lawyers whose family name is spelt with a character
// code page 932 lacks, as the directory spells some: 𠮷田 (よしだ).
struct SiteEdits
{
    QStringList removed; // entry ids
    QStringList moved;   // entry ids
    QStringList variantNames; // lawyer ids
};

// The directory's entries, generated from a seed over every prefecture and
// municipality of the area data.
class SiteData;

// Path and query of an entry's detail page, "&" unescaped. The entry is in the
// path; the query only repeats the member class, as a search link would.
QString detailPathOf(const SiteData &data, int mode, const QString &id);

class SiteData
{
public:
    static SiteData generate(quint32 seed, int lawyers, int corporations, const SiteEdits &edits = {});

    const QList<Lawyer> &lawyers() const { return lawyerList; }
    const QList<Corporation> &corporations() const { return corporationList; }
    const Lawyer *lawyer(const QString &id) const;
    const Corporation *corporation(const QString &id) const;
    // 0..2 in the order of lawyerClasses() / corporationKinds()
    int classIndex(int mode, const QString &id) const;

    // Ids of a search in result order. mode 0 lawyers, 1 corporations; an
    // entry matches when its (main office) address begins with area. sort is
    // "" or "number" (number), "name" (kana), "bar" (directory order); ties
    // by number. direction "desc" reverses the whole order.
    QStringList search(int mode, int memberClass, const QString &area,
                       const QString &sort, const QString &direction) const;
    // The union over several member classes, as a form with several boxes ticked asks.
    QStringList search(int mode, const QList<int> &memberClasses, const QString &area,
                       const QString &sort, const QString &direction) const;

private:
    QList<Lawyer> lawyerList;
    QList<Corporation> corporationList;
    QHash<QString, int> lawyerIndex, corporationIndex;
};
