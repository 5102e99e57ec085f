/*
 * Builds the catalogue in two layers: the fixture script first, then the statements of
 * extraCatalogue, one by one in their listed order. The first failure ends the load with false,
 * and nothing here takes back the statements that ran before it.
 */
#include "tests/members/EditCatalogue.h"

#include "tests/support/Catalogue.h"

#include <QString>

namespace {

// The rows lean on each other by name. The connection JAMB-2 names the set JAMB2-SET, the set's
// key is that name with 'SUP|' in front, and the set names the product P-JAMB2. A new member needs
// all three rows, spelled alike.
const char *const extraCatalogue[] = {
    "insert into products values ('SUP', 'P-JAMB2', 'Aluminum', 'Jamb 2x6', 60, '0', 7315.2)",
    "insert into assemblyset values ('SUP|JAMB2-SET', 'P-JAMB2', 'SUP', 0, 'Offset from DLO')",
    "insert into assemblyconnections values ('S100', 'Jamb', 'JAMB-2', 'Main Part', "
    "'Any Direction', 'JAMB2-SET', 'SUP')",
    "insert into detailAttributes values ('S100', 'GL-600', 'SUP', 'Glass', 'InitialVSize', "
    "'600')",
    "create table DoorTypes (supplier TEXT, name TEXT, heightOffset REAL, widthOffset REAL, "
    "mtype TEXT)",
    "insert into DoorTypes values ('SUP', 'Narrow Stile', 0, 0, 'Door')",
    "insert into products values ('SUP', 'DL-1', 'Door', 'Door leaf', 0, '0', 0)",
    "insert into assemblyset values ('SUP|DOOR-SET', 'DL-1', 'SUP', 0, 'Door')",
    "insert into assemblyconnections values ('S100', 'Door', 'D-1', 'Main Part', "
    "'Any Direction', 'DOOR-SET', 'SUP')",
    "insert into products values ('SUP', 'VS-1', 'Vent', 'Vent sash', 0, '0', 0)",
    "insert into assemblyset values ('SUP|VENT-SET', 'VS-1', 'SUP', 0, 'Offset from DLO')",
    "insert into assemblyconnections values ('S100', 'Vent', 'VT-1', 'Main Part', "
    "'Any Direction', 'VENT-SET', 'SUP')",
};

} // namespace

bool loadEditCatalogue(QString *error)
{
    if (!FramorTest::loadFixtureCatalogue(QStringLiteral("members.sql"), error))
        return false;
    // Order counts: DoorTypes has to be created before its row goes in.
    for (const char *sql : extraCatalogue) {
        if (!FramorTest::execMaterial(QString::fromLatin1(sql), error))
            return false;
    }
    return true;
}
