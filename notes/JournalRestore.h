#pragma once

class TDesktop;

// Puts back, at start, what the journal holds for the open database: into
// its note when the note's row is still what the typing started from, else
// into a new note beside it, so that neither text is lost. The notes come
// back changed, so their next save stores the text and drops the journal's
// file. Entries the row already holds are dropped; entries of another
// database are left alone. Tells the user once when anything came back;
// returns how many notes did.
int RestoreJournal(TDesktop& desktop);
