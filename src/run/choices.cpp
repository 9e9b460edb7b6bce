/*
 * Returns the window's fixed labels from function-local statics built on the first call, so each
 * call returns a reference to the same list; any mode but Lawyer gets the corporation classes.
 */
#include "choices.h"

const QStringList &MemberClassNames(CsvMode mode)
{
    static const QStringList lawyers = {"弁護士", "外国法事務弁護士", "沖縄特別会員"};
    static const QStringList corporations = {"弁護士法人", "外国法事務弁護士法人", "弁護士共同法人"};
    return mode == CsvMode::Lawyer ? lawyers : corporations;
}

const QStringList &SortOrderNames()
{
    static const QStringList names = {"登録・届出番号 昇順", "登録・届出番号 降順", "氏名・法人かな 昇順",
                                      "氏名・法人かな 降順", "所属弁護士会 昇順", "所属弁護士会 降順"};
    return names;
}
