#pragma once

class QString;

// The arranging tests' catalogue (tests/fixtures/members.sql) with what the undo tests add: a
// second jamb, 60 mm wide; a pane that makes its opening 600 mm high; a door with a style; a
// vent. False, with the reason, when a statement fails.
bool loadEditCatalogue(QString *error);
