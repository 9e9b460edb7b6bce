/*
 * Maps a mode to its three member-class labels; every mode except Lawyer gets the corporation
 * labels.
 */
#include "memberclasses.h"

const QStringList &MemberClassNames(CsvMode mode)
{
    static const QStringList lawyers = {"弁護士", "外国法事務弁護士", "沖縄特別会員"};
    static const QStringList corporations = {"弁護士法人", "外国法事務弁護士法人", "弁護士共同法人"};
    return mode == CsvMode::Lawyer ? lawyers : corporations;
}
